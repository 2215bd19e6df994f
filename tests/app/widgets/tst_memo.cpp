#include "app/widgets/memo.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollBar>
#include <QtTest>
#include <cmath>

#include "app/core/large_text.h"
#include "app/core/pane_text.h"
#include "app/widgets/large_text_view.h"

using quillmere::app::TLargeTextView;
using quillmere::app::TMemo;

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
    memo->clear();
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

 private:
  std::unique_ptr<TMemo> memo;
};

QTEST_MAIN(TstMemo)
#include "tst_memo.moc"
