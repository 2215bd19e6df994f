#include "app/widgets/memo.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <cmath>

#include "app/core/json_highlight.h"
#include "app/core/large_text.h"
#include "app/core/pane_text.h"
#include "app/widgets/json_highlighter.h"
#include "app/widgets/large_text_view.h"

using quillmere::app::TLargeTextView;
using quillmere::app::TMemo;

namespace {

// The colour drawn at `position` of the editor's first line, or none.
QColor ColourAt(TMemo& memo, int position) {
  const QTextBlock block = memo.Editor()->document()->firstBlock();
  for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
    if (position >= range.start && position < range.start + range.length) {
      return range.format.foreground().color();
    }
  }
  return {};
}

}  // namespace

namespace {

// An indented document of `lines` lines, with every kind of line end and a NUL mixed in.
QString LargeText(int lines) {
  QString text;
  text.reserve(static_cast<qsizetype>(lines) * 24);
  text += u"[\r\n";
  for (int i = 0; i < lines - 2; ++i) {
    text += u"\t{\"id\": ";
    text += QString::number(i);
    text += i % 3 == 0 ? u"},\r" : i % 3 == 1 ? u"},\r\n" : u"},\n";
    if (i == 17) text += QChar(u'\0');
  }
  text += u"\t{}\n]";
  return text;
}

}  // namespace

class TstMemo : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    memo = std::make_unique<TMemo>();
    memo->resize(400, 300);
    memo->show();
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
  }
  void cleanup() { memo.reset(); }

  void largeTextComesBackExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("many lines") << LargeText(quillmere::app::kLargeTextLines + 10);
    QString line(quillmere::app::kLargeTextChars + 5, QChar(u'a'));
    line[1000] = u'\r';
    QTest::newRow("one long line") << line;
  }
  void largeTextComesBackExactly() {
    QFETCH(QString, text);
    memo->SetText(text);
    QVERIFY(memo->IsLarge());
    QVERIFY(memo->Banner()->isVisible());
    QCOMPARE(memo->Banner()->text(), QStringLiteral("Large text: editing is off"));
    QVERIFY(!memo->Editor()->isVisible());
    QVERIFY(memo->LargeView()->isVisible());
    // The editor holds nothing besides: the text is kept once.
    QVERIFY(memo->Editor()->document()->isEmpty());
    QCOMPARE(memo->Text(), quillmere::app::NormalizePaneText(text));
    memo->LargeView()->viewport()->grab();  // paints the visible part only, at once
  }

  void smallTextBringsTheEditorBack() {
    memo->SetText(LargeText(quillmere::app::kLargeTextLines + 10));
    QVERIFY(memo->IsLarge());
    memo->SetText(QStringLiteral("{\"a\": 1}\r\n"));
    QVERIFY(!memo->IsLarge());
    QVERIFY(!memo->Banner()->isVisible());
    QVERIFY(memo->Editor()->isVisible());
    QCOMPARE(memo->Text(), QStringLiteral("{\"a\": 1}\n"));
    memo->Clear();
    QVERIFY(memo->Text().isEmpty());
  }

  void typingIsOffInTheLargeView() {
    const QString text = LargeText(quillmere::app::kLargeTextLines + 10);
    memo->SetText(text);
    memo->setFocus();
    QTest::keyClicks(memo->LargeView(), QStringLiteral("xyz"));
    QTest::keyClick(memo->LargeView(), Qt::Key_Backspace);
    QTest::keyClick(memo->LargeView(), Qt::Key_Delete);
    QCOMPARE(memo->Text(), quillmere::app::NormalizePaneText(text));
  }

  void selectAllAndCopyGiveTheWholeText() {
    const QString text =
        quillmere::app::NormalizePaneText(LargeText(quillmere::app::kLargeTextLines + 10));
    memo->SetText(text);
    TLargeTextView* view = memo->LargeView();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view->SelectionStart(), 0);
    QCOMPARE(view->SelectionEnd(), text.size());
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), text);
  }

  void mouseSelectsFromClickToShiftClick() {
    // Lines wider than the pane, each opened by a TAB.
    QString text;
    for (int i = 0; i < quillmere::app::kLargeTextLines + 10; ++i) {
      text += u'\t' + QString::number(i).leftJustified(200, u'x') + u'\n';
    }
    memo->SetText(text);
    TLargeTextView* view = memo->LargeView();
    // Scrolled down and right: positions come from the visible line and column.
    view->verticalScrollBar()->setValue(1000);
    view->horizontalScrollBar()->setValue(2);
    QCOMPARE(view->TopLine(), 1000);
    QCOMPARE(view->LeftColumn(), 2);
    const QFontMetricsF metrics(view->font());
    const qreal line_height = std::ceil(metrics.lineSpacing());
    const qreal char_width = metrics.horizontalAdvance(u'M');
    // Column 2 of line 1000 is inside its indentation TAB; column 2 + 5 of line 1001 is the
    // fourth character after it.
    const auto at = [&](int row, int column) {
      return QPoint(static_cast<int>(4 + column * char_width),
                    static_cast<int>((row + 0.5) * line_height));
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(1, 5));
    const quillmere::app::TLineIndex& index = view->Index();
    QCOMPARE(view->SelectionStart(), index.LineStart(1000));
    QCOMPARE(view->SelectionEnd(), index.LineStart(1001) + 4);
    view->Copy();
    QCOMPARE(QApplication::clipboard()->text(),
             text.mid(index.LineStart(1000), index.LineLength(1000) + 5));
    // Scrolling to the end paints the last lines.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->TopLine(), view->verticalScrollBar()->maximum());
    QVERIFY(view->TopLine() > 0);
    view->viewport()->grab();
  }

  void coloursJsonUpToTheLimit() {
    using quillmere::app::kHighlightChars;
    auto* highlighter = memo->findChild<quillmere::app::TJsonHighlighter*>();
    QVERIFY(highlighter != nullptr);
    memo->SetText(QStringLiteral("{\"a\": 1, \"b\": true}"));
    QVERIFY(memo->IsHighlighting());
    QCOMPARE(ColourAt(*memo, 1), highlighter->Format(quillmere::app::hkKey).foreground().color());
    QCOMPARE(ColourAt(*memo, 6),
             highlighter->Format(quillmere::app::hkNumber).foreground().color());
    QCOMPARE(ColourAt(*memo, 14),
             highlighter->Format(quillmere::app::hkLiteral).foreground().color());
    // The colours are drawn only: the text reads back unchanged.
    QCOMPARE(memo->Text(), QStringLiteral("{\"a\": 1, \"b\": true}"));

    // Past the limit (still an editable text) colouring is off, and nothing is drawn.
    QString longer = QStringLiteral("[") + QString(kHighlightChars, u'1') + u']';
    memo->SetText(longer);
    QVERIFY(!memo->IsLarge());
    QVERIFY(!memo->IsHighlighting());
    QVERIFY(!ColourAt(*memo, 1).isValid());
    // Deleting below the limit while typing switches it back on.
    memo->Editor()->moveCursor(QTextCursor::End);
    for (int i = 0; i < 3; ++i) QTest::keyClick(memo->Editor(), Qt::Key_Backspace);
    QVERIFY(memo->IsHighlighting());
    QTest::keyClicks(memo->Editor(), QStringLiteral("1234"));
    QVERIFY(!memo->IsHighlighting());
    // A large text shows no colours either.
    memo->SetText(LargeText(quillmere::app::kLargeTextLines + 10));
    QVERIFY(!memo->IsHighlighting());
    memo->SetText(QStringLiteral("[1]"));
    QVERIFY(memo->IsHighlighting());
  }

  void numbersTheLinesInBothViews() {
    QWidget* editor_viewport = memo->Editor()->viewport();
    const int left_without = editor_viewport->geometry().left();
    memo->SetLineNumbers(true);
    auto* gutter = memo->Editor()->findChild<QWidget*>(QStringLiteral("LineNumbers"));
    QVERIFY(gutter != nullptr);
    QVERIFY(gutter->isVisible());
    QVERIFY(gutter->width() > 0);
    // The text starts right of the numbers.
    QCOMPARE(editor_viewport->geometry().left(), left_without + gutter->width());
    memo->SetText(LargeText(quillmere::app::kLargeTextLines + 10));
    // The large view draws them itself: a click at the left of the text still lands on
    // the line's first character, not in the numbers.
    TLargeTextView* view = memo->LargeView();
    const qreal char_width = QFontMetricsF(view->font()).horizontalAdvance(u'M');
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(static_cast<int>(char_width * 8), 2));
    QVERIFY(view->CursorPosition() <= 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(1, 2));
    QCOMPARE(view->CursorPosition(), 0);
    memo->SetLineNumbers(false);
    memo->SetText(QStringLiteral("x"));
    QVERIFY(memo->Editor()->findChild<QWidget*>(QStringLiteral("LineNumbers")) == nullptr);
    QCOMPARE(editor_viewport->geometry().left(), left_without);
  }

  void marksAPositionInEitherView_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("editor") << QStringLiteral("{\n  \"a\": 1,\n}\n");
    QTest::newRow("large view") << LargeText(quillmere::app::kLargeTextLines + 10)
                                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  }
  void marksAPositionInEitherView() {
    QFETCH(QString, text);
    memo->SetText(text);
    const QString stored = memo->Text();
    // The third line's second character.
    const qsizetype third = stored.indexOf(u'\n', stored.indexOf(u'\n') + 1) + 1;
    memo->MarkPosition(third + 1);
    QCOMPARE(memo->MarkedLine(), 2);
    QCOMPARE(memo->CursorPosition(), third + 1);
    // The mark goes with the next text.
    memo->SetText(stored);
    QCOMPARE(memo->MarkedLine(), -1);
    // Past the end: the end of the text.
    memo->MarkPosition(stored.size() + 10);
    QCOMPARE(memo->CursorPosition(), stored.size());
    memo->ClearMark();
    QCOMPARE(memo->MarkedLine(), -1);
  }

  void markScrollsALargeTextToTheLine() {
    memo->SetText(LargeText(quillmere::app::kLargeTextLines + 10));
    TLargeTextView* view = memo->LargeView();
    const qsizetype line = 150'000;
    memo->MarkPosition(view->Index().LineStart(line) + 2);
    QCOMPARE(memo->MarkedLine(), line);
    // The line is in view.
    QVERIFY(view->TopLine() <= line);
    QVERIFY(line < view->TopLine() + view->verticalScrollBar()->pageStep());
  }

 private:
  std::unique_ptr<TMemo> memo;
};

QTEST_MAIN(TstMemo)
#include "tst_memo.moc"
