/*
 * Tests the JSON differ. Diff compares two parsed documents and returns a result whose Changes
 * hold each removal, addition and change with its pointer path and cells. PatchText turns that
 * result into JSON Patch text, and ApplyPatch applies the parsed patch to a const first document
 * and returns a new one. Several tests check the whole chain from Diff through patch text to the
 * patched document, so a wrong index or order of operations shows up as a patch that fails to
 * rebuild the second document. Other tests cover number and string equality, huge arrays,
 * million-level nesting on a small stack, cancellation through Progress, and objects with repeated
 * names.
 */
#include "diff/json_diff.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "diff/json_patch.h"
#include "model/json.h"
#include "support/small_stack.h"

namespace quillmere::diff {
namespace {

// Parses UTF-8 JSON text into an owned document; used here both for the compared documents and for
// the patch text.
std::unique_ptr<json::TJsonBaseObject> Doc(std::string_view text) {
  return json::TJsonBaseObject::ParseUtf8(text);
}

// Applying the patch of the difference to `a` must give `b`.
void ExpectRoundTrip(const json::TJsonBaseObject& a, const json::TJsonBaseObject& b,
                     const TDiffResult& result) {
  // The patch is rendered to text and parsed again, so this checks PatchText's output format and
  // ApplyPatch's reading of it together with the diff itself.
  const std::string patch_text = PatchText(result);
  const auto patch = Doc(patch_text);
  const auto patched = ApplyPatch(a, *patch);
  EXPECT_TRUE(JsonEqual(*patched, b)) << "patch " << patch_text << "\ngave "
                                      << patched->ToUtf8JSON() << "\nwanted " << b.ToUtf8JSON();
}

// A and B are the compared documents; Patch is the exact text PatchText must give, so operation
// order, indices and number spelling all matter.
struct TCase {
  const char* A;
  const char* B;
  const char* Patch;
};

// Patches whose exact form matters: the minimal operations, at the indices they must
// address when applied in order.
TEST(JsonDiff, GivesTheExpectedPatch) {
  // Trace of the shifted insertion: [1,2,3,4,5] loses index 1 twice, giving [1,3,4,5] and then
  // [1,4,5], so 9 goes at index 2, after 4.
  const TCase cases[] = {
      {R"({"a":1,"b":2})", R"({"b":2,"a":1})", "[]"},
      {R"({"a":1})", R"({"a":1.0})", "[]"},
      {R"({"a":1})", R"({"a":2})", R"([{"op":"replace","path":"/a","value":2}])"},
      {R"({"a":1,"b":2})", R"({"a":1})", R"([{"op":"remove","path":"/b"}])"},
      {R"({"a":1})", R"({"a":1,"c":[1]})", R"([{"op":"add","path":"/c","value":[1]}])"},
      {R"({"a/b":1,"m~n":1})", R"({"a/b":2,"m~n":3})",
       R"([{"op":"replace","path":"/a~1b","value":2},{"op":"replace","path":"/m~0n","value":3}])"},
      {"[1,2,3,4]", "[1,3,4]", R"([{"op":"remove","path":"/1"}])"},
      {"[1,2,3,4]", "[1,2,9,3,4]", R"([{"op":"add","path":"/2","value":9}])"},
      // Removals before an insertion shift the insertion's index.
      {"[1,2,3,4,5]", "[1,4,9,5]",
       R"([{"op":"remove","path":"/1"},{"op":"remove","path":"/1"},{"op":"add","path":"/2","value":9}])"},
      {R"([{"id":1,"v":1},{"id":2,"v":2}])", R"([{"id":1,"v":1},{"id":2,"v":3}])",
       R"([{"op":"replace","path":"/1/v","value":3}])"},
      {R"({"a":"x"})", R"({"a":{"b":1}})", R"([{"op":"replace","path":"/a","value":{"b":1}}])"},
      {R"({"a":null})", R"({"a":false})", R"([{"op":"replace","path":"/a","value":false}])"},
      {"[1]", R"({"a":1})", R"([{"op":"replace","path":"","value":{"a":1}}])"},
      // An element taken from one place and put at another is a move.
      {R"([{"k":"x"},1,2,3])", R"([1,2,3,{"k":"x"}])",
       R"([{"op":"move","from":"/0","path":"/3"}])"},
      {R"([1,2,3,{"k":"x"}])", R"([{"k":"x"},1,2,3])",
       R"([{"op":"move","from":"/3","path":"/0"}])"},
      // A repeated name cannot be addressed by a pointer: the object is replaced whole.
      {R"({"a":1,"a":2})", R"({"a":1,"a":3})",
       R"([{"op":"replace","path":"","value":{"a":1,"a":3}}])"},
      {R"({"a":1,"a":2})", R"({"a":2,"a":1})",
       R"([{"op":"replace","path":"","value":{"a":2,"a":1}}])"},
      {R"({"a":1,"a":2,"b":1})", R"({"a":1,"a":2,"b":1})", "[]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.A) + " -> " + c.B);
    const auto a = Doc(c.A);
    const auto b = Doc(c.B);
    const TDiffResult result = Diff(*a, *b);
    EXPECT_EQ(PatchText(result), c.Patch);
    // An empty patch and Equal() must agree, so reordered keys and 1 against 1.0 count as no
    // difference at all.
    EXPECT_EQ(result.Equal(), std::string_view(c.Patch) == "[]");
    ExpectRoundTrip(*a, *b, result);
  }
}

// Fixes the order of Changes: the removal of /old, the addition of /new, the element appended to
// list, then the change of /n. OldValue is the cell from the first document and NewValue the one
// from the second.
TEST(JsonDiff, ChangesCarryKindPathAndCells) {
  const auto a = Doc(R"({"keep":1,"old":true,"list":[1,2],"n":"x"})");
  const auto b = Doc(R"({"keep":1,"list":[1,2,3],"n":"y","new":null})");
  const TDiffResult result = Diff(*a, *b);
  ASSERT_EQ(result.Changes.size(), 4u);
  const auto& changes = result.Changes;
  EXPECT_EQ(changes[0].Kind, ckRemoved);
  EXPECT_EQ(changes[0].Path, u"/old");
  ASSERT_NE(changes[0].OldValue, nullptr);
  EXPECT_TRUE(changes[0].OldValue->BoolValue());
  EXPECT_EQ(changes[1].Kind, ckAdded);
  EXPECT_EQ(changes[1].Path, u"/new");
  EXPECT_TRUE(changes[1].NewValue->IsNull());
  EXPECT_EQ(changes[2].Kind, ckAdded);
  EXPECT_EQ(changes[2].Path, u"/list/2");
  EXPECT_EQ(changes[3].Kind, ckChanged);
  EXPECT_EQ(changes[3].Path, u"/n");
  EXPECT_EQ(changes[3].OldValue->StringView(), u"x");
  EXPECT_EQ(changes[3].NewValue->StringView(), u"y");
}

TEST(JsonDiff, NumbersCompareByValueUnlessAsText) {
  // By value, -0 equals 0, 10000000000 equals 1e10 and the largest 64-bit unsigned value equals
  // itself; with NumbersAsText these spellings differ, and the patch must still rebuild b.
  const auto a = Doc("[1, 1.0, -0, 10000000000, 18446744073709551615, 0.5]");
  const auto b = Doc("[1.0, 1, 0, 1e10, 18446744073709551615, 0.5]");
  EXPECT_TRUE(Diff(*a, *b).Equal());
  TDiffOptions text;
  text.NumbersAsText = true;
  const TDiffResult result = Diff(*a, *b, text);
  EXPECT_FALSE(result.Equal());
  ExpectRoundTrip(*a, *b, result);
  EXPECT_FALSE(JsonEqual(*Doc("[1]"), *Doc("[1.5]")));
  // -1 and 18446744073709551615 have the same 64 bits, so they must not be compared as raw
  // integers.
  EXPECT_FALSE(JsonEqual(*Doc("[-1]"), *Doc("[18446744073709551615]")));
}

// Strings are compared unit by unit, with no normalization.
TEST(JsonDiff, StringsCompareByUnits) {
  // The same character composed and decomposed: different units, different strings.
  const auto a = Doc(R"(["\u00e9"])");
  const auto b = Doc(R"(["e\u0301"])");
  EXPECT_FALSE(Diff(*a, *b).Equal());
}

// Random edits of random documents: every patch must turn the first into the second.
TEST(JsonDiff, RandomEditsRoundTrip) {
  // The fixed seed makes each round reproducible; pick(n) gives 0 to n - 1 by modulo.
  std::mt19937 random(20240601);
  const auto pick = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  for (int round = 0; round < 300; ++round) {
    json::TJsonArray a;
    const int n = pick(40);
    for (int i = 0; i < n; ++i) {
      if (pick(3) == 0) {
        json::TJsonObject* o = a.AddObject();
        o->SetInt(u"id", pick(8));
        o->SetString(u"s", pick(2) == 0 ? u"x" : u"y");
      } else {
        a.Add(static_cast<std::int32_t>(pick(6)));
      }
    }
    // b starts as a copy of a and gets one to six edits: insert a number, delete an element,
    // replace one element by a new one-element array elsewhere, or change an object's id or a
    // number.
    auto b = a.Clone();
    const int edits = 1 + pick(6);
    for (int e = 0; e < edits; ++e) {
      const int count = b->Count();
      switch (pick(4)) {
        case 0:
          b->Insert(count == 0 ? 0 : pick(count + 1), static_cast<std::int32_t>(pick(9)));
          break;
        case 1:
          if (count > 0) b->Delete(pick(count));
          break;
        case 2:
          if (count > 1) {
            // Case 2 deletes before inserting, so b then has count - 1 elements and pick(count),
            // at most count - 1, can put the array at the very end.
            const int from = pick(count);
            auto moved = std::make_unique<json::TJsonArray>();
            moved->Add(static_cast<std::int32_t>(pick(9)));
            b->Delete(from);
            b->Insert(pick(count), std::move(moved));
          }
          break;
        default:
          if (count > 0) {
            const int at = pick(count);
            // New ids 100 to 104 and numbers 50 to 54 lie outside the values first generated, so
            // the first such edit of an element always changes it.
            if (json::TJsonObject* o =
                    b->GetItem(at)->FTyp == json::jdtObject ? b->GetObject(at) : nullptr) {
              o->SetInt(u"id", 100 + pick(5));
            } else {
              b->SetInt(at, 50 + pick(5));
            }
          }
          break;
      }
    }
    SCOPED_TRACE(a.ToUtf8JSON() + " -> " + b->ToUtf8JSON());
    ExpectRoundTrip(a, *b, Diff(a, *b));
  }
}

// Arrays of many equal elements have no unique anchors; the bounded alignment still finds
// the edit, and a hopeless middle is paired position by position with a note.
TEST(JsonDiff, LargeArraysAlignWithinTheBound) {
  // 200000 elements cycling 0, 1, 2 give no unique anchors. The insertion index 150000 counts in b
  // after the deletion at 100000.
  json::TJsonArray a;
  for (int i = 0; i < 200000; ++i) a.Add(static_cast<std::int32_t>(i % 3));
  auto b = a.Clone();
  b->Delete(100000);
  b->Insert(150000, static_cast<std::int32_t>(7));
  TDiffResult result = Diff(a, *b);
  EXPECT_EQ(result.Changes.size(), 2u);
  // Exactly two changes and no positional pairing: the bounded alignment found both edits.
  EXPECT_TRUE(result.PositionalArrays.empty());
  ExpectRoundTrip(a, *b, result);

  // Two independent random 0/1 arrays have no useful alignment, so the root array, path "", is
  // paired position by position and listed in PositionalArrays.
  json::TJsonArray c;
  json::TJsonArray d;
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    c.Add(static_cast<std::int32_t>(random() % 2));
    d.Add(static_cast<std::int32_t>(random() % 2));
  }
  result = Diff(c, d);
  EXPECT_EQ(result.PositionalArrays, std::vector<std::u16string>{u""});
  ExpectRoundTrip(c, d, result);
}

// Each level adds "/0" to the path, two units, hence 2 * kDepth. Parsing, diffing, cloning,
// comparing and patching all run on the small stack, so a recursion per level in any of them would
// be likely to exhaust it.
TEST(JsonDiff, MillionDeepPairOnASmallStack) {
  constexpr int kDepth = 1000000;
  const std::string a = std::string(kDepth, '[') + "1" + std::string(kDepth, ']');
  const std::string b = std::string(kDepth, '[') + "2" + std::string(kDepth, ']');
  testing::RunWithSmallStack([&] {
    const auto da = Doc(a);
    const auto db = Doc(b);
    const TDiffResult result = Diff(*da, *db);
    ASSERT_EQ(result.Changes.size(), 1u);
    EXPECT_EQ(result.Changes[0].Path.size(), 2u * kDepth);
    EXPECT_TRUE(JsonEqual(*da, *da->Clone()));
    EXPECT_FALSE(JsonEqual(*da, *db));
    const auto patch = Doc(PatchText(result));
    EXPECT_TRUE(JsonEqual(*ApplyPatch(*da, *patch), *db));
  });
}

// Progress returns false on its second call; Diff must then throw EDiffCancelled and not call it
// again, so calls stays 2.
TEST(JsonDiff, ProgressCanCancel) {
  json::TJsonArray a;
  for (int i = 0; i < 300000; ++i) a.Add(static_cast<std::int32_t>(i));
  std::size_t calls = 0;
  TDiffOptions options;
  options.Progress = [&calls](std::size_t) { return ++calls < 2; };
  EXPECT_THROW(Diff(a, *a.Clone(), options), EDiffCancelled);
  EXPECT_EQ(calls, 2u);
}

// Many members of one name, and many distinct names: pairing stays linear.
TEST(JsonDiff, ManyNamesPairInOrder) {
  json::TJsonObject a;
  json::TJsonObject b;
  // Names are "n", a letter cycling from a, then the decimal index (i = 27 gives "nb27"), so all
  // 100000 are distinct; only i = 5000 differs, giving one change.
  for (int i = 0; i < 100000; ++i) {
    const std::u16string name = u"n" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                json::TJsonString::FromUtf8(std::to_string(i)).ToU16String();
    a.AppendCell(name)->StoreInt(i);
    b.AppendCell(name)->StoreInt(i == 5000 ? -1 : i);
  }
  const TDiffResult result = Diff(a, b);
  ASSERT_EQ(result.Changes.size(), 1u);
  json::TJsonObject same_a;
  json::TJsonObject same_b;
  // 100000 members all named "x" are paired in order; changing the last one, index 99999, must
  // give exactly one change.
  for (int i = 0; i < 100000; ++i) {
    same_a.AppendCell(u"x")->StoreInt(i);
    same_b.AppendCell(u"x")->StoreInt(i);
  }
  EXPECT_TRUE(Diff(same_a, same_b).Equal());
  same_b.GetItem(99999)->StoreInt(0);
  EXPECT_EQ(Diff(same_a, same_b).Changes.size(), 1u);
}

}  // namespace
}  // namespace quillmere::diff
