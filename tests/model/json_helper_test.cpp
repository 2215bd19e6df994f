/*
 * Tests TJsonDataValueHelper, a handle that holds a value itself, refers to a cell inside a
 * TJsonArray or TJsonObject, or refers to a member name an object does not have yet. The cases
 * check lenient conversions of held values and the stricter reads of referred cells. They check
 * variant conversion in both directions and the point at which a pending name becomes a real
 * member. They also check stores into containers: a referred source is copied deeply, a raw
 * container pointer is taken over, and a source that lives inside the target or moves with it
 * still arrives intact.
 */
#include "model/json_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "model/json_array.h"
#include "model/json_errors.h"
#include "model/json_object.h"
#include "platform/variant.h"
#include "support/time_zone_scope.h"

namespace quillmere::json {
namespace {

using quillmere::testing::TimeZoneScope;

TEST(TJsonDataValueHelperTest, HeldValuesConvertLeniently) {
  // The date-time row expects text ending in Z, which depends on the local zone, so the zone is
  // set to UTC while zone is alive.
  TimeZoneScope zone(quillmere::testing::kZoneUtc);
  TJsonArray array;
  TJsonObject object;
  // Each row gives a handle and what every reader returns. A NaN in f marks a row whose ToFloat
  // must throw EConvertError. Examples: the held string "12.5" reads 0 as an int but 12.5 as a
  // float, and "0x10" reads 16 as an integer but is no float. A long of 4294967297 (2^32 + 1)
  // keeps its low 32 bits and gives 1 as an int32, and -2.5 truncates to -2.
  const struct {
    const char* name;
    TJsonDataValueHelper handle;
    TJsonDataType kind;
    const char16_t* text;
    std::int32_t i;
    std::int64_t l;
    double f;
    bool b;
  } rows[] = {
      {"nothing", TJsonDataValueHelper(), jdtNone, u"", 0, 0, 0.0, false},
      {"string 12.5", TJsonDataValueHelper(u"12.5"), jdtString, u"12.5", 0, 0, 12.5, false},
      {"string 0x10", TJsonDataValueHelper(u"0x10"), jdtString, u"0x10", 16, 16, std::nan(""),
       false},
      {"string true", TJsonDataValueHelper(TJsonString(u"true")), jdtString, u"true", 0, 0,
       std::nan(""), true},
      {"int", TJsonDataValueHelper(std::int32_t{-3}), jdtInt, u"-3", -3, -3, -3.0, true},
      {"long", TJsonDataValueHelper(std::int64_t{4294967297}), jdtLong, u"4294967297", 1,
       4294967297, 4294967297.0, true},
      {"double", TJsonDataValueHelper(-2.5), jdtFloat, u"-2.5", -2, -2, -2.5, true},
      {"extended", TJsonDataValueHelper(1.5L), jdtFloat, u"1.5", 1, 1, 1.5, true},
      {"date-time", TJsonDataValueHelper(TDateTime(43831.5)), jdtDateTime,
       u"2020-01-01T12:00:00.0Z", 43831, 43831, 43831.5, true},
      {"bool", TJsonDataValueHelper(true), jdtBool, u"true", 1, 1, 1.0, true},
      {"array", TJsonDataValueHelper(&array), jdtArray, u"", 0, 0, 0.0, false},
      {"object", TJsonDataValueHelper(&object), jdtObject, u"", 0, 0, 0.0, false},
      {"null", TJsonDataValueHelper(nullptr), jdtObject, u"", 0, 0, 0.0, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.handle.ValueType(), row.kind);
    EXPECT_EQ(row.handle.ToString(), row.text);
    EXPECT_EQ(row.handle.ToInt(), row.i);
    EXPECT_EQ(row.handle.ToLong(), row.l);
    // ToExtended is checked only on rows where ToFloat succeeds; it must equal the double widened
    // to long double.
    if (std::isnan(row.f)) {
      EXPECT_THROW(row.handle.ToFloat(), EConvertError);
    } else {
      EXPECT_EQ(row.handle.ToFloat(), row.f);
      EXPECT_EQ(row.handle.ToExtended(), static_cast<long double>(row.f));
    }
    EXPECT_EQ(row.handle.ToBool(), row.b);
  }
  // IsNull is true for the null pointer and for the empty handle, but false for a real object even
  // though it has no members.
  EXPECT_TRUE(TJsonDataValueHelper(nullptr).IsNull());
  EXPECT_FALSE(TJsonDataValueHelper(&object).IsNull());
  EXPECT_TRUE(TJsonDataValueHelper().IsNull());
}

TEST(TJsonDataValueHelperTest, ReferencesApplyTheCellReadsWithTheirErrors) {
  TJsonObject object;
  object.GetArray(u"list"_jl);
  object.SetString(u"num"_jl, u"12.5");
  // Reading a referred array cell as a string raises EJsonCastException naming both kinds, while a
  // held handle made from the same array reads as "" (last line).
  try {
    object.GetValue(u"list"_jl).ToString();
    FAIL() << "no error";
  } catch (const EJsonCastException& e) {
    EXPECT_STREQ(e.what(), "Cannot cast Array into String");
  }
  // A referred string cell is read with the float step, unlike a held string.
  EXPECT_EQ(object.GetValue(u"num"_jl).ToInt(), 12);
  EXPECT_EQ(TJsonDataValueHelper(u"12.5").ToInt(), 0);
  // A handle made straight from the array reads as "".
  EXPECT_EQ(TJsonDataValueHelper(object.GetArray(u"list"_jl)).ToString(), u"");
}

TEST(TJsonDataValueHelperTest, VariantsInAndOut) {
  const TJsonDataValueHelper from_null(TVariant::Null());
  EXPECT_EQ(from_null.ValueType(), jdtObject);
  EXPECT_TRUE(from_null.IsNull());
  // The all-ones uint64 becomes a jdtULong handle; its text is the full unsigned number, while
  // ToLong reads the same 64 bits as -1.
  const TJsonDataValueHelper from_uint64(TVariant::FromUInt64(~std::uint64_t{0}));
  EXPECT_EQ(from_uint64.ValueType(), jdtULong);
  EXPECT_EQ(from_uint64.ToString(), u"18446744073709551615");
  EXPECT_EQ(from_uint64.ToLong(), -1);
  EXPECT_EQ(TJsonDataValueHelper(TVariant::FromString(u"s")).ToString(), u"s");
  EXPECT_EQ(TJsonDataValueHelper(TVariant::FromDate(2.5)).ValueType(), jdtDateTime);
  // An empty variant cannot become a handle and raises, unlike TVariant::Null(), which becomes a
  // JSON null; the other way, an empty handle maps to varEmpty.
  EXPECT_THROW(TJsonDataValueHelper{TVariant()}, EJsonCastException);
  EXPECT_EQ(TJsonDataValueHelper(std::int32_t{3}).ToVariant().VarType(), varInteger);
  EXPECT_EQ(TJsonDataValueHelper(u"s").ToVariant().ToString(), u"s");
  EXPECT_EQ(TJsonDataValueHelper().ToVariant().VarType(), varEmpty);
  TJsonArray array;
  // A container handle has no variant form.
  EXPECT_THROW(TJsonDataValueHelper(&array).ToVariant(), EJsonCastException);
}

TEST(TJsonDataValueHelperTest, PendingNamesBecomeMembersOnlyWhenStoredOrConverted) {
  TJsonObject object;
  // GetValue on a missing name returns a pending-name handle; reading it gives jdtNone and 0 and
  // adds nothing, so Count stays 0.
  TJsonDataValueHelper pending = object.GetValue(u"later"_jl);
  EXPECT_EQ(pending.ValueType(), jdtNone);
  EXPECT_EQ(pending.ToInt(), 0);
  EXPECT_EQ(object.Count(), 0);
  // ToArray on the pending handle creates the member as a new array and returns the pointer the
  // object now holds.
  TJsonArray* created = pending.ToArray();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(object.GetType(u"later"), jdtArray);
  EXPECT_EQ(object.GetArray(u"later"_jl), created);

  TJsonDataValueHelper other = object.GetValue(u"obj"_jl);
  TJsonObject* child = other.ToObject();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(object.GetObject(u"obj"_jl), child);

  // Storing a pending-name handle creates that member as a jdtNone entry.
  TJsonArray target;
  target.Add(1);
  // Storing the pending handle binds its name first, so the source object gains "ghost" as a
  // jdtNone member and the target cell becomes jdtNone too.
  target.SetValue(0, object.GetValue(u"ghost"_jl));
  EXPECT_EQ(object.GetType(u"ghost"), jdtNone);
  EXPECT_TRUE(object.Contains(u"ghost"));
  EXPECT_EQ(target.GetType(0), jdtNone);
  // A member added meanwhile under the pending name is reused.
  TJsonDataValueHelper again = object.GetValue(u"meanwhile"_jl);
  object.SetInt(u"meanwhile"_jl, 5);
  // Binding finds "meanwhile", already added by SetInt, and uses it instead of appending again, so
  // the members are later, obj, ghost and meanwhile: four.
  again.BindPendingName();
  EXPECT_EQ(again.ToInt(), 5);
  EXPECT_EQ(object.Count(), 4);
}

TEST(TJsonDataValueHelperTest, ContainerConversionsOfReferences) {
  TJsonArray array;
  array.Add(u"x");
  // SetCount(3) leaves index 1 as a JSON null (ToObject gives nullptr), and index 2 is then set to
  // jdtNone, where ToObject creates a container.
  array.SetCount(3);
  array.SetValue(2, TJsonDataValueHelper());  // jdtNone
  // A referred string cell raises on ToArray, while held handles of the wrong kind (last lines)
  // just return nullptr.
  EXPECT_THROW(array.GetValue(0).ToArray(), EJsonCastException);
  EXPECT_EQ(array.GetValue(1).ToObject(), nullptr);  // a JSON null
  EXPECT_THROW(array.GetValue(1).ToArray(), EJsonCastException);
  TJsonObject* created = array.GetValue(2).ToObject();  // a jdtNone cell gets a new object
  EXPECT_EQ(array.GetObject(2), created);
  EXPECT_EQ(TJsonDataValueHelper(std::int32_t{1}).ToArray(), nullptr);
  EXPECT_EQ(TJsonDataValueHelper(created).ToArray(), nullptr);
  EXPECT_EQ(TJsonDataValueHelper(created).ToObject(), created);
}

TEST(TJsonDataValueHelperTest, StoringAReferenceCopiesDeeply) {
  TJsonArray array;
  array.AddObject()->SetInt(u"a"_jl, 1);
  array.Add(0);
  TJsonObject* first = array.GetObject(0);
  // Storing cell 0's handle into cell 0 leaves the same object pointer in place rather than
  // copying it over itself.
  array.SetValue(0, array.GetValue(0));  // into itself: unchanged, same object
  EXPECT_EQ(array.GetObject(0), first);
  // Storing into another cell copies deeply: the new object is a distinct pointer, and changing
  // its "a" leaves the first object's "a" at 1.
  array.SetValue(1, array.GetValue(0));
  ASSERT_NE(array.GetObject(1), first);
  array.GetObject(1)->SetInt(u"a"_jl, 2);
  EXPECT_EQ(first->GetInt(u"a"_jl), 1);
}

TEST(TJsonDataValueHelperTest, StoringAContainerHandleMovesItIntoTheDocument) {
  TJsonObject document;
  auto owned = std::make_unique<TJsonObject>();
  owned->SetInt(u"x"_jl, 1);
  TJsonObject* moved = owned.release();  // the store below takes it over
  // A handle made from a raw container pointer hands it to the document, which stores that exact
  // pointer rather than a copy.
  document.SetValue(u"child"_jl, TJsonDataValueHelper(moved));
  EXPECT_EQ(document.GetObject(u"child"_jl), moved);
  // Destroying the document destroys it (the leak checker would report otherwise).
  document.SetValue(u"null"_jl, nullptr);
  EXPECT_TRUE(document.IsNull(u"null"_jl));
  EXPECT_EQ(document.GetType(u"null"_jl), jdtObject);
  document.SetValue(u"none"_jl, TJsonDataValueHelper());
  EXPECT_EQ(document.GetType(u"none"_jl), jdtNone);
}

TEST(TJsonDataValueHelperTest, AStoreFromInsideTheTargetCopiesBeforeReleasing) {
  TJsonArray array;
  TJsonArray* inner = array.AddArray();
  inner->Add(u"kept");
  // The referred cell lies inside the target's old content.
  array.SetValue(0, inner->GetValue(0));
  EXPECT_EQ(array.GetString(0), u"kept");
  TJsonObject object;
  object.GetObject(u"a"_jl)->SetString(u"b"_jl, u"deep");
  // The same holds for an object: a.b is read, then a is replaced by that string.
  object.SetValue(u"a"_jl, object.GetObject(u"a"_jl)->GetValue(u"b"_jl));
  EXPECT_EQ(object.GetString(u"a"_jl), u"deep");
}

// Storing into a new member moves the object's cells: the value must be the one the
// handle referred to when the store began, and it must land in the new member.
TEST(TJsonDataValueHelperTest, CellsThatMoveDuringAStore) {
  TJsonObject object;
  for (int i = 0; i < 4; ++i)
    object.AppendCell(TJsonString(std::u16string(1, u'a' + i)))->InitInt(i);
  // Four members fill the capacity of 4, so appending "new" reallocates the storage and the
  // referred cell "c" moves.
  ASSERT_EQ(object.Count(), object.Capacity());  // the next member grows the storage
  // "new" must get 2, the value "c" held before the move, and "c" keeps it.
  object.SetValue(u"new"_jl, object.GetValue(u"c"_jl));
  EXPECT_EQ(object.GetInt(u"new"_jl), 2);
  EXPECT_EQ(object.GetInt(u"c"_jl), 2);

  // A pending name of the same object, bound while the target is created.
  TJsonObject second;
  for (int i = 0; i < 4; ++i)
    second.AppendCell(TJsonString(std::u16string(1, u'a' + i)))->InitInt(i);
  // Both the target and the pending name become new jdtNone members, taking the count from 4 to 6,
  // and d still holds 3 after the storage grew.
  second.SetValue(u"target"_jl, second.GetValue(u"pending"_jl));
  EXPECT_EQ(second.GetType(u"pending"_jl), jdtNone);
  EXPECT_EQ(second.GetType(u"target"_jl), jdtNone);
  EXPECT_EQ(second.Count(), 6);
  EXPECT_EQ(second.GetInt(u"d"_jl), 3);

  // A pending name into an array element: the array's cell does not move.
  TJsonArray array;
  array.Add(1);
  // Binding "more" grows second, but the destination is a cell of another container, which does
  // not move, and it ends as jdtNone.
  array.SetValue(0, second.GetValue(u"more"_jl));
  EXPECT_EQ(array.GetType(0), jdtNone);
}

TEST(TJsonDataValueHelperTest, AssignToATargetCell) {
  TJsonArray array;
  array.Add(1);
  array.Add(u"two");
  // target refers into the array's storage, and AssignTo writes the handle's value straight into
  // it.
  TJsonDataValue& target = *array.GetItem(0);
  array.GetValue(1).AssignTo(target);
  EXPECT_EQ(array.GetString(0), u"two");
  // Assigning cell 0's own handle back to it changes nothing.
  array.GetValue(0).AssignTo(target);  // itself: unchanged
  EXPECT_EQ(array.GetString(0), u"two");
  // A held int64 keeps its jdtLong kind when assigned.
  TJsonDataValueHelper(std::int64_t{9}).AssignTo(target);
  EXPECT_EQ(array.GetType(0), jdtLong);
}

}  // namespace
}  // namespace quillmere::json
