#include "app/core/value_summary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/json.h"

namespace quillmere::app {
namespace {

using json::TJsonBaseObject;
using json::TJsonObject;

// The summary of the value of member "v" in the document `{"v": <value>}`.
std::string SummaryOf(const std::u16string& value) {
  const std::unique_ptr<TJsonBaseObject> doc = TJsonBaseObject::Parse(u"{\"v\": " + value + u"}");
  return ValueSummary(*static_cast<TJsonObject*>(doc.get())->GetItem(0)).toStdString();
}

TEST(ValueSummary, ShowsEachKindInShort) {
  struct Row {
    std::u16string value;
    const char* summary;
  };
  const Row rows[] = {
      {u"{}", "{0}"},
      {u"{\"a\": 1, \"b\": [], \"c\": null}", "{3}"},
      {u"[]", "[0]"},
      {u"[1, [2, 3], {}]", "[3]"},
      {u"null", "null"},
      {u"true", "true"},
      {u"false", "false"},
      {u"-12", "-12"},
      {u"9223372036854775807", "9223372036854775807"},
      {u"1.5", "1.5"},
      {u"\"\"", "\"\""},
      {u"\"bar\"", "\"bar\""},
      // Escaped so that the column stays one line and quotes stay visible.
      {u"\"a\\nb\\t\\\"c\\\"\"", "\"a\\nb\\t\\\"c\\\"\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SummaryOf(row.value), row.summary) << std::string(row.value.begin(), row.value.end());
  }
}

TEST(ValueSummary, CutsLongStringsWithAnEllipsis) {
  const std::u16string exact(kSummaryStringLength, u'x');
  EXPECT_EQ(SummaryOf(u"\"" + exact + u"\""), "\"" + std::string(kSummaryStringLength, 'x') + "\"");

  const std::u16string longer(5000000, u'y');
  EXPECT_EQ(SummaryOf(u"\"" + longer + u"\""),
            "\"" + std::string(kSummaryStringLength, 'y') + "\xE2\x80\xA6\"");

  // A cut that would fall between the two halves of a surrogate pair keeps the pair out.
  std::u16string pair_at_cut(kSummaryStringLength - 1, u'z');
  pair_at_cut += u"\U0001F600tail";
  const std::string summary = SummaryOf(u"\"" + pair_at_cut + u"\"");
  EXPECT_EQ(summary, "\"" + std::string(kSummaryStringLength - 1, 'z') + "\xE2\x80\xA6\"");
}

// The view asks for the column on every paint, so a value without a text form must not
// raise there.
TEST(ValueSummary, DateTimesOutOfRangeShowNothing) {
  TJsonObject root;
  root.AppendCell(json::TJsonString(u"ok"))->InitUtcDateTime(TDateTime{45000.5});
  root.AppendCell(json::TJsonString(u"far"))->InitUtcDateTime(TDateTime{1e12});
  EXPECT_FALSE(ValueSummary(*root.GetItem(0)).isEmpty());
  EXPECT_TRUE(ValueSummary(*root.GetItem(1)).isEmpty());
}

TEST(ValueSummary, ContainerItself) {
  const std::unique_ptr<TJsonBaseObject> doc = TJsonBaseObject::Parse(u"[1, 2]");
  EXPECT_EQ(ContainerSummary(doc.get()).toStdString(), "[2]");
  EXPECT_TRUE(ContainerSummary(nullptr).isEmpty());
}

}  // namespace
}  // namespace quillmere::app
