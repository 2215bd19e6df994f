#include "app/core/prepared_text.h"

#include <gtest/gtest.h>

#include "app/core/pane_text.h"

namespace quillmere::app {
namespace {

TEST(PreparePaneText, AppliesTheLineRulesAndIndexesLargeTexts) {
  const TPreparedPaneText small = PreparePaneText(QStringLiteral("a\r\nb\rc\0d"));
  EXPECT_EQ(small.Text, NormalizePaneText(QStringLiteral("a\r\nb\rc\0d")));
  EXPECT_FALSE(small.Large);
  EXPECT_EQ(small.Index.LineCount(), 1);  // not built

  QString lines;
  for (qsizetype i = 0; i < kLargeTextLines; ++i) lines += QStringLiteral("x\r\n");
  const TPreparedPaneText large = PreparePaneText(lines);
  EXPECT_TRUE(large.Large);
  EXPECT_EQ(large.Text.size(), 2 * kLargeTextLines);
  EXPECT_EQ(large.Index.LineCount(), kLargeTextLines + 1);
  EXPECT_EQ(large.Index.LineStart(7), 14);
}

TEST(ErrorPosition, FindsTheLineAndColumnClampedToThem) {
  const QString text = QStringLiteral("{\n  \"a\": 1,\n}\n");
  struct TRow {
    qint64 Line, Column;
    qsizetype Position;
  };
  const TRow rows[] = {
      {1, 1, 0},   // the first character
      {2, 3, 4},   // line 2 starts at 2
      {3, 2, 13},  // just past the last character of a line: its end
      {3, 9, 13},  // a column past the end of its line stays on that line
      {4, 1, 14},  // the empty last line
      {9, 1, 14},  // a line past the text: the end of the text
      {2, 0, 2},   // a column before the line: its start
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(ErrorPosition(text, row.Line, row.Column), row.Position)
        << row.Line << ":" << row.Column;
  }
}

}  // namespace
}  // namespace quillmere::app
