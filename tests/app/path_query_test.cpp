#include "app/core/path_query.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/json.h"

namespace quillmere::app {
namespace {

using json::TJsonBaseObject;
using json::TJsonObject;

std::string Utf8(const QString& text) {
  return text.toStdString();
}

TEST(ConvertPathToQuery, FollowsTheTable) {
  struct Row {
    const char* shown;
    bool wrapped;
    const char* query;
  };
  const Row rows[] = {
      {"$.foo", false, "foo"},
      {"$.array[2].subarray", false, "array[2].subarray"},
      {"$.", false, ""},
      {"$", false, "$"},
      {"foo.bar", false, "foo.bar"},
      {"$[1].a", true, "myJsonArray[1].a"},
      {"$", true, "myJsonArray"},
      {"$.", true, "myJsonArray"},
      {"a$.b", false, "ab"},
      {"$.A$.b", false, "Ab"},
      {"$[2][0]", true, "myJsonArray[2][0]"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Utf8(ConvertPathToQuery(QString::fromUtf8(row.shown), row.wrapped)), row.query)
        << row.shown;
  }
}

TEST(TrimTypedPath, StripsControlsAndSpacesAtBothEndsOnly) {
  EXPECT_EQ(TrimTypedPath(QStringLiteral(" \t$.a b\r\n")), QStringLiteral("$.a b"));
  EXPECT_EQ(TrimTypedPath(QStringLiteral("   ")), QString());
}

std::unique_ptr<TJsonObject> ParseObject(const char16_t* text) {
  std::unique_ptr<TJsonBaseObject> parsed = TJsonBaseObject::Parse(std::u16string_view(text));
  return std::unique_ptr<TJsonObject>(static_cast<TJsonObject*>(parsed.release()));
}

// The input pane's initial document.
const char16_t* const kInitial =
    u"{\"foo\": \"bar\", \"bar\": {\"key\": \"value\"}, \"array\": [10, 20, {\"key1\": "
    u"\"value1\", \"subarray\": [100, 200], \"key2\": \"value2\"}], \"n\": null}";

class QueryTextTest : public ::testing::Test {
 protected:
  std::unique_ptr<TJsonObject> root = ParseObject(kInitial);
  std::string Query(const char* shown, bool wrapped = false) {
    return Utf8(QueryText(root.get(), wrapped, QString::fromUtf8(shown)));
  }
  std::string Error(const char* shown, const TJsonObject* doc) {
    try {
      QueryText(doc, false, QString::fromUtf8(shown));
    } catch (const Exception& e) {
      return e.what();
    }
    return "no error";
  }
};

TEST_F(QueryTextTest, RendersValuesAsTheOutputPaneShowsThem) {
  EXPECT_EQ(Query("$.foo"), "bar");
  EXPECT_EQ(Query("$.bar"), "{\n\t\"key\": \"value\"\n}\n");
  EXPECT_EQ(Query("$.array[1]"), "20");
  EXPECT_EQ(Query("$.array[2].subarray"), "[\n\t100,\n\t200\n]\n");
  EXPECT_EQ(Query("$.array[2].key2"), "value2");
  EXPECT_EQ(Query("$.n"), "null");
  EXPECT_EQ(Query("$.nosuch"), "");
  EXPECT_EQ(Query("$"), "");
}

// A query never changes the document: a path through a missing member shows nothing and
// adds nothing, and arrays nested in arrays are reachable.
TEST_F(QueryTextTest, QueriesNeverChangeTheDocument) {
  const json::TJsonString before = root->ToJSON(true);
  EXPECT_EQ(Query("$.nosuch.x"), "");
  EXPECT_EQ(Error("$.nosuch[0]", root.get()), "JSON path index out of bounds (0) \"nosuch[0]\"");
  EXPECT_EQ(root->ToJSON(true), before);
  EXPECT_EQ(Error("$.array[9]", root.get()), "JSON path index out of bounds (3) \"array[9]\"");
  EXPECT_EQ(Error("$.foo.x", root.get()), "Cannot cast String into Object");
  EXPECT_EQ(root->ToJSON(true), before);
}

TEST_F(QueryTextTest, WrappedArraysAndNestedIndexes) {
  std::unique_ptr<TJsonBaseObject> parsed = TJsonBaseObject::Parse(u"[1, {\"a\": null}, [2, [3]]]");
  auto wrapper = std::make_unique<TJsonObject>();
  wrapper->SetArray(u"myJsonArray", std::unique_ptr<json::TJsonArray>(
                                        static_cast<json::TJsonArray*>(parsed.release())));
  EXPECT_EQ(Utf8(QueryText(wrapper.get(), true, QStringLiteral("$[0]"))), "1");
  EXPECT_EQ(Utf8(QueryText(wrapper.get(), true, QStringLiteral("$[1].a"))), "null");
  EXPECT_EQ(Utf8(QueryText(wrapper.get(), true, QStringLiteral("$[2][1][0]"))), "3");
  EXPECT_EQ(Utf8(QueryText(wrapper.get(), true, QStringLiteral("$."))),
            "[\n\t1,\n\t{\n\t\t\"a\": null\n\t},\n\t[\n\t\t2,\n\t\t[\n\t\t\t3\n\t\t]\n\t]\n]\n");
}

// Before any Parse there is no current document.
TEST_F(QueryTextTest, WithoutADocument) {
  EXPECT_EQ(Utf8(QueryText(nullptr, false, QStringLiteral("$."))), "null");
  EXPECT_EQ(Utf8(QueryText(nullptr, false, QStringLiteral("foo"))), "");
  EXPECT_EQ(Error("foo.bar", nullptr), "JSON path contains null value (\"\")");
  EXPECT_EQ(Error(".foo", nullptr), "Invalid JSON path \".\"");
}

}  // namespace
}  // namespace quillmere::app
