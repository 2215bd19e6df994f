/*
 * Tests TJsonObject, an ordered list of named cells. The cases cover storage growth,
 * case-sensitive lookup with duplicate and missing names, the getters that create members, and
 * setters that find or append. They also cover capacity writes, deletion and extraction, deep
 * Assign and Clone, enumeration, and a lookup cache for name literals. Names and FiveMembers build
 * and print objects, and the LookupCacheTest fixture changes an object between lookups and checks
 * each literal lookup against IndexOf.
 */
#include "model/json_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/json_array.h"
#include "model/json_errors.h"
#include "platform/utf.h"

namespace quillmere::json {
namespace {

// The names are joined with commas in storage order, so a test can compare the whole order at
// once.
std::string Names(const TJsonObject& object) {
  std::string text;
  for (std::int32_t i = 0; i < object.Count(); ++i) {
    if (i) text += ",";
    text += quillmere::utf::Utf16ToUtf8(object.NameView(i));
  }
  return text;
}

// An object with members a..e holding 0..4.
std::unique_ptr<TJsonObject> FiveMembers() {
  auto object = std::make_unique<TJsonObject>();
  const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e"};
  // AppendCell adds a member without looking for an existing one and returns the new cell for
  // initialising.
  for (int i = 0; i < 5; ++i) object->AppendCell(names[i])->InitInt(i);
  return object;
}

TEST(TJsonObjectTest, GrowsByTheGrowthRule) {
  TJsonObject object;
  EXPECT_EQ(object.Capacity(), 0);
  const struct {
    int members;
    std::int32_t capacity;
  } steps[] = {{1, 4}, {5, 8}, {9, 12}, {13, 28}, {29, 44}};
  for (const auto& step : steps) {
    while (object.Count() < step.members) object.AppendCell(TJsonString(u"m"));
    EXPECT_EQ(object.Capacity(), step.capacity) << step.members;
  }
}

TEST(TJsonObjectTest, NamesAreCaseSensitiveAndTheEmptyNameIsValid) {
  TJsonObject object;
  object.SetInt(u"Name"_jl, 1);
  object.SetInt(u"name"_jl, 2);
  // The empty literal is a distinct, valid name, and it is the third member, at index 2.
  object.SetInt(u""_jl, 3);
  EXPECT_EQ(object.Count(), 3);
  EXPECT_EQ(object.GetInt(u"Name"), 1);
  EXPECT_EQ(object.GetInt(u"name"), 2);
  // A default TJsonString finds the same member as the empty literal.
  EXPECT_EQ(object.GetInt(TJsonString()), 3);
  EXPECT_EQ(object.IndexOf(u""), 2);
}

TEST(TJsonObjectTest, DuplicateNamesResolveToTheFirstMember) {
  TJsonObject object;
  // AppendCell lets two members share "a"; lookups resolve to the first, and Remove deletes only
  // that one, exposing the second.
  object.AppendCell(u"a")->InitInt(1);
  object.AppendCell(u"a")->InitInt(2);
  EXPECT_EQ(object.Count(), 2);
  EXPECT_EQ(object.GetInt(u"a"_jl), 1);
  EXPECT_EQ(object.GetValue(u"a").Cell(), object.GetItem(0));
  object.Remove(u"a");
  EXPECT_EQ(object.GetInt(u"a"_jl), 2);
}

TEST(TJsonObjectTest, ReadingAMissingMemberAddsNothing) {
  TJsonObject object;
  object.SetInt(u"present"_jl, 1);
  EXPECT_EQ(object.GetType(u"missing"), jdtNone);
  EXPECT_TRUE(object.IsNull(u"missing"));
  EXPECT_FALSE(object.Contains(u"missing"));
  EXPECT_EQ(object.IndexOf(u"missing"), -1);
  EXPECT_EQ(object.GetString(u"missing"), u"");
  EXPECT_EQ(object.GetInt(u"missing"), 0);
  EXPECT_EQ(object.GetLong(u"missing"), 0);
  EXPECT_EQ(object.GetULong(u"missing"), 0u);
  EXPECT_EQ(object.GetFloat(u"missing"), 0.0);
  EXPECT_EQ(object.GetDateTime(u"missing").Value, 0.0);
  EXPECT_EQ(object.GetUtcDateTime(u"missing").Value, 0.0);
  EXPECT_FALSE(object.GetBool(u"missing"));
  // GetValue still returns a handle for a missing name: a pending name that is null, reads as "",
  // and adds no member.
  TJsonDataValueHelper pending = object.GetValue(u"missing");
  EXPECT_TRUE(pending.IsPendingName());
  EXPECT_TRUE(pending.IsNull());
  EXPECT_EQ(pending.ToString(), u"");
  EXPECT_EQ(object.Count(), 1);
}

TEST(TJsonObjectTest, GetArrayAndGetObjectCreateMissingMembers) {
  TJsonObject object;
  TJsonArray* list = object.GetArray(u"list"_jl);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(object.Count(), 1);
  EXPECT_EQ(object.GetArray(u"list"_jl), list);
  TJsonObject* child = object.GetObject(u"child");
  EXPECT_EQ(object.GetType(u"child"), jdtObject);
  EXPECT_EQ(object.GetObject(u"child"), child);
  object.SetString(u"text"_jl, u"x");
  try {
    // GetArray raises when the member exists with another kind; a JSON null is named Object in the
    // message, and GetObject returns nullptr for it instead of raising.
    object.GetArray(u"text"_jl);
    FAIL() << "no error";
  } catch (const EJsonCastException& e) {
    EXPECT_STREQ(e.what(), "Cannot cast String into Array");
  }
  object.SetValue(u"null"_jl, nullptr);
  EXPECT_EQ(object.GetObject(u"null"_jl), nullptr);
  try {
    object.GetArray(u"null"_jl);
    FAIL() << "no error";
  } catch (const EJsonCastException& e) {
    EXPECT_STREQ(e.what(), "Cannot cast Object into Array");
  }
  // A member appended with no value is jdtNone, and GetArray returns nullptr for it without
  // creating an array; the members are list, child, text, null and none.
  object.AppendCell(u"none");
  EXPECT_EQ(object.GetArray(u"none"), nullptr);
  EXPECT_EQ(object.Count(), 5);
}

TEST(TJsonObjectTest, SettersFindOrAppend) {
  TJsonObject object;
  object.SetString(u"s"_jl, u"v");
  object.SetInt(u"i"_jl, 1);
  object.SetLong(u"l"_jl, 2);
  object.SetULong(u"u"_jl, 3);
  object.SetFloat(u"f"_jl, 4.5);
  object.SetDateTime(u"d"_jl, TDateTime(5));
  object.SetUtcDateTime(u"du"_jl, TDateTime(6));
  object.SetBool(u"b"_jl, true);
  object.SetArray(u"a"_jl, std::make_unique<TJsonArray>());
  object.SetObject(u"o"_jl, std::make_unique<TJsonObject>());
  EXPECT_EQ(Names(object), "s,i,l,u,f,d,du,b,a,o");
  const TJsonDataType kinds[] = {jdtString,   jdtInt,         jdtLong, jdtULong, jdtFloat,
                                 jdtDateTime, jdtUtcDateTime, jdtBool, jdtArray, jdtObject};
  for (std::int32_t i = 0; i < object.Count(); ++i) EXPECT_EQ(object.GetItem(i)->FTyp, kinds[i]);
  object.SetInt(u"s"_jl, 9);  // an existing member is overwritten in place
  EXPECT_EQ(object.Count(), 10);
  EXPECT_EQ(object.GetInt(u"s"), 9);
}

TEST(TJsonObjectTest, CapacityWriteKeepsTheFirstMembers) {
  auto object = FiveMembers();
  // Shrinking the capacity below Count drops the members past it, leaving only a and b; a negative
  // capacity raises EListError.
  object->SetCapacity(2);
  EXPECT_EQ(Names(*object), "a,b");
  EXPECT_EQ(object->Capacity(), 2);
  EXPECT_EQ(object->GetInt(u"b"_jl), 1);
  EXPECT_THROW(object->SetCapacity(-1), EListError);
  // c is appended anew with 7, and nothing of the dropped c remains.
  object->AppendCell(u"c")->InitInt(7);
  EXPECT_EQ(object->GetInt(u"c"_jl), 7);
}

// The cache answers a literal lookup by address; these cases change the object between
// lookups and check that every lookup still agrees with IndexOf.
class LookupCacheTest : public ::testing::Test {
 protected:
  // For each name, the literal lookup must give the cell at IndexOf, or nullptr when the name is
  // missing, and a second call, answered by the cache, must give the same pointer.
  void ExpectConsistent() {
    const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e", u"f"};
    const TJsonString literals[] = {u"a"_jl, u"b"_jl, u"c"_jl, u"d"_jl, u"e"_jl, u"f"_jl};
    for (int i = 0; i < 6; ++i) {
      const std::int32_t index = object_->IndexOf(names[i]);
      TJsonDataValue* cell = object_->FindCell(literals[i]);
      EXPECT_EQ(cell, index < 0 ? nullptr : object_->GetItem(index)) << i;
      EXPECT_EQ(object_->FindCell(literals[i]), cell) << i;  // served by the cache
    }
  }
  std::unique_ptr<TJsonObject> object_ = FiveMembers();
};

TEST_F(LookupCacheTest, SurvivesDeletionBeforeAndAtTheCachedMember) {
  // Deleting b shifts d from index 3 to 2, so a cached slot for d would be stale.
  EXPECT_EQ(object_->GetInt(u"d"_jl), 3);  // caches d
  object_->Delete(1);                      // b: d moves down
  EXPECT_EQ(object_->GetInt(u"d"_jl), 3);
  ExpectConsistent();
  EXPECT_EQ(object_->GetInt(u"c"_jl), 2);
  // Removing the cached member makes c missing, so GetInt falls back to 0.
  object_->Remove(u"c");
  EXPECT_EQ(object_->GetInt(u"c"_jl), 0);
  ExpectConsistent();
  EXPECT_EQ(object_->GetInt(u"e"_jl), 4);
  object_->Extract(u"a");
  EXPECT_EQ(object_->GetInt(u"e"_jl), 4);
  ExpectConsistent();
}

TEST_F(LookupCacheTest, SurvivesGrowthClearAndAssign) {
  EXPECT_EQ(object_->GetInt(u"a"_jl), 0);
  // Forty appends reallocate the storage, so a cached cell address would dangle.
  for (int i = 0; i < 40; ++i) object_->AppendCell(u"x");  // the cells move
  EXPECT_EQ(object_->GetInt(u"a"_jl), 0);
  ExpectConsistent();
  object_->Clear();
  // After Clear nothing is found, and after Assign the literal must find the new first cell.
  // SetCapacity(3) drops d and e, which the check then expects to be missing.
  EXPECT_EQ(object_->FindCell(u"a"_jl), nullptr);
  auto other = FiveMembers();
  object_->Assign(other.get());
  EXPECT_EQ(object_->FindCell(u"a"_jl), object_->GetItem(0));
  object_->SetCapacity(3);
  ExpectConsistent();
}

TEST_F(LookupCacheTest, RuntimeNamesNeverEnterTheCache) {
  EXPECT_EQ(object_->GetInt(u"b"_jl), 1);
  // A run-time string equal to another member's name finds that member, not the cache.
  EXPECT_EQ(object_->GetInt(TJsonString(u"c")), 2);
  EXPECT_EQ(object_->GetInt(u"b"_jl), 1);
  // A literal of a missing name leaves the cache alone.
  EXPECT_EQ(object_->FindCell(u"zz"_jl), nullptr);
  ExpectConsistent();
}

TEST(TJsonObjectTest, DeleteChecksTheIndexAndRemoveIgnoresMissingNames) {
  auto object = FiveMembers();
  // Delete accepts only indices 0 to Count-1 and raises EListError otherwise, while Remove and
  // Extract ignore a missing name.
  EXPECT_THROW(object->Delete(5), EListError);
  EXPECT_THROW(object->Delete(-1), EListError);
  object->Remove(u"zz");
  EXPECT_EQ(object->Count(), 5);
  object->Delete(0);
  EXPECT_EQ(Names(*object), "b,c,d,e");
  EXPECT_EQ(object->Extract(u"zz"), nullptr);
  EXPECT_EQ(object->Count(), 4);
}

TEST(TJsonObjectTest, ExtractHandsTheContainerToTheCaller) {
  TJsonObject object;
  object.GetArray(u"list"_jl)->Add(1);
  object.GetObject(u"child"_jl)->SetInt(u"x"_jl, 1);
  object.SetInt(u"n"_jl, 1);
  try {
    // Extracting the wrong container kind raises EInvalidCast and leaves the member in place, so
    // the count is still 3.
    object.ExtractArray(u"child");
    FAIL() << "no error";
  } catch (const EInvalidCast& e) {
    EXPECT_STREQ(e.what(), "Invalid class typecast");
  }
  EXPECT_THROW(object.ExtractObject(u"list"), EInvalidCast);
  EXPECT_EQ(object.Count(), 3);
  std::unique_ptr<TJsonArray> list = object.ExtractArray(u"list");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetInt(0), 1);
  // ExtractObject on a non-container member removes it but returns nullptr, so its value is lost.
  EXPECT_EQ(object.ExtractObject(u"n"), nullptr);  // removed and lost
  // Extract returns the container as its base type, and ContainerKind tells which kind it is.
  std::unique_ptr<TJsonBaseObject> child = object.Extract(u"child");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->ContainerKind(), jdtObject);
  EXPECT_EQ(object.Count(), 0);
}

TEST(TJsonObjectTest, AssignSizesTheStorageExactlyAndSharesNames) {
  TJsonObject source;
  source.SetInt(u"a"_jl, 1);
  source.GetObject(u"b"_jl)->SetString(u"c"_jl, u"d");
  TJsonObject target;
  target.SetCapacity(12);
  target.SetInt(u"old"_jl, 0);
  // Assign replaces the old content and sizes the storage to the source's count, 2 here instead of
  // 12. Names are shared with the source, shown by equal Data() pointers, while containers are
  // copied deeply.
  target.Assign(&source);
  EXPECT_EQ(target.Capacity(), 2);
  EXPECT_EQ(Names(target), "a,b");
  EXPECT_EQ(target.GetName(0).Data(), source.GetName(0).Data());
  target.GetObject(u"b"_jl)->SetString(u"c"_jl, u"changed");
  EXPECT_EQ(source.GetObject(u"b"_jl)->GetString(u"c"_jl), u"d");
  // Assigning the object to itself changes nothing. Its own child "b" can also be the source even
  // though it lives in the content being replaced, and this leaves just c.
  target.Assign(&target);
  EXPECT_EQ(target.Count(), 2);
  // The source may be part of the target itself.
  target.Assign(target.GetObject(u"b"_jl));
  EXPECT_EQ(Names(target), "c");
  // Assign(nullptr) empties the object and frees its storage, after which it can grow again.
  target.Assign(nullptr);
  EXPECT_EQ(target.Count(), 0);
  EXPECT_EQ(target.Capacity(), 0);
  target.SetInt(u"again"_jl, 1);
  EXPECT_EQ(target.Count(), 1);
}

TEST(TJsonObjectTest, CloneIsADeepCopy) {
  auto object = FiveMembers();
  object->GetArray(u"list"_jl)->Add(u"x");
  // Clone copies every member, and the list deeply, so clearing the original's list leaves the
  // copy's one item.
  std::unique_ptr<TJsonObject> copy = object->Clone();
  EXPECT_EQ(Names(*copy), "a,b,c,d,e,list");
  object->GetArray(u"list"_jl)->Clear();
  EXPECT_EQ(copy->GetArray(u"list"_jl)->Count(), 1);
}

TEST(TJsonObjectTest, EnumeratesNamesAndValuesInOrder) {
  TJsonObject empty;
  // An empty object's enumerator has no first element.
  EXPECT_FALSE(empty.GetEnumerator().MoveNext());
  TJsonObject object;
  object.SetInt(u"a"_jl, 1);
  object.SetInt(u"b"_jl, 2);
  std::string seen;
  for (TJsonNameValuePair pair : object) {
    seen += pair.Name.ToUtf8() + "=" + std::to_string(pair.Value.ToInt()) + ";";
  }
  EXPECT_EQ(seen, "a=1;b=2;");
  // Deleting during the enumeration skips the member that moves into the current place.
  auto five = FiveMembers();
  TJsonObjectEnumerator e = five->GetEnumerator();
  seen.clear();
  while (e.MoveNext()) {
    const TJsonNameValuePair pair = e.GetCurrent();
    seen += pair.Name.ToUtf8();
    // Deleting b while standing on it moves c into index 1; the enumerator then goes on to index
    // 2, which now holds d, so c is never visited.
    if (pair.Name == u"b") five->Delete(1);
  }
  EXPECT_EQ(seen, "abde");
}

}  // namespace
}  // namespace quillmere::json
