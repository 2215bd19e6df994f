#include "app/core/value_summary.h"

#include <gtest/gtest.h>

#include <QStringList>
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

// The value of member "v" in the document `{"v": <value>}`, kept with its document.
struct TParsedValue {
  std::unique_ptr<TJsonBaseObject> Doc;
  const json::TJsonDataValue& Cell() const {
    return *static_cast<TJsonObject*>(Doc.get())->GetItem(0);
  }
};
TParsedValue ValueOf(const std::u16string& value) {
  return {TJsonBaseObject::Parse(u"{\"v\": " + value + u"}")};
}

// A long string shows its start and its end with "…" between them; the tooltip holds the
// whole of it, up to its own limit. Neither cut splits a surrogate pair.
TEST(ValueSummary, CutsLongStringsInTheMiddle) {
  const int head = kSummaryHeadLength;
  const int tail = kSummaryStringLength - kSummaryHeadLength;
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::u16string exact(kSummaryStringLength, u'x');
  EXPECT_EQ(SummaryOf(u"\"" + exact + u"\""), "\"" + std::string(kSummaryStringLength, 'x') + "\"");
  EXPECT_TRUE(ValueToolTip(ValueOf(u"\"" + exact + u"\"").Cell()).isEmpty());

  const std::u16string longer = std::u16string(5000000, u'y') + u"end";
  EXPECT_EQ(SummaryOf(u"\"" + longer + u"\""),
            "\"" + std::string(head, 'y') + ellipsis + std::string(tail - 3, 'y') + "end\"");
  // The tooltip comes in lines; joined, they are the quoted text.
  const QString tip = ValueToolTip(ValueOf(u"\"" + longer + u"\"").Cell());
  for (const QString& line : tip.split(u'\n')) EXPECT_LE(line.size(), kToolTipLineLength);
  EXPECT_EQ(QString(tip).remove(u'\n').toStdString(),
            "\"" + std::string(kToolTipStringLength, 'y') + ellipsis + "\"");

  const std::u16string escaped = std::u16string(kSummaryStringLength, u'q') + u"\\n";
  EXPECT_EQ(ValueToolTip(ValueOf(u"\"" + escaped + u"\"").Cell()).toStdString(),
            "\"" + std::string(kSummaryStringLength, 'q') + "\\n\"");

  // Pairs at both cuts stay out of the summary whole.
  std::u16string pairs(head - 1, u'z');
  pairs += u"\U0001F600";
  pairs += std::u16string(100, u'm');
  pairs += u"\U0001F600";
  pairs += std::u16string(tail - 1, u'w');
  EXPECT_EQ(SummaryOf(u"\"" + pairs + u"\""),
            "\"" + std::string(head - 1, 'z') + ellipsis + std::string(tail - 1, 'w') + "\"");
}

TEST(ValueSummary, KindOfEachValue) {
  struct Row {
    std::u16string value;
    TValueKind kind;
  };
  const Row rows[] = {
      {u"{}", TValueKind::Object},    {u"[1]", TValueKind::Array},
      {u"\"s\"", TValueKind::String}, {u"-12", TValueKind::Number},
      {u"1e300", TValueKind::Number}, {u"18446744073709551615", TValueKind::Number},
      {u"true", TValueKind::Boolean}, {u"null", TValueKind::Null},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ValueKindOf(ValueOf(row.value).Cell()), row.kind)
        << std::string(row.value.begin(), row.value.end());
  }
  TJsonObject root;
  root.AppendCell(json::TJsonString(u"when"))->InitUtcDateTime(TDateTime{45000.5});
  EXPECT_EQ(ValueKindOf(*root.GetItem(0)), TValueKind::DateTime);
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
