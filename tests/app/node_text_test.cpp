#include "app/core/node_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/json.h"

namespace quillmere::app {
namespace {

using json::TJsonBaseObject;
using json::TJsonObject;
using TStep = TJsonTreeModel::TPathStep;

TStep Member(const char* name) {
  return {true, QString::fromUtf8(name), 0};
}
TStep Element(int index) {
  return {false, QString(), index};
}

TEST(NodeText, PathForms) {
  struct Row {
    TPathSteps steps;
    const char* pointer;
    const char* bracket;
    const char* name;
  };
  const Row rows[] = {
      {{}, "", "$", "$"},
      {{Member("foo")}, "/foo", "$[\"foo\"]", "foo"},
      {{Member("array"), Element(2), Member("subarray"), Element(1)},
       "/array/2/subarray/1",
       "$[\"array\"][2][\"subarray\"][1]",
       "1"},
      // Names with dots and brackets stay one step in both forms.
      {{Member("a.b"), Element(0)}, "/a.b/0", "$[\"a.b\"][0]", "0"},
      {{Member("x[0]")}, "/x[0]", "$[\"x[0]\"]", "x[0]"},
      // RFC 6901: "~" is "~0" and "/" is "~1", "~1" in a name must not become "/".
      {{Member("a/b"), Member("m~n"), Member("~1")},
       "/a~1b/m~0n/~01",
       "$[\"a/b\"][\"m~n\"][\"~1\"]",
       "~1"},
      // Quotes, backslashes and control characters are escaped as in JSON strings.
      {{Member("say \"hi\"\\\n")},
       "/say \"hi\"\\\n",
       "$[\"say \\\"hi\\\"\\\\\\n\"]",
       "say \"hi\"\\\n"},
      {{Member("")}, "/", "$[\"\"]", ""},
      {{Element(0), Element(10)}, "/0/10", "$[0][10]", "10"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(JsonPointer(row.steps).toStdString(), row.pointer) << row.pointer;
    EXPECT_EQ(BracketPath(row.steps).toStdString(), row.bracket) << row.bracket;
    EXPECT_EQ(NodeName(row.steps).toStdString(), row.name) << row.name;
  }
}

// The text of the value of member "v" of `{"v": <value>}` in each of the three forms.
TEST(NodeText, ValueForms) {
  struct Row {
    std::u16string value;
    const char* indented;
    const char* compact;
    const char* raw;
  };
  const Row rows[] = {
      {u"\"a\\\"b\\nc\"", "\"a\\\"b\\nc\"", "\"a\\\"b\\nc\"", "a\"b\nc"},
      {u"\"\"", "\"\"", "\"\"", ""},
      {u"10", "10", "10", "10"},
      {u"-1.25", "-1.25", "-1.25", "-1.25"},
      {u"true", "true", "true", "true"},
      {u"null", "null", "null", "null"},
      // Raw is the output pane's text, which ends a container with a line feed.
      {u"[]", "[]", "[]", "[]\n"},
      {u"{\"k\": [1, 2], \"e\": {}}", "{\n\t\"k\": [\n\t\t1,\n\t\t2\n\t],\n\t\"e\": {}\n}\n",
       "{\"k\":[1,2],\"e\":{}}", "{\n\t\"k\": [\n\t\t1,\n\t\t2\n\t],\n\t\"e\": {}\n}\n"},
  };
  for (const Row& row : rows) {
    const std::unique_ptr<TJsonBaseObject> doc =
        TJsonBaseObject::Parse(u"{\"v\": " + row.value + u"}");
    const json::TJsonDataValue& cell = *static_cast<TJsonObject*>(doc.get())->GetItem(0);
    EXPECT_EQ(ValueText(cell, TValueText::Indented).toStdString(), row.indented) << row.indented;
    EXPECT_EQ(ValueText(cell, TValueText::Compact).toStdString(), row.compact) << row.compact;
    EXPECT_EQ(ValueText(cell, TValueText::Raw).toStdString(), row.raw) << row.raw;
  }
}

TEST(NodeText, ValueOfTheRootContainer) {
  const std::unique_ptr<TJsonBaseObject> doc = TJsonBaseObject::Parse(u"[1, {\"a\": \"b\"}]");
  EXPECT_EQ(ValueText(doc.get(), TValueText::Compact).toStdString(), "[1,{\"a\":\"b\"}]");
  EXPECT_EQ(ValueText(doc.get(), TValueText::Indented).toStdString(),
            "[\n\t1,\n\t{\n\t\t\"a\": \"b\"\n\t}\n]\n");
  EXPECT_TRUE(ValueText(static_cast<const TJsonBaseObject*>(nullptr), TValueText::Raw).isEmpty());
}

}  // namespace
}  // namespace quillmere::app
