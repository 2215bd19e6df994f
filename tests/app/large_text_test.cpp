#include "app/core/large_text.h"

#include <gtest/gtest.h>
#include <QStringList>

namespace quillmere::app {
namespace {

QString Q(const char16_t* s) {
  return QString::fromUtf16(s);
}

struct LineRow {
  const char16_t* text;
  std::vector<qsizetype> starts;
  std::vector<qsizetype> lengths;
  qsizetype max_columns;
};

TEST(TLineIndex, FindsEveryLineStart) {
  const LineRow rows[] = {
      {u"", {0}, {0}, 0},
      {u"abc", {0}, {3}, 3},
      {u"\n", {0, 1}, {0, 0}, 0},
      {u"ab\ncde\n", {0, 3, 7}, {2, 3, 0}, 3},
      {u"\n\nx", {0, 1, 2}, {0, 0, 1}, 1},
      // Leading TABs count four columns each, inner ones one.
      {u"{\n\t\"a\":\t1\n}", {0, 2, 10}, {1, 7, 1}, 10},
  };
  for (const auto& row : rows) {
    const QString text = Q(row.text);
    const TLineIndex index(text);
    ASSERT_EQ(index.LineCount(), static_cast<qsizetype>(row.starts.size())) << text.toStdString();
    for (std::size_t i = 0; i < row.starts.size(); ++i) {
      const auto line = static_cast<qsizetype>(i);
      EXPECT_EQ(index.LineStart(line), row.starts[i]);
      EXPECT_EQ(index.LineLength(line), row.lengths[i]);
      // Every position of the line, its LF included, maps back to the line.
      for (qsizetype p = row.starts[i]; p <= row.starts[i] + row.lengths[i]; ++p) {
        EXPECT_EQ(index.LineAt(p), line) << text.toStdString() << " at " << p;
      }
    }
    EXPECT_EQ(index.MaxColumns(), row.max_columns) << text.toStdString();
  }
}

TEST(TLineIndex, JoiningTheLinesGivesTheTextBack) {
  QString text;
  for (int i = 0; i < 5000; ++i) text += QString(i % 7, QChar(u'x')) + u'\n';
  const TLineIndex index(text);
  ASSERT_EQ(index.LineCount(), 5001);
  QStringList lines;
  for (qsizetype line = 0; line < index.LineCount(); ++line) {
    lines << text.mid(index.LineStart(line), index.LineLength(line));
  }
  EXPECT_EQ(lines.join(u'\n'), text);
}

// An index built piece by piece, as a file is decoded, equals the one built at once,
// wherever the pieces end: inside indentation, at a line feed, inside a sixteen-unit step.
TEST(TLineIndex, BuiltInPiecesEqualsBuiltAtOnce) {
  const QString texts[] = {
      Q(u""),
      Q(u"\n\n\n"),
      Q(u"{\n\t\"a\":\t1,\n\t\t\t\t\t\t\"b\": [\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t2\n\t]\n}"),
      QString(40, QChar(u'\t')) + Q(u"x\n") + QString(37, QChar(u'y')) + Q(u"\n\n\t"),
  };
  for (const QString& text : texts) {
    const TLineIndex whole(text);
    for (qsizetype piece = 1; piece <= text.size() + 1; ++piece) {
      TLineIndex index;
      for (qsizetype end = piece; end < text.size(); end += piece) index.Extend(text.first(end));
      index.Finish(text);
      ASSERT_EQ(index.LineCount(), whole.LineCount()) << piece;
      for (qsizetype line = 0; line < whole.LineCount(); ++line) {
        EXPECT_EQ(index.LineStart(line), whole.LineStart(line)) << piece;
      }
      EXPECT_EQ(index.MaxColumns(), whole.MaxColumns()) << text.toStdString() << " " << piece;
    }
  }
}

// Line 0: two indentation TABs, then "a", an inner TAB and "b".
const char16_t* const kTabbed = u"\t\ta\tb\nxyz";

TEST(Columns, MapPositionsAndColumnsThroughTheIndentation) {
  const QString text = Q(kTabbed);
  const TLineIndex index(text);
  struct Row {
    qsizetype position;
    qsizetype column;
  };
  // Position -> column, and back.
  const Row rows[] = {{0, 0}, {1, 4}, {2, 8}, {3, 9}, {4, 10}, {5, 11}};
  for (const auto& row : rows) {
    EXPECT_EQ(ColumnOfPosition(text, index, 0, row.position), row.column) << row.position;
    EXPECT_EQ(PositionOfColumn(text, index, 0, row.column), row.position) << row.column;
  }
  // Columns inside a TAB give the TAB; columns past the end give the end of the line.
  EXPECT_EQ(PositionOfColumn(text, index, 0, 3), 0);
  EXPECT_EQ(PositionOfColumn(text, index, 0, 6), 1);
  EXPECT_EQ(PositionOfColumn(text, index, 0, 99), 5);
  EXPECT_EQ(PositionOfColumn(text, index, 1, 2), 8);
  EXPECT_EQ(PositionOfColumn(text, index, 1, -1), 6);
  EXPECT_EQ(ColumnOfPosition(text, index, 1, 9), 3);
}

TEST(VisibleSlice, CutsTheVisibleColumnsOnly) {
  const QString text = Q(kTabbed);
  const TLineIndex index(text);
  struct Row {
    qsizetype line;
    qsizetype first;
    qsizetype count;
    const char16_t* slice;
  };
  const Row rows[] = {
      {0, 0, 100, u"        a b"},
      {0, 0, 3, u"   "},
      {0, 6, 4, u"  a "},
      {0, 8, 2, u"a "},
      {0, 10, 5, u"b"},
      {0, 11, 5, u""},
      {0, 50, 5, u""},
      {1, 1, 1, u"y"},
      {1, 0, 0, u""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(VisibleSlice(text, index, row.line, row.first, row.count), Q(row.slice))
        << row.line << " " << row.first << " " << row.count;
  }
}

TEST(VisibleSlice, ReadsOnlyTheSliceOfAVeryLongLine) {
  // A minified document on one line: the slice far to the right is cut straight out.
  QString text(8 * 1024 * 1024, QChar(u'a'));
  text[6'000'000] = u'Z';
  const TLineIndex index(text);
  EXPECT_EQ(index.LineCount(), 1);
  EXPECT_EQ(index.MaxColumns(), text.size());
  EXPECT_EQ(VisibleSlice(text, index, 0, 5'999'999, 3), Q(u"aZa"));
  EXPECT_EQ(PositionOfColumn(text, index, 0, 6'000'000), 6'000'000);
}

TEST(IsLargePaneText, SwitchesAboveEitherLimit) {
  EXPECT_FALSE(IsLargePaneText(QString()));
  EXPECT_FALSE(IsLargePaneText(QString(kLargeTextChars, QChar(u'a'))));
  EXPECT_TRUE(IsLargePaneText(QString(kLargeTextChars + 1, QChar(u'a'))));
  EXPECT_FALSE(IsLargePaneText(QString(kLargeTextLines - 1, QChar(u'\n'))));
  EXPECT_TRUE(IsLargePaneText(QString(kLargeTextLines, QChar(u'\n'))));
}

}  // namespace
}  // namespace quillmere::app
