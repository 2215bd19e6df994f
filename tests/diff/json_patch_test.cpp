/*
 * Tests ApplyPatch and ApplyPatchInPlace. A table gives for each case a document, a patch, and
 * either the expected serialized result or the message of the EJsonPatchError it must raise. After
 * every case, success or failure, the input document must serialize as before, so ApplyPatch
 * leaves its argument unchanged. The in-place test checks that a patch failing after successful
 * operations keeps both the owning pointer and the content, while a working patch changes the
 * content.
 */
#include "diff/json_patch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "diff/json_diff.h"
#include "model/json.h"
#include "platform/utf.h"

namespace quillmere::diff {
namespace {

std::unique_ptr<json::TJsonBaseObject> Doc(std::string_view text) {
  return json::TJsonBaseObject::ParseUtf8(text);
}

// Result is compared with ToUtf8JSON output, so member order and number spelling must match it
// exactly.
struct TPatchCase {
  const char* Document;
  const char* Patch;
  const char* Result;  // null: the patch fails with Error
  const char* Error;
};

TEST(JsonPatch, AppliesEveryOperation) {
  // Cases worth tracing: "/-" appends for add but is not found for remove; "/01" is not an index;
  // add at /3 fails on a two-element array; copying from "" into /a/0 inserts the whole original
  // document before 1; test matches 2.0 against 2 by value; moving /a onto /a leaves the document
  // unchanged; the root-replace message ends with the empty path after ": ".
  const TPatchCase cases[] = {
      // RFC 6902, appendix A, in substance.
      {R"({"foo":"bar"})", R"([{"op":"add","path":"/baz","value":"qux"}])",
       R"({"foo":"bar","baz":"qux"})", nullptr},
      {R"({"foo":["bar","baz"]})", R"([{"op":"add","path":"/foo/1","value":"qux"}])",
       R"({"foo":["bar","qux","baz"]})", nullptr},
      {R"({"foo":[1]})", R"([{"op":"add","path":"/foo/-","value":2}])", R"({"foo":[1,2]})",
       nullptr},
      {R"({"a":1})", R"([{"op":"add","path":"/a","value":[2]}])", R"({"a":[2]})", nullptr},
      {R"({"baz":"qux","foo":"bar"})", R"([{"op":"remove","path":"/baz"}])", R"({"foo":"bar"})",
       nullptr},
      {R"([1,2,3])", R"([{"op":"remove","path":"/1"}])", "[1,3]", nullptr},
      {R"({"a":1,"b":2})", R"([{"op":"replace","path":"/a","value":{"c":3}}])",
       R"({"a":{"c":3},"b":2})", nullptr},
      {R"({"foo":{"bar":"baz","waldo":"fred"},"qux":{"corge":"grault"}})",
       R"([{"op":"move","from":"/foo/waldo","path":"/qux/thud"}])",
       R"({"foo":{"bar":"baz"},"qux":{"corge":"grault","thud":"fred"}})", nullptr},
      {R"({"foo":["all","grass","cows","eat"]})",
       R"([{"op":"move","from":"/foo/1","path":"/foo/3"}])",
       R"({"foo":["all","cows","eat","grass"]})", nullptr},
      {R"({"a":{"b":[1]}})", R"([{"op":"copy","from":"/a","path":"/c"}])",
       R"({"a":{"b":[1]},"c":{"b":[1]}})", nullptr},
      {R"({"a":[1]})", R"([{"op":"copy","from":"","path":"/a/0"}])", R"({"a":[{"a":[1]},1]})",
       nullptr},
      {R"({"a/b":1,"m~n":2})",
       R"([{"op":"remove","path":"/a~1b"},{"op":"test","path":"/m~0n","value":2.0}])",
       R"({"m~n":2})", nullptr},
      {R"({"a":{"x":1,"y":[1,2]}})", R"([{"op":"test","path":"/a","value":{"y":[1,2],"x":1}}])",
       R"({"a":{"x":1,"y":[1,2]}})", nullptr},
      {"[1]", R"([{"op":"replace","path":"","value":{"r":1}}])", R"({"r":1})", nullptr},
      {R"({"a":1})", R"([{"op":"move","from":"/a","path":"/a"}])", R"({"a":1})", nullptr},
      // Failures name the operation by its index.
      {R"({"a":1})", R"([{"op":"test","path":"/a","value":1},{"op":"remove","path":"/a/b"}])",
       nullptr, "operation 1: path not found: /a/b"},
      {R"({"a":1})", R"([{"op":"replace","path":"/b","value":1}])", nullptr,
       "operation 0: path not found: /b"},
      {"[1,2]", R"([{"op":"add","path":"/3","value":1}])", nullptr,
       "operation 0: path not found: /3"},
      {"[1,2]", R"([{"op":"remove","path":"/01"}])", nullptr, "operation 0: path not found: /01"},
      {"[1,2]", R"([{"op":"remove","path":"/-"}])", nullptr, "operation 0: path not found: /-"},
      {R"({"a":1})", R"([{"op":"test","path":"/a","value":"1"}])", nullptr,
       "operation 0: test failed: /a"},
      {R"({"a":{"b":1}})", R"([{"op":"move","from":"/a","path":"/a/b/c"}])", nullptr,
       "operation 0: cannot move a value into itself: /a -> /a/b/c"},
      {R"({"a":1})", R"([{"op":"frob","path":"/a"}])", nullptr, "operation 0: unknown op \"frob\""},
      {R"({"a":1})", R"([{"op":"add","path":"/b"}])", nullptr, "operation 0: missing \"value\""},
      {R"({"a":1})", R"([{"op":"move","path":"/b"}])", nullptr, "operation 0: missing \"from\""},
      {R"({"a":1})", R"([{"path":"/b"}])", nullptr, "operation 0: missing \"op\""},
      {R"({"a":1})", R"([{"op":"remove","path":"a"}])", nullptr, "operation 0: invalid pointer: a"},
      {R"({"a":1})", R"([{"op":"remove","path":"/a~2"}])", nullptr,
       "operation 0: invalid pointer: /a~2"},
      {R"({"a":1})", R"([1])", nullptr, "operation 0: not an operation object"},
      {R"({"a":1})", R"([{"op":"remove","path":""}])", nullptr,
       "operation 0: cannot remove the whole document"},
      {R"({"a":1})", R"([{"op":"replace","path":"","value":3}])", nullptr,
       "operation 0: the document must stay an object or an array: "},
      {R"({"a":1})", R"({"op":"remove","path":"/a"})", nullptr,
       "A JSON Patch must be an array of operations"},
  };
  for (const TPatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.Document) + " + " + c.Patch);
    const auto document = Doc(c.Document);
    // Serialized before anything is applied, for the check after the case that the document was
    // not altered.
    const std::string before = document->ToUtf8JSON();
    const auto patch = Doc(c.Patch);
    if (c.Result != nullptr) {
      const auto result = ApplyPatch(*document, *patch);
      EXPECT_EQ(result->ToUtf8JSON(), c.Result);
    } else {
      // A missing exception is reported by ADD_FAILURE; an exception of another type escapes and
      // fails the test.
      try {
        ApplyPatch(*document, *patch);
        ADD_FAILURE() << "no error";
      } catch (const EJsonPatchError& e) {
        EXPECT_EQ(utf::Utf16ToUtf8(e.Message()), c.Error);
      }
    }
    // Also checked after failures: a patch that fails part way must not leave earlier operations
    // applied to the input.
    EXPECT_EQ(document->ToUtf8JSON(), before);
  }
}

// A failing operation after others that succeeded leaves the document as it was.
TEST(JsonPatch, InPlaceIsAtomic) {
  // ApplyPatchInPlace takes the owning pointer; original records the object so the test can show
  // that a failing call keeps it.
  std::unique_ptr<json::TJsonBaseObject> document = Doc(R"({"a":[1,2,3],"b":{"c":1}})");
  const json::TJsonBaseObject* const original = document.get();
  // Operations 0 to 2 succeed, but after removing /a/0 the new /a/0 is 2, not 9, so the test in
  // operation 3 fails.
  const auto failing =
      Doc(R"([{"op":"remove","path":"/a/0"},{"op":"add","path":"/b/d","value":2},)"
          R"({"op":"move","from":"/b","path":"/e"},{"op":"test","path":"/a/0","value":9}])");
  EXPECT_THROW(ApplyPatchInPlace(document, *failing), EJsonPatchError);
  EXPECT_EQ(document.get(), original);
  EXPECT_EQ(document->ToUtf8JSON(), R"({"a":[1,2,3],"b":{"c":1}})");
  // Removing /a/0 leaves [2,3]; moving /b to /e adds e after a, as the expected text shows.
  const auto working =
      Doc(R"([{"op":"remove","path":"/a/0"},{"op":"move","from":"/b","path":"/e"}])");
  ApplyPatchInPlace(document, *working);
  EXPECT_EQ(document->ToUtf8JSON(), R"({"a":[2,3],"e":{"c":1}})");
}

}  // namespace
}  // namespace quillmere::diff
