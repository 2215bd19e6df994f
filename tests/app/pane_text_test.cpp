#include "app/core/pane_text.h"

#include <gtest/gtest.h>

namespace quillmere::app {
namespace {

struct PaneRow {
  const char16_t* written;
  const char16_t* read;
};

TEST(NormalizePaneText, SplitsLinesAndDropsNul) {
  const PaneRow rows[] = {
      {u"a\r\nb", u"a\nb"},
      {u"a\rb", u"a\nb"},
      {u"a\r\rb", u"a\n\nb"},
      {u"a\n\rb", u"a\n\nb"},
      {u"a\nb\n", u"a\nb\n"},
      {u"\r\n", u"\n"},
      {u"", u""},
      // The editor takes a paragraph separator for the end of a line.
      {u"a\u2029b\u2028c", u"a\nb\u2028c"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(NormalizePaneText(QString::fromUtf16(row.written)), QString::fromUtf16(row.read))
        << QString::fromUtf16(row.written).toStdString();
  }
  EXPECT_EQ(NormalizePaneText(QString(QChar(u'a')) + QChar(u'\0') + QChar(u'b')), u"ab");
}

// Each character the rules change is found wherever it stands in the blocks of the scan.
TEST(NeedsNormalizing, FindsEachCharacterAnywhere) {
  for (const char16_t c : {u'\r', u'\0', u'\u2029'}) {
    for (qsizetype at = 0; at < 40; ++at) {
      QString text(40, QChar(u'a'));
      EXPECT_FALSE(NeedsNormalizing(text));
      text[at] = QChar(c);
      EXPECT_TRUE(NeedsNormalizing(text)) << static_cast<int>(c) << " at " << at;
    }
  }
}

// Text that needs no change is shared, not copied: a large pane text is held once.
TEST(NormalizePaneText, SharesTextThatNeedsNoChange) {
  const QString text = QStringLiteral("{\n\t\"a\": 1\n}\n").repeated(4);
  const QString normalized = NormalizePaneText(text);
  EXPECT_EQ(normalized, text);
  EXPECT_EQ(normalized.constData(), text.constData());
}

}  // namespace
}  // namespace quillmere::app
