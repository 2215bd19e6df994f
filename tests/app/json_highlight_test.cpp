#include "app/core/json_highlight.h"

#include <gtest/gtest.h>

#include <QString>

namespace quillmere::app {
namespace {

// Each row: a line and its spans written as kind letters under the characters
// (k key, s string, n number, l literal, p punctuation, blank uncoloured).
struct TRow {
  const char16_t* Line;
  const char* Kinds;
};

std::string KindsOf(QStringView line) {
  std::string kinds(static_cast<std::size_t>(line.size()), ' ');
  const char letters[] = {'k', 's', 'n', 'l', 'p'};
  qsizetype end = 0;
  for (const THighlightSpan& span : HighlightLine(line)) {
    EXPECT_GE(span.Start, end) << "spans overlap or are out of order";
    end = span.Start + span.Length;
    EXPECT_LE(end, line.size());
    for (qsizetype i = span.Start; i < end; ++i)
      kinds[static_cast<std::size_t>(i)] = letters[span.Kind];
  }
  return kinds;
}

class HighlightLineTest : public testing::TestWithParam<TRow> {};

TEST_P(HighlightLineTest, ColoursEachClass) {
  const TRow& row = GetParam();
  EXPECT_EQ(KindsOf(QStringView(row.Line)), row.Kinds)
      << QString::fromUtf16(row.Line).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HighlightLineTest,
    testing::Values(TRow{u"{\"a\": 1, \"b\": \"x\"}", "pkkkp np kkkp sssp"},
                    TRow{u"\t\"key\"  :  [true, false, null]", " kkkkk  p  pllllp lllllp llllp"},
                    // Escaped quotation marks and backslashes stay inside the string.
                    TRow{u"\"a\\\"b\\\\\" : \"c\"", "kkkkkkkk p sss"},
                    // A string followed by a colon only on a later line is a value here.
                    TRow{u"\"s\"", "sss"},
                    // An unterminated string runs to the end of the line.
                    TRow{u"[\"abc", "pssss"}, TRow{u"-1.5e+10, 0", "nnnnnnnnp n"},
                    // Other words are not literals; a literal must be a whole word.
                    TRow{u"nullx truth NaN True", "                    "}, TRow{u"", ""},
                    // Non-ASCII text inside strings and keys.
                    TRow{u"{\"\u00E9\": \"\u65E5\U0001F600\"}", "pkkkp sssssp"}));

}  // namespace
}  // namespace quillmere::app
