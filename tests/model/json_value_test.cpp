/*
 * Tests TJsonDataValue, a packed nine-byte cell holding one JSON value, whose tag FTyp selects the
 * kind of value it holds. The kinds are a string, Int, Long, ULong, a float, a local or UTC
 * date-time, a bool, or an owned array or object; an object cell with no object is JSON null.
 * Store methods replace the content and release what was held. Read methods convert to the asked
 * kind or throw with a "Cannot cast X into Y" message. CopyFrom shares strings but duplicates
 * containers, and the variant methods map cells to and from TVariant type codes. Some reads depend
 * on the process time zone and on JsonSerializationConfig, which helper scopes set for one test.
 */
#include "model/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "model/json_array.h"
#include "model/json_config.h"
#include "model/json_errors.h"
#include "model/json_object.h"
#include "platform/timezone.h"
#include "platform/utf.h"
#include "platform/variant.h"
#include "support/time_zone_scope.h"

namespace quillmere::json {
namespace {

using quillmere::testing::TimeZoneScope;

// A cell that releases its content at the end of the test.
struct Cell {
  // The braces give an empty payload with the jdtNone tag, which IsNull reports as null. The
  // destructor clears the value, and copying is deleted so no content is cleared twice.
  TJsonDataValue value{{}, jdtNone};
  Cell() = default;
  Cell(const Cell&) = delete;
  ~Cell() { value.ClearValue(); }
  TJsonDataValue* operator->() { return &value; }
};

// The result of a read as text: the value, or "!" and the error message.
template <class F>
std::string Outcome(F&& read) {
  // Each kind is turned into text, so one table column can hold either a result or an error. Only
  // quillmere::Exception is caught, so any other exception still fails the test.
  try {
    const auto v = read();
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, TJsonString>) {
      return v.ToUtf8();
    } else if constexpr (std::is_same_v<T, bool>) {
      return v ? "true" : "false";
    } else if constexpr (std::is_same_v<T, double>) {
      // %.17g prints enough digits to tell doubles apart, which is why a stored 2.9 reads back as
      // 2.8999999999999999.
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.17g", v);
      return buffer;
    } else {
      // The remaining results are integers and are printed with std::to_string.
      return std::to_string(v);
    }
  } catch (const quillmere::Exception& e) {
    return std::string("!") + e.what();
  }
}

// One row per stored value, giving the expected text of ReadString, ReadInt, ReadLong, ReadULong,
// ReadFloat and ReadBool, in that order.
struct ReadRow {
  const char* name;
  std::function<void(TJsonDataValue&)> fill;
  const char* s;
  const char* i;
  const char* l;
  const char* u;
  const char* f;
  const char* b;
};

TEST(CellReadTest, FollowsTheConversionMatrix) {
  // Date-time rows are expected as text, so the zone is fixed to UTC to make that text stable.
  TimeZoneScope zone(quillmere::testing::kZoneUtc);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Worked cases follow. Int -1 read as ULong gives 2^64-1. Long 4294967297 (2^32+1) read as Int
  // gives 1, its low 32 bits. ULong max read as Int or Long gives -1. Float -2.5 truncates toward
  // zero to -2, and read as ULong gives 2^64-2. Float 1e19 gives the int64 maximum for Long and
  // ULong but -1 for Int. The day number 43831.75 has three quarters of a day, hence 18:00.
  const ReadRow rows[] = {
      {"none", [](TJsonDataValue&) {}, "", "0", "0", "0", "0", "false"},
      {"string 42", [](TJsonDataValue& c) { c.StoreString(u"42"); }, "42", "42", "42", "42", "42",
       "false"},
      {"string true", [](TJsonDataValue& c) { c.StoreString(u"true"); }, "true",
       "!'true' is not a valid floating point value", "!'true' is not a valid floating point value",
       "!'true' is not a valid floating point value", "!'true' is not a valid floating point value",
       "true"},
      {"string 2.9", [](TJsonDataValue& c) { c.StoreString(u"2.9"); }, "2.9", "2", "2", "2",
       "2.8999999999999999", "false"},
      {"empty string", [](TJsonDataValue& c) { c.StoreString(u""); }, "",
       "!'' is not a valid floating point value", "!'' is not a valid floating point value",
       "!'' is not a valid floating point value", "!'' is not a valid floating point value",
       "false"},
      {"int -1", [](TJsonDataValue& c) { c.StoreInt(-1); }, "-1", "-1", "-1",
       "18446744073709551615", "-1", "true"},
      {"long 4294967297", [](TJsonDataValue& c) { c.StoreLong(4294967297); }, "4294967297", "1",
       "4294967297", "4294967297", "4294967297", "true"},
      {"ulong max", [](TJsonDataValue& c) { c.StoreULong(~std::uint64_t{0}); },
       "18446744073709551615", "-1", "-1", "18446744073709551615", "1.8446744073709552e+19",
       "true"},
      {"float -2.5", [](TJsonDataValue& c) { c.StoreFloat(-2.5); }, "-2.5", "-2", "-2",
       "18446744073709551614", "-2.5", "true"},
      {"float 0.1", [](TJsonDataValue& c) { c.StoreFloat(0.1); }, "0.1", "0", "0", "0",
       "0.10000000000000001", "true"},
      {"float NaN", [nan](TJsonDataValue& c) { c.StoreFloat(nan); }, "NAN", "0", "0", "0", "nan",
       "false"},
      {"float 1e19", [](TJsonDataValue& c) { c.StoreFloat(1e19); }, "1E19", "-1",
       "9223372036854775807", "9223372036854775807", "1e+19", "true"},
      {"float -0.5", [](TJsonDataValue& c) { c.StoreFloat(-0.5); }, "-0.5", "0", "0", "0", "-0.5",
       "true"},
      {"date-time", [](TJsonDataValue& c) { c.StoreDateTime(TDateTime(43831.75)); },
       "2020-01-01T18:00:00.0Z", "43831", "43831", "43831", "43831.75", "true"},
      {"utc date-time", [](TJsonDataValue& c) { c.StoreUtcDateTime(TDateTime(43831.75)); },
       "2020-01-01T18:00:00.0Z", "43831", "43831", "43831", "43831.75", "true"},
      {"bool true", [](TJsonDataValue& c) { c.StoreBool(true); }, "true", "1", "1", "1", "1",
       "true"},
      {"bool false", [](TJsonDataValue& c) { c.StoreBool(false); }, "false", "0", "0", "0", "0",
       "false"},
      {"array", [](TJsonDataValue& c) { c.StoreArray(new TJsonArray()); },
       "!Cannot cast Array into String", "!Cannot cast Array into Integer",
       "!Cannot cast Array into Long", "!Cannot cast Array into ULong",
       "!Cannot cast Array into Float", "!Cannot cast Array into Bool"},
      {"null", [](TJsonDataValue& c) { c.StoreObject(nullptr); }, "!Cannot cast Object into String",
       "!Cannot cast Object into Integer", "!Cannot cast Object into Long",
       "!Cannot cast Object into ULong", "!Cannot cast Object into Float",
       "!Cannot cast Object into Bool"},
      {"object", [](TJsonDataValue& c) { c.StoreObject(new TJsonObject()); },
       "!Cannot cast Object into String", "!Cannot cast Object into Integer",
       "!Cannot cast Object into Long", "!Cannot cast Object into ULong",
       "!Cannot cast Object into Float", "!Cannot cast Object into Bool"},
  };
  for (const ReadRow& row : rows) {
    SCOPED_TRACE(row.name);
    Cell cell;
    // Numeric reads of a string parse it as a float, so "true" and "" throw there; ReadBool of a
    // string is true only for "true".
    row.fill(cell.value);
    // The reads go through a const reference, so none of the six conversions can change the cell
    // for the next one.
    const TJsonDataValue& c = cell.value;
    EXPECT_EQ(Outcome([&] { return c.ReadString(); }), row.s);
    EXPECT_EQ(Outcome([&] { return c.ReadInt(); }), row.i);
    EXPECT_EQ(Outcome([&] { return c.ReadLong(); }), row.l);
    EXPECT_EQ(Outcome([&] { return c.ReadULong(); }), row.u);
    EXPECT_EQ(Outcome([&] { return c.ReadFloat(); }), row.f);
    EXPECT_EQ(Outcome([&] { return c.ReadBool(); }), row.b);
  }
}

TEST(CellReadTest, DateTimeReadsConvertBetweenLocalAndUtc) {
  TimeZoneScope zone(quillmere::testing::kZoneNewYork);
  const TDateTime noon(43831.5);  // 2020-01-01 12:00
  Cell local;
  local->StoreDateTime(noon);
  EXPECT_EQ(local->ReadDateTime(), noon);
  // New York is five hours behind UTC in January, so a local noon read as UTC is 5/24 of a day
  // later; a UTC noon read as local is 5/24 earlier.
  EXPECT_EQ(local->ReadUtcDateTime().Value, 43831.5 + 5.0 / 24);
  Cell utc;
  utc->StoreUtcDateTime(noon);
  EXPECT_EQ(utc->ReadUtcDateTime(), noon);
  EXPECT_EQ(utc->ReadDateTime().Value, 43831.5 - 5.0 / 24);
  Cell text;
  text->StoreString(u"2020-01-01T12:00:00Z");
  // Text ending in Z is parsed as UTC and then shifted like a stored UTC value.
  EXPECT_EQ(text->ReadUtcDateTime(), noon);
  EXPECT_EQ(text->ReadDateTime().Value, 43831.5 - 5.0 / 24);
  Cell number;
  number->StoreInt(3);
  // A plain number is taken as a date-time value as it stands, with no zone shift for either read.
  EXPECT_EQ(number->ReadDateTime().Value, 3.0);
  EXPECT_EQ(number->ReadUtcDateTime().Value, 3.0);
  Cell array;
  array->StoreArray(new TJsonArray());
  EXPECT_EQ(Outcome([&] { return array->ReadUtcDateTime().Value; }),
            "!Cannot cast Array into UTC-DateTime");
  EXPECT_EQ(Outcome([&] { return array->ReadDateTime().Value; }),
            "!Cannot cast Array into DateTime");
}

TEST(CellReadTest, ALocalTimeInAGapCannotBeReadAsText) {
  TimeZoneScope zone(quillmere::testing::kZoneNewYork);
  Cell cell;
  // On this date New York clocks jump from 2:00 to 3:00, so a local 2:30 does not exist and
  // formatting it throws ELocalTimeInvalid.
  cell->StoreDateTime(ComposeDateTime(EncodeDate(2020, 3, 8), EncodeTime(2, 30, 0, 0)));
  EXPECT_THROW(cell->ReadString(), ELocalTimeInvalid);
}

// Sets NullConvertsToValueTypes for one test.
class NullConversionScope {
 public:
  // The flag is process-wide, so it is turned off again when the scope ends and later tests run
  // with it off.
  NullConversionScope() { JsonSerializationConfig.NullConvertsToValueTypes = true; }
  ~NullConversionScope() { JsonSerializationConfig.NullConvertsToValueTypes = false; }
};

TEST(CellReadTest, NullConvertsToEmptyValuesWhenConfigured) {
  NullConversionScope scope;
  Cell null;
  null->StoreObject(nullptr);
  // With the flag on, a null cell reads as the empty value of each kind instead of throwing
  // "Cannot cast Object into ...".
  EXPECT_EQ(null->ReadString(), u"");
  EXPECT_EQ(null->ReadInt(), 0);
  EXPECT_EQ(null->ReadULong(), 0u);
  EXPECT_EQ(null->ReadFloat(), 0.0);
  EXPECT_EQ(null->ReadDateTime().Value, 0.0);
  EXPECT_EQ(null->ReadUtcDateTime().Value, 0.0);
  EXPECT_FALSE(null->ReadBool());
  // An object that exists still cannot be read as a value.
  Cell object;
  object->StoreObject(new TJsonObject());
  EXPECT_THROW(object->ReadInt(), EJsonCastException);
}

TEST(CellReadTest, ContainerReadsAllowOnlyTheirKindOrNone) {
  Cell none;
  // An empty cell reads as no container of either kind.
  EXPECT_EQ(none->ReadArray(), nullptr);
  EXPECT_EQ(none->ReadObject(), nullptr);
  Cell null;
  null->StoreObject(nullptr);
  // A null is an object cell, so ReadObject gives nullptr while ReadArray throws.
  EXPECT_EQ(null->ReadObject(), nullptr);
  EXPECT_EQ(Outcome([&] { return null->ReadArray() != nullptr; }),
            "!Cannot cast Object into Array");
  Cell text;
  text->StoreString(u"x");
  EXPECT_EQ(Outcome([&] { return text->ReadArray() != nullptr; }),
            "!Cannot cast String into Array");
  Cell flag;
  flag->StoreBool(true);
  EXPECT_EQ(Outcome([&] { return flag->ReadObject() != nullptr; }),
            "!Cannot cast Bool into Object");
  EXPECT_EQ(flag->FTyp, jdtBool);  // unchanged by the failed read
}

TEST(CellTest, IsNinePackedBytesAndIsNullMeansNoneOrObjectlessObject) {
  // The cell is packed to 9 bytes with no padding, so array elements sit 9 bytes apart and most of
  // them start at unaligned addresses.
  static_assert(sizeof(TJsonDataValue) == 9);
  TJsonDataValue cells[3];
  EXPECT_EQ(reinterpret_cast<char*>(&cells[1]) - reinterpret_cast<char*>(&cells[0]), 9);
  Cell cell;
  EXPECT_TRUE(cell->IsNull());
  cell->StoreObject(nullptr);
  // IsNull is true for jdtNone and for an object cell without an object, but not for an array cell
  // without an array.
  EXPECT_TRUE(cell->IsNull());
  cell->StoreArray(nullptr);
  EXPECT_FALSE(cell->IsNull());
  cell->StoreInt(0);
  EXPECT_FALSE(cell->IsNull());
}

TEST(CellTest, UnalignedCellsAreReadAndWrittenSafely) {
  // Cells at odd addresses, as in every packed container: the sanitizer build checks that
  // no access is misaligned.
  alignas(8) unsigned char storage[1 + 2 * sizeof(TJsonDataValue)] = {};
  // One byte past an 8-aligned start puts both cells at odd addresses. The bytes never held a
  // cell, so Reset runs before any store.
  auto* cells = reinterpret_cast<TJsonDataValue*>(storage + 1);
  cells[0].Reset();
  cells[1].Reset();
  cells[0].StoreFloat(1.5);
  cells[1].StoreString(u"odd");
  EXPECT_EQ(cells[0].ReadFloat(), 1.5);
  EXPECT_EQ(cells[1].ReadString(), u"odd");
  // The storage is a plain byte array that runs no cell destructor, so the string cell is cleared
  // by hand.
  cells[1].ClearValue();
}

TEST(CellStoreTest, StoringAnEqualValueKeepsTheCell) {
  Cell cell;
  const TJsonString first(u"same");
  cell->StoreString(first);
  cell->StoreString(TJsonString(u"same"));
  // An equal text leaves the held string in place, so the units are still those of first.
  EXPECT_EQ(cell->StringUnits(), first.Data());  // equal text: the first string stays
  cell->StoreString(u"other");
  EXPECT_EQ(cell->ReadString(), u"other");
  // Storing a value of another kind releases the string.
  cell->StoreInt(5);
  // The count of first returns to 1 once the cell no longer holds a reference to it.
  EXPECT_EQ(first.RefCount(), 1);
  cell->StoreFloat(std::nan(""));
  cell->StoreFloat(1.0);  // a NaN never equals anything
  EXPECT_EQ(cell->ReadFloat(), 1.0);
}

TEST(CellStoreTest, ContainersAreOwnedAndReplaced) {
  Cell cell;
  auto* first = new TJsonArray();
  cell->StoreArray(first);
  cell->StoreArray(first);  // the same container: nothing happens
  EXPECT_EQ(cell->ReadArray(), first);
  cell->StoreObject(new TJsonObject());  // destroys the array (checked by the leak checker)
  EXPECT_EQ(cell->FTyp, jdtObject);
  // ClearValue frees the object and sets the tag back to jdtNone.
  cell->ClearValue();
  EXPECT_EQ(cell->FTyp, jdtNone);
}

TEST(CellCopyTest, CopiesShareStringsAndDuplicateContainers) {
  Cell source;
  source->StoreString(u"text");
  Cell copy;
  copy->CopyFrom(source.value);
  // Strings are shared, so both cells point at the same units.
  EXPECT_EQ(copy->StringUnits(), source->StringUnits());
  auto* array = new TJsonArray();
  array->Add(1);
  array->AddObject()->SetString(u"k"_jl, u"v");
  Cell nested;
  nested->StoreArray(array);
  Cell deep;
  // Containers are deep-copied, so a later change to the source's nested object does not show in
  // the copy.
  deep->CopyFrom(nested.value);
  ASSERT_NE(deep->ReadArray(), array);
  EXPECT_EQ(deep->ReadArray()->GetObject(1)->GetString(u"k"_jl), u"v");
  array->GetObject(1)->SetString(u"k"_jl, u"changed");
  EXPECT_EQ(deep->ReadArray()->GetObject(1)->GetString(u"k"_jl), u"v");
  Cell empty_array;
  empty_array->StoreArray(nullptr);
  Cell copy_of_empty;
  // An array cell with no array copies as the same state, jdtArray with a null pointer, not
  // jdtNone.
  copy_of_empty->CopyFrom(empty_array.value);
  EXPECT_EQ(copy_of_empty->FTyp, jdtArray);
  EXPECT_EQ(copy_of_empty->ReadArray(), nullptr);
}

struct VariantReadRow {
  const char* name;
  std::function<void(TJsonDataValue&)> fill;
  TVarType code;
};

TEST(CellVariantTest, ReadsEveryKindAsAVariant) {
  // The zone is fixed because a UTC date-time is turned into a local date when read as a variant.
  TimeZoneScope zone(quillmere::testing::kZoneUtc);
  const VariantReadRow rows[] = {
      {"none", [](TJsonDataValue&) {}, varEmpty},
      {"string", [](TJsonDataValue& c) { c.StoreString(u"s"); }, varUString},
      {"int", [](TJsonDataValue& c) { c.StoreInt(1); }, varInteger},
      {"long", [](TJsonDataValue& c) { c.StoreLong(1); }, varInt64},
      {"ulong", [](TJsonDataValue& c) { c.StoreULong(1); }, varUInt64},
      {"float", [](TJsonDataValue& c) { c.StoreFloat(1); }, varDouble},
      {"date-time", [](TJsonDataValue& c) { c.StoreDateTime(TDateTime(1)); }, varDate},
      {"utc date-time", [](TJsonDataValue& c) { c.StoreUtcDateTime(TDateTime(1)); }, varDate},
      {"bool", [](TJsonDataValue& c) { c.StoreBool(true); }, varBoolean},
      {"null", [](TJsonDataValue& c) { c.StoreObject(nullptr); }, varNull},
  };
  for (const VariantReadRow& row : rows) {
    SCOPED_TRACE(row.name);
    Cell cell;
    row.fill(cell.value);
    // Both date-time kinds give varDate, and a null gives varNull while an empty cell gives
    // varEmpty.
    EXPECT_EQ(cell->ReadVariant().VarType(), row.code);
  }
  // Containers have no variant form, so reading one as a variant throws.
  Cell array;
  array->StoreArray(new TJsonArray());
  EXPECT_EQ(Outcome([&] { return array->ReadVariant().VarType(); }),
            "!VarType 8192 is not supported");
  Cell object;
  object->StoreObject(new TJsonObject());
  EXPECT_EQ(Outcome([&] { return object->ReadVariant().VarType(); }),
            "!VarType 73 is not supported");
}

TEST(CellVariantTest, UtcDateTimesBecomeLocalDates) {
  TimeZoneScope zone(quillmere::testing::kZoneKolkata);
  Cell cell;
  cell->StoreUtcDateTime(TDateTime(43831.0));
  // Kolkata is 5.5 hours ahead of UTC, so UTC midnight reads as 5.5/24 of a day later locally.
  EXPECT_DOUBLE_EQ(cell->ReadVariant().ToDouble(), 43831.0 + 5.5 / 24);
}

TEST(CellVariantTest, StoresByTypeCodeAndLeavesNoneOnUnsupportedCodes) {
  Cell cell;
  // An unsigned 32-bit value is stored as jdtInt, a currency as jdtFloat and a varString text as a
  // string, while the largest uint64 keeps jdtULong.
  cell->StoreVariant(TVariant::FromUInt32(7));
  EXPECT_EQ(cell->FTyp, jdtInt);
  cell->StoreVariant(TVariant::FromCurrency(1.25));
  EXPECT_EQ(cell->FTyp, jdtFloat);
  EXPECT_EQ(cell->ReadFloat(), 1.25);
  cell->StoreVariant(TVariant::FromString(u"v", varString));
  EXPECT_EQ(cell->ReadString(), u"v");
  cell->StoreVariant(TVariant::FromUInt64(~std::uint64_t{0}));
  EXPECT_EQ(cell->FTyp, jdtULong);
  cell->StoreVariant(TVariant::Null());
  // A null variant becomes an object cell without an object.
  EXPECT_TRUE(cell->IsNull());
  EXPECT_EQ(cell->FTyp, jdtObject);
  cell->StoreInt(3);
  EXPECT_EQ(Outcome([&] {
              cell->StoreVariant(TVariant());
              return 0;
            }),
            "!VarType 0 is not supported");
  // The empty variant, code 0, throws and leaves the cell jdtNone instead of the earlier Int 3.
  EXPECT_EQ(cell->FTyp, jdtNone);
}

}  // namespace
}  // namespace quillmere::json
