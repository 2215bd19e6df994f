/*
 * Exercises the JSON array container: appending and inserting each value kind, index and count
 * checks with their list-error messages, growth and capacity rules, handing out owned containers,
 * deep assignment and cloning, and enumeration. Dump and DumpCell walk the tree recursively into
 * compact text, so a test can compare a whole shape as one string. In that text a JSON null shows
 * as null, an array cell with no array as nil, and an unset cell as none.
 */
#include "model/json_array.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/json_errors.h"
#include "model/json_object.h"
#include "platform/variant.h"

namespace quillmere::json {
namespace {

// Runs f and returns the EListError message, or "no error" when nothing is thrown; any other
// exception passes through to the test.
std::string ListErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EListError& e) {
    return e.what();
  }
  return "no error";
}

// The array's elements as compact text, enough to compare shapes in tests.
std::string Dump(TJsonArray& array);

// A JSON null is an object cell holding no object. Scalars print through ReadString, so the number
// 1 and the string "1" look alike here.
std::string DumpCell(TJsonDataValue& cell) {
  switch (cell.FTyp) {
    case jdtNone:
      return "none";
    case jdtArray:
      return cell.ReadArray() ? Dump(*cell.ReadArray()) : "nil";
    case jdtObject: {
      TJsonObject* object = cell.ReadObject();
      if (object == nullptr) return "null";
      std::string text = "{";
      for (std::int32_t i = 0; i < object->Count(); ++i) {
        if (i) text += ",";
        text += object->GetName(i).ToUtf8() + ":" + DumpCell(*object->GetItem(i));
      }
      return text + "}";
    }
    default:
      return cell.ReadString().ToUtf8();
  }
}

std::string Dump(TJsonArray& array) {
  std::string text = "[";
  for (std::int32_t i = 0; i < array.Count(); ++i) {
    if (i) text += ",";
    text += DumpCell(*array.GetItem(i));
  }
  return text + "]";
}

// Heap array holding the given ints in order.
std::unique_ptr<TJsonArray> Numbers(std::initializer_list<int> values) {
  auto array = std::make_unique<TJsonArray>();
  for (const int v : values) array->Add(v);
  return array;
}

// Capacity grows by 4 up to 8, by 16 from there to 64, and by a quarter beyond that, as GrowDelta
// shows. From 76 the step is 76 / 4 = 19, giving 95; then 95 / 4 = 23 gives 118. The vector
// records each distinct capacity reached while adding 500 values.
TEST(TJsonArrayTest, GrowsByTheGrowthRule) {
  TJsonArray array;
  EXPECT_EQ(array.Count(), 0);
  EXPECT_EQ(array.Capacity(), 0);
  std::vector<std::int32_t> capacities;
  for (int i = 1; i <= 500; ++i) {
    array.Add(i);
    if (capacities.empty() || capacities.back() != array.Capacity()) {
      capacities.push_back(array.Capacity());
    }
  }
  const std::vector<std::int32_t> expected = {4,   8,   12,  28,  44,  60,  76,  95,
                                              118, 147, 183, 228, 285, 356, 445, 556};
  EXPECT_EQ(capacities, expected);
  EXPECT_EQ(TJsonBaseObject::GrowDelta(8), 4);
  EXPECT_EQ(TJsonBaseObject::GrowDelta(9), 16);
  EXPECT_EQ(TJsonBaseObject::GrowDelta(64), 16);
  EXPECT_EQ(TJsonBaseObject::GrowDelta(65), 16);
}

// Each overload picks its own kind. A null array pointer still makes an array cell that is not
// null, as index 11 shows, unlike a null object pointer or nullptr. The fourteen additions put
// AddArray's result at index 14 and AddObject's at 15; each returns the container the array keeps.
TEST(TJsonArrayTest, AddsEveryKind) {
  TJsonArray array;
  array.Add(u"s");
  array.Add(std::int32_t{1});
  array.Add(std::int64_t{2});
  array.Add(std::uint64_t{3});
  array.Add(4.5);
  array.Add(TDateTime(5));
  array.AddUtcDateTime(TDateTime(6));
  array.Add(true);
  array.Add(std::make_unique<TJsonArray>());
  array.Add(std::make_unique<TJsonObject>());
  array.Add(std::unique_ptr<TJsonObject>());
  array.Add(std::unique_ptr<TJsonArray>());
  array.Add(nullptr);
  array.Add(TVariant::FromInt64(7));
  const TJsonDataType kinds[] = {jdtString,   jdtInt,         jdtLong,   jdtULong, jdtFloat,
                                 jdtDateTime, jdtUtcDateTime, jdtBool,   jdtArray, jdtObject,
                                 jdtObject,   jdtArray,       jdtObject, jdtLong};
  ASSERT_EQ(array.Count(), static_cast<std::int32_t>(std::size(kinds)));
  for (std::int32_t i = 0; i < array.Count(); ++i) EXPECT_EQ(array.GetType(i), kinds[i]) << i;
  EXPECT_TRUE(array.IsNull(10));  // Add of a null object appends a JSON null
  EXPECT_FALSE(array.IsNull(11));
  EXPECT_TRUE(array.IsNull(12));
  TJsonArray* inner = array.AddArray();
  inner->Add(1);
  EXPECT_EQ(array.GetArray(14), inner);
  TJsonObject* object = array.AddObject();
  EXPECT_EQ(array.GetObject(15), object);
}

// An unset cell answers null to both container getters and stays unset. A JSON null answers null
// as an object but raises the cast error when read as an array.
TEST(TJsonArrayTest, ContainerGettersNeverCreateAnything) {
  TJsonArray array;
  array.AppendCell();  // jdtNone
  array.Add(nullptr);
  EXPECT_EQ(array.GetArray(0), nullptr);
  EXPECT_EQ(array.GetObject(0), nullptr);
  EXPECT_EQ(array.GetType(0), jdtNone);
  EXPECT_EQ(array.GetObject(1), nullptr);
  EXPECT_THROW(array.GetArray(1), EJsonCastException);
  EXPECT_EQ(array.Count(), 2);
}

// The variant's kind is checked before any cell is made, so a failed Add or Insert leaves the
// count as it was.
TEST(TJsonArrayTest, AnUnsupportedVariantAppendsNothing) {
  TJsonArray array;
  EXPECT_THROW(array.Add(TVariant()), EJsonCastException);
  EXPECT_EQ(array.Count(), 0);
  array.Add(1);
  EXPECT_THROW(array.Insert(0, TVariant::WithTypeCode(varUnknown)), EJsonCastException);
  EXPECT_EQ(array.Count(), 1);
}

// A failed SetVariant still clears the cell first, so element 0 ends unset and reads back as an
// empty variant.
TEST(TJsonArrayTest, VariantElements) {
  TJsonArray array;
  array.Add(5);
  EXPECT_EQ(array.GetVariant(0).VarType(), varInteger);
  array.SetVariant(0, TVariant::FromBool(true));
  EXPECT_EQ(array.GetType(0), jdtBool);
  try {
    array.SetVariant(0, TVariant());
    FAIL() << "no error";
  } catch (const EJsonCastException& e) {
    EXPECT_STREQ(e.what(), "VarType 0 is not supported");
  }
  EXPECT_EQ(array.GetType(0), jdtNone);
  EXPECT_EQ(array.GetVariant(0).VarType(), varEmpty);
}

// Each operation must raise the list error naming the bad index and leave the array as [1,2,3].
// Insert accepts an index equal to Count, so only 4 and -1 fail there.
TEST(TJsonArrayTest, EveryIndexedOperationChecksTheIndexFirst) {
  auto array = Numbers({1, 2, 3});
  const struct {
    const char* name;
    std::function<void()> op;
    const char* message;
  } rows[] = {
      {"GetValue -1", [&] { array->GetValue(-1); }, "List index out of bounds (-1)"},
      {"GetValue 3", [&] { array->GetValue(3); }, "List index out of bounds (3)"},
      {"SetValue", [&] { array->SetValue(3, TJsonDataValueHelper(1)); },
       "List index out of bounds (3)"},
      {"GetType", [&] { array->GetType(3); }, "List index out of bounds (3)"},
      {"IsNull", [&] { array->IsNull(-2); }, "List index out of bounds (-2)"},
      {"GetItem", [&] { array->GetItem(3); }, "List index out of bounds (3)"},
      {"GetString", [&] { array->GetString(3); }, "List index out of bounds (3)"},
      {"SetInt", [&] { array->SetInt(3, 1); }, "List index out of bounds (3)"},
      {"GetArray", [&] { array->GetArray(7); }, "List index out of bounds (7)"},
      {"SetObject", [&] { array->SetObject(3, nullptr); }, "List index out of bounds (3)"},
      {"GetVariant", [&] { array->GetVariant(3); }, "List index out of bounds (3)"},
      {"Insert 4", [&] { array->Insert(4, 1); }, "List index out of bounds (4)"},
      {"Insert -1", [&] { array->Insert(-1, 1); }, "List index out of bounds (-1)"},
      {"InsertObject 3 with value",
       [&] { array->InsertObject(3, std::make_unique<TJsonObject>()); },
       "List index out of bounds (3)"},
      {"Delete", [&] { array->Delete(3); }, "List index out of bounds (3)"},
      {"Extract", [&] { array->Extract(3); }, "List index out of bounds (3)"},
      {"ExtractArray", [&] { array->ExtractArray(-1); }, "List index out of bounds (-1)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ListErrorOf(row.op), row.message);
    EXPECT_EQ(Dump(*array), "[1,2,3]");
  }
}

// SetCount grows the array with JSON nulls and sets capacity to exactly the new count; when the
// count shrinks, the capacity follows it down. SetCapacity below Count truncates: of [null,x,[]],
// capacity 2 keeps only the first two.
TEST(TJsonArrayTest, CountAndCapacityWrites) {
  TJsonArray array;
  array.SetCount(3);
  EXPECT_EQ(array.Capacity(), 3);
  EXPECT_EQ(Dump(array), "[null,null,null]");
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(array.GetType(i), jdtObject);
  array.SetObject(2, std::make_unique<TJsonObject>());
  array.SetCount(1);  // releases elements 1 and 2
  EXPECT_EQ(array.Count(), 1);
  EXPECT_EQ(array.Capacity(), 1);
  array.SetCapacity(10);
  EXPECT_EQ(array.Count(), 1);
  array.Add(u"x");
  array.Add(std::make_unique<TJsonArray>());
  array.SetCapacity(2);
  EXPECT_EQ(Dump(array), "[null,x]");
  EXPECT_EQ(ListErrorOf([&] { array.SetCapacity(-1); }), "List capacity out of bounds (-1)");
  EXPECT_EQ(ListErrorOf([&] { array.SetCount(-1); }), "List count out of bounds (-1)");
  array.SetCapacity(0);
  EXPECT_EQ(array.Count(), 0);
  array.Add(1);
  EXPECT_EQ(Dump(array), "[1]");
}

// Positions 0 through Count are valid, and inserting at Count appends. InsertArray and
// InsertObject return the container now held at that index.
TEST(TJsonArrayTest, InsertsAtAnyPositionUpToCount) {
  auto array = Numbers({1, 2, 3});
  array->Insert(0, u"x");
  EXPECT_EQ(Dump(*array), "[x,1,2,3]");
  array->Insert(array->Count(), 9);
  EXPECT_EQ(Dump(*array), "[x,1,2,3,9]");
  array->InsertUtcDateTime(1, TDateTime(0));
  EXPECT_EQ(array->GetType(1), jdtUtcDateTime);
  array->Insert(1, std::make_unique<TJsonArray>());
  array->Insert(1, nullptr);
  EXPECT_EQ(array->GetType(1), jdtObject);
  EXPECT_TRUE(array->IsNull(1));
  TJsonObject* appended = array->InsertObject(array->Count());
  EXPECT_EQ(array->GetObject(array->Count() - 1), appended);
  TJsonArray* first = array->InsertArray(0);
  EXPECT_EQ(array->GetArray(0), first);
  array->InsertObject(0, std::make_unique<TJsonObject>());
  EXPECT_EQ(array->GetType(0), jdtObject);
}

// Neither Delete nor Clear gives back storage; only the count changes.
TEST(TJsonArrayTest, DeleteMovesTheRestDownAndKeepsCapacity) {
  auto array = Numbers({1, 2, 3});
  const std::int32_t capacity = array->Capacity();
  array->Delete(1);
  EXPECT_EQ(Dump(*array), "[1,3]");
  EXPECT_EQ(array->Capacity(), capacity);
  array->Clear();
  EXPECT_EQ(array->Count(), 0);
  EXPECT_EQ(array->Capacity(), capacity);
}

// An extracted container is handed over and outlives the array, which is destroyed at the end of
// the inner block.
TEST(TJsonArrayTest, ExtractHandsTheContainerToTheCaller) {
  std::unique_ptr<TJsonBaseObject> extracted;
  {
    TJsonArray array;
    array.AddObject()->SetInt(u"a"_jl, 1);
    array.Add(2);
    extracted = array.Extract(0);
    EXPECT_EQ(Dump(array), "[2]");
  }
  ASSERT_NE(extracted, nullptr);
  EXPECT_EQ(extracted->ContainerKind(), jdtObject);
  EXPECT_EQ(static_cast<TJsonObject*>(extracted.get())->GetInt(u"a"_jl), 1);

  TJsonArray array;
  array.Add(2);
  array.AddObject()->SetInt(u"a"_jl, 1);
  EXPECT_EQ(array.Extract(0), nullptr);  // the number is removed and lost
  EXPECT_EQ(Dump(array), "[{a:1}]");
}

// Asking for the wrong container class raises EInvalidCast and keeps all three elements in place.
TEST(TJsonArrayTest, TypedExtractRejectsTheOtherContainerClass) {
  TJsonArray array;
  array.AddObject();
  array.AddArray()->Add(1);
  array.Add(nullptr);
  try {
    array.ExtractArray(0);
    FAIL() << "no error";
  } catch (const EInvalidCast& e) {
    EXPECT_STREQ(e.what(), "Invalid class typecast");
  }
  EXPECT_THROW(array.ExtractObject(1), EInvalidCast);
  EXPECT_EQ(array.Count(), 3);
  EXPECT_EQ(array.ExtractArray(2), nullptr);  // a JSON null is removed, giving none
  EXPECT_EQ(Dump(*array.ExtractArray(1)), "[1]");
  EXPECT_NE(array.ExtractObject(0), nullptr);
  EXPECT_EQ(array.Count(), 0);
}

// The target drops its five nines but keeps its larger capacity. Adding 4 to the copied inner
// array leaves the source untouched, so the copy is deep.
TEST(TJsonArrayTest, AssignCopiesDeeplyAndKeepsALargerCapacity) {
  TJsonArray source;
  source.Add(1);
  TJsonArray* inner = source.AddArray();
  inner->Add(2);
  inner->Add(3);
  auto target = Numbers({9, 9, 9, 9, 9});
  const std::int32_t capacity = target->Capacity();
  target->Assign(&source);
  EXPECT_EQ(Dump(*target), "[1,[2,3]]");
  EXPECT_EQ(target->Capacity(), capacity);
  target->GetArray(1)->Add(4);
  EXPECT_EQ(Dump(source), "[1,[2,3]]");
  // A smaller target grows to exactly the source's count.
  TJsonArray small;
  small.Assign(target.get());
  EXPECT_EQ(small.Capacity(), 2);
  // Assigning to itself changes nothing; assigning none empties and frees the storage.
  small.Assign(&small);
  EXPECT_EQ(Dump(small), "[1,[2,3,4]]");
  small.Assign(nullptr);
  EXPECT_EQ(small.Count(), 0);
  EXPECT_EQ(small.Capacity(), 0);
  small.Add(5);
  EXPECT_EQ(Dump(small), "[5]");
}

TEST(TJsonArrayTest, AssignFromItsOwnContentIsSafe) {
  auto array = Numbers({1});
  TJsonArray* inner = array->AddArray();
  inner->Add(2);
  inner->Add(3);
  array->Assign(inner);  // the source is destroyed by the assignment, after the copy
  EXPECT_EQ(Dump(*array), "[2,3]");
}

// Containers are copied deeply, so changing the original's object leaves the copy's k at v.
// Cloning through the base class still yields an array of three.
TEST(TJsonArrayTest, CloneIsIndependent) {
  auto array = Numbers({1, 2});
  array->AddObject()->SetString(u"k"_jl, u"v");
  std::unique_ptr<TJsonArray> copy = array->Clone();
  EXPECT_EQ(Dump(*copy), "[1,2,{k:v}]");
  array->GetObject(2)->SetString(u"k"_jl, u"w");
  EXPECT_EQ(Dump(*copy), "[1,2,{k:v}]");
  // Strings are shared, not copied.
  EXPECT_EQ(copy->GetObject(2)->GetName(0).Data(), array->GetObject(2)->GetName(0).Data());
  std::unique_ptr<TJsonBaseObject> base = static_cast<TJsonBaseObject&>(*array).Clone();
  EXPECT_EQ(base->ContainerKind(), jdtArray);
  EXPECT_EQ(base->Count(), 3);
}

// The count is read on every step, so elements added during the loop are visited. Visiting 1
// appends 3 and visiting 2 appends 4; at count 4 adding stops, giving 1234. An empty array's
// enumerator has nothing to move to, and reading the current element before the first MoveNext
// raises the list error.
TEST(TJsonArrayTest, EnumeratesWithTheCountReadAfresh) {
  TJsonArray empty;
  TJsonArrayEnumerator none = empty.GetEnumerator();
  EXPECT_FALSE(none.MoveNext());
  auto array = Numbers({1, 2});
  std::string seen;
  for (TJsonDataValueHelper value : *array) {
    seen += std::to_string(value.ToInt());
    if (array->Count() < 4) array->Add(array->Count() + 1);  // appended elements are visited
  }
  EXPECT_EQ(seen, "1234");
  TJsonArrayEnumerator e = array->GetEnumerator();
  EXPECT_THROW(e.GetCurrent(), EListError);  // before the first step
}

}  // namespace
}  // namespace quillmere::json
