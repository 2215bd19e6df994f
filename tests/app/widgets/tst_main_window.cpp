#include "app/widgets/main_window.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeView>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/json_highlight.h"
#include "app/core/json_tree_model.h"
#include "app/core/large_text.h"
#include "app/core/tree_dump.h"
#include "app/core/tree_finder.h"
#include "app/core/viewer_document.h"
#include "app/widgets/about_window.h"
#include "app/widgets/application.h"
#include "app/widgets/background_task.h"
#include "app/widgets/find_bar.h"
#include "app/widgets/large_text_view.h"
#include "app/widgets/memo.h"
#include "app/widgets/viewer_actions.h"
#include "support/initial_text.h"
#include "support/widget_test_environment.h"
#include "support/window_controls.h"

using quillmere::app::TApplication;
using quillmere::app::TForm1;
using quillmere::testing::kInitialText;
using quillmere::testing::kInitialTree;
using quillmere::testing::Ui;

class TstMainWindow : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QSettings().clear();
    errors.clear();
    TApplication::Instance()->SetErrorReporter([this](const QString& m) { errors << m; });
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() { form.reset(); }

  void startsWithTheDesignedWindow() {
    QCOMPARE(form->windowHandle()->title(), QStringLiteral("Quillmere"));
    QCOMPARE(form->centralWidget()->size(), QSize(841, 635));
    QCOMPARE(Ui(*form).Memo1->Text(), QString::fromUtf8(kInitialText));
    QVERIFY(Ui(*form).Memo2->Text().isEmpty());
    QVERIFY(Ui(*form).EditPath->text().isEmpty());
    QCOMPARE(Ui(*form).Label1->text(), QStringLiteral("JsonPath:"));
    const QStringList buttons = {"Import", "Format", "Minify",  "Clear",
                                 "Parse",  "Expand", "Collapse"};
    for (auto* b : {Ui(*form).Button5, Ui(*form).Button_format, Ui(*form).Button_minify,
                    Ui(*form).Button6, Ui(*form).Button2, Ui(*form).Button3, Ui(*form).Button4}) {
      QVERIFY2(buttons.contains(b->text()), qPrintable(b->text()));
    }
    QCOMPARE(Ui(*form).Button5->geometry(), QRect(8, 8, 57, 22));
    QCOMPARE(Ui(*form).Button2->geometry(), QRect(289, 8, 64, 22));
    // Expand and Collapse keep their distance to the right edge.
    QCOMPARE(Ui(*form).Button4->geometry().right(), 841 - 9 - 1);
    // The menu: Menu > About Quillmere; the hidden items stay hidden.
    QCOMPARE(Ui(*form).Menu->title(), QStringLiteral("Menu"));
    QCOMPARE(Ui(*form).About->text(), QStringLiteral("About Quillmere"));
    QVERIFY(!Ui(*form).Preferences->isVisible());
    QVERIFY(!Ui(*form).MenuItem5->menuAction()->isVisible());
    QVERIFY(form->Form2() != nullptr);
    QVERIFY(!form->Form2()->isVisible());
  }

  void resizeRuleKeepsTheProportions() {
    form->resize(1000, 700);
    QTRY_COMPARE(Ui(*form).Panel_main->width(), 1000);
    QCOMPARE(Ui(*form).Panel_left->width(), 500);
    const int right_height = Ui(*form).Panel_right->height();
    QCOMPARE(Ui(*form).Panel_right_top->height(), right_height / 3 * 2);
    QCOMPARE(Ui(*form).Splitter1->handleWidth(), 5);
  }

  void importReadsTheFileWithoutItsByteOrderMark() {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.json"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF{\"a\":\r\n1}\r\n");
    file.close();
    Ui(*form).Memo2->SetText(QStringLiteral("kept"));
    Ui(*form).EditPath->setText(QStringLiteral("$.a"));
    form->SetFileChooser([&] { return name; });
    QTest::mouseClick(Ui(*form).Button5, Qt::LeftButton);
    QCOMPARE(Ui(*form).Memo1->Text(), QStringLiteral("{\"a\":\n1}\n"));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("kept"));
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$.a"));
    QVERIFY(errors.isEmpty());
  }

  void importCancelledChangesNothing() {
    form->SetFileChooser([] { return QString(); });
    QTest::mouseClick(Ui(*form).Button5, Qt::LeftButton);
    QCOMPARE(Ui(*form).Memo1->Text(), QString::fromUtf8(kInitialText));
    QVERIFY(errors.isEmpty());
  }

  void failedImportIsReportedAndTheWindowStaysUsable() {
    form->SetFileChooser([] { return QStringLiteral("/nonexistent/x.json"); });
    QTest::mouseClick(Ui(*form).Button5, Qt::LeftButton);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QStringLiteral("Cannot open file \"/nonexistent/x.json\"")),
             qPrintable(errors.first()));
    QCOMPARE(Ui(*form).Memo1->Text(), QString::fromUtf8(kInitialText));
    QTest::mouseClick(Ui(*form).Button6, Qt::LeftButton);
    QVERIFY(Ui(*form).Memo1->Text().isEmpty());
  }

  void clearEmptiesPanesAndPathBox() {
    Ui(*form).Memo2->SetText(QStringLiteral("out"));
    Ui(*form).EditPath->setText(QStringLiteral("$.foo"));
    QTest::mouseClick(Ui(*form).Button6, Qt::LeftButton);
    QVERIFY(Ui(*form).Memo1->Text().isEmpty());
    QVERIFY(Ui(*form).Memo2->Text().isEmpty());
    QVERIFY(Ui(*form).EditPath->text().isEmpty());
  }

  // The status bar says when the tree shows an earlier text than the input pane holds:
  // from the first change after a Parse until the next Parse, and not while the tree is empty.
  void changedNoticeFollowsTheTree() {
    QLabel* notice = Ui(*form).ChangedNotice;
    QVERIFY(notice->isHidden());
    QTest::keyClick(Ui(*form).Memo1->Editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Ui(*form).Memo1->Editor(), QStringLiteral(" "));
    QVERIFY(notice->isHidden());  // nothing parsed yet

    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(notice->isHidden());
    QTest::keyClick(Ui(*form).Memo1->Editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Ui(*form).Memo1->Editor(), QStringLiteral(" "));
    QVERIFY(notice->isVisible());
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(notice->isHidden());
    // Colouring again (a highlighter pass) is no change of the text.
    Ui(*form).Memo1->SetColouring(false);
    Ui(*form).Memo1->SetColouring(true);
    QCoreApplication::processEvents();
    QVERIFY(notice->isHidden());

    // A failed Parse: the tree shows that outcome of the pane's text.
    QTest::mouseClick(Ui(*form).Button_minify, Qt::LeftButton);
    QVERIFY(notice->isVisible());
    Ui(*form).Memo1->SetText(QStringLiteral("{"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QCOMPARE(errors.size(), 1);
    QVERIFY(notice->isHidden());
    Ui(*form).Memo1->SetText(QStringLiteral("[]"));
    QVERIFY(notice->isVisible());
    QTest::mouseClick(Ui(*form).Button6, Qt::LeftButton);
    QVERIFY(notice->isHidden());
  }

  // Tab moves the focus through the window and never types into a pane: the input pane
  // selects its whole text when Tab brings the focus in, and a tab character would replace it.
  void tabMovesTheFocusAndLeavesThePanesAlone() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QPlainTextEdit* input = Ui(*form).Memo1->Editor();
    QPlainTextEdit* output = Ui(*form).Memo2->Editor();
    Ui(*form).Memo2->SetText(QStringLiteral("out"));
    // The order: input pane, the buttons, the tree, the path box, the output pane.
    Ui(*form).Button5->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(Ui(*form).Button5, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), input);
    QCOMPARE(input->textCursor().selectedText().size(), input->document()->characterCount() - 1);
    QTest::keyClick(input, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Ui(*form).Button5);
    QTest::keyClick(Ui(*form).Button5, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), input);
    Ui(*form).Button4->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(Ui(*form).Button4, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Ui(*form).TreeViewJson);
    QTest::keyClick(Ui(*form).TreeViewJson, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), Ui(*form).Button4);
    QCOMPARE(Ui(*form).Memo1->Text(), QString::fromUtf8(kInitialText));

    output->setFocus(Qt::TabFocusReason);
    QTest::keyClick(output, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != output);
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("out"));
  }

  // Format, Minify and Clear are one step each of the input pane's undo, which Ctrl+Z
  // reaches from anywhere in the window; Redo goes forward again.
  void formatMinifyAndClearAreUndoneOneStepEach() {
    const QString initial = Ui(*form).Memo1->Text();
    QTest::mouseClick(Ui(*form).Button_minify, Qt::LeftButton);
    const QString minified = Ui(*form).Memo1->Text();
    QTest::mouseClick(Ui(*form).Button_format, Qt::LeftButton);
    const QString formatted = Ui(*form).Memo1->Text();
    QTest::mouseClick(Ui(*form).Button6, Qt::LeftButton);
    QVERIFY(Ui(*form).Memo1->Text().isEmpty());
    QVERIFY(minified != initial && formatted != minified && formatted != initial);

    Ui(*form).Button6->setFocus();
    QTest::keySequence(form.get(), QKeySequence::Undo);
    QCOMPARE(Ui(*form).Memo1->Text(), formatted);
    QTest::keySequence(form.get(), QKeySequence::Undo);
    QCOMPARE(Ui(*form).Memo1->Text(), minified);
    QTest::keySequence(form.get(), QKeySequence::Redo);
    QCOMPARE(Ui(*form).Memo1->Text(), formatted);
    // In the pane itself, its own undo.
    QPlainTextEdit* editor = Ui(*form).Memo1->Editor();
    editor->setFocus();
    QTest::keySequence(editor, QKeySequence::Undo);
    QTest::keySequence(editor, QKeySequence::Undo);
    QCOMPARE(Ui(*form).Memo1->Text(), initial);
    QVERIFY(!editor->document()->isUndoAvailable());
    QVERIFY(!form->isWindowModified());
    QVERIFY(errors.isEmpty());
  }

  // A notice says when a pane's JSON text is too long to colour.
  void noticeWhileColouringIsOffForSize() {
    auto* notice = form->findChild<QLabel*>(QStringLiteral("ColouringNotice"));
    QVERIFY(notice != nullptr);
    QVERIFY(notice->isHidden());
    // One line of 1 Mi characters; its indented form has 512 Ki lines.
    Ui(*form).Memo1->SetText(QStringLiteral("[1") +
                             QStringLiteral(",1").repeated(quillmere::app::kHighlightChars / 2) +
                             u']');
    QVERIFY(!Ui(*form).Memo1->IsHighlighting());
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("Syntax colouring is off in the input pane: texts "
                                            "longer than 1,048,576 characters are not coloured."));
    // The output pane's text of the whole document is as long.
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    Ui(*form).EditPath->setText(QStringLiteral("$."));
    Ui(*form).SearchEditButton1->trigger();
    QVERIFY(notice->text().contains(QStringLiteral("input and output panes")));
    Ui(*form).Memo1->SetText(QStringLiteral("[1]"));
    QVERIFY(notice->text().contains(QStringLiteral("in the output pane:")));
    QTest::mouseClick(Ui(*form).Button6, Qt::LeftButton);
    QVERIFY(notice->isHidden());
    QVERIFY(errors.isEmpty());
  }

  void paneKeepsTextExactly() {
    const QString text = QString::fromUtf16(u"a\u00A0b\u2028c\n\n");
    Ui(*form).Memo1->SetText(text);
    QCOMPARE(Ui(*form).Memo1->Text(), text);
  }

  // A document above the large-text limits: the panes switch to their large view, Parse
  // reads it from there, and the window carries on as usual afterwards.
  void parseWorksFromALargePane() {
    const int count = quillmere::app::kLargeTextLines;
    QString text = QStringLiteral("[\n");
    for (int i = 0; i < count; ++i) {
      text += QStringLiteral("\t{\"id\": %1, \"name\": \"n%1\"}").arg(i);
      text += i + 1 < count ? u",\n" : u"\n";
    }
    text += u']';
    Ui(*form).Memo1->SetText(text);
    QVERIFY(Ui(*form).Memo1->IsLarge());
    QCOMPARE(Ui(*form).Memo1->Text(), text);

    // A text of this size is parsed off the user-interface thread.
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QTRY_VERIFY(!form->BackgroundTask()->IsRunning());
    QVERIFY(errors.isEmpty());
    QVERIFY(form->Document().WrappedArray());
    quillmere::app::TJsonTreeModel* model = form->TreeModel();
    const QModelIndex root = model->index(0, 0);
    QCOMPARE(model->rowCount(root), count);
    Ui(*form).TreeViewJson->expand(root);
    const QModelIndex first = model->index(0, 0, root);
    QTest::mouseClick(Ui(*form).TreeViewJson->viewport(), Qt::LeftButton, {},
                      Ui(*form).TreeViewJson->visualRect(first).center());
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$[0]"));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("{\n\t\"id\": 0,\n\t\"name\": \"n0\"\n}\n"));

    // The whole document in the output pane is large too.
    Ui(*form).EditPath->setText(QStringLiteral("$."));
    Ui(*form).SearchEditButton1->trigger();
    QTRY_VERIFY(!form->BackgroundTask()->IsRunning());
    QVERIFY(Ui(*form).Memo2->IsLarge());
    QVERIFY(Ui(*form).Memo2->Text().startsWith(QStringLiteral("[\n\t{\n\t\t\"id\": 0,\n")));

    // Clear brings back editable panes; typing and parsing work again.
    QTest::mouseClick(Ui(*form).Button6, Qt::LeftButton);
    QVERIFY(!Ui(*form).Memo1->IsLarge());
    QVERIFY(!Ui(*form).Memo2->IsLarge());
    Ui(*form).Memo1->setFocus();
    QTest::keyClicks(Ui(*form).Memo1->Editor(), QStringLiteral("{\"a\": 1}"));
    QCOMPARE(Ui(*form).Memo1->Text(), QStringLiteral("{\"a\": 1}"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(errors.isEmpty());
    QCOMPARE(model->rowCount(model->index(0, 0)), 1);
  }

  void aboutShowsTheOneAboutWindow() {
    quillmere::app::TForm2* about = form->Form2();
    Ui(*form).About->trigger();
    QVERIFY(about->isVisible());
    about->close();
    QVERIFY(!about->isVisible());
    Ui(*form).About->trigger();
    QCOMPARE(form->Form2(), about);
    QVERIFY(about->isVisible());
    QCOMPARE(form->findChildren<quillmere::app::TForm2*>().size(), 1);
  }

  void parseShowsTheDocumentAsATree() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(errors.isEmpty());
    QCOMPARE(quillmere::app::DumpTree(*form->TreeModel()), QString::fromUtf8(kInitialTree));
    QVERIFY(form->Document().JsonRoot() != nullptr);
    QVERIFY(!form->Document().WrappedArray());
    // Only the root is visible until the user expands.
    const QModelIndex root = form->TreeModel()->index(0, 0);
    QVERIFY(!Ui(*form).TreeViewJson->isExpanded(root));
    QTest::mouseClick(Ui(*form).Button3, Qt::LeftButton);
    QVERIFY(Ui(*form).TreeViewJson->isExpanded(root));
    QTest::mouseClick(Ui(*form).Button4, Qt::LeftButton);
    QVERIFY(!Ui(*form).TreeViewJson->isExpanded(root));
  }

  // Collapse All forgets every expansion at once (a reset of the model) and keeps the
  // current item current, without showing it anew; Expand All works again afterwards.
  void collapseAllKeepsTheCurrentItem() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QTest::mouseClick(Ui(*form).Button3, Qt::LeftButton);
    quillmere::app::TJsonTreeModel* model = form->TreeModel();
    QTreeView* tree = Ui(*form).TreeViewJson;
    const QModelIndex subarray = model->IndexAt({2, 2, 1});
    tree->setCurrentIndex(subarray);
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$.array[2].subarray"));
    // Were it shown anew, the path box would say so.
    Ui(*form).EditPath->setText(QStringLiteral("typed"));
    QTest::mouseClick(Ui(*form).Button4, Qt::LeftButton);
    QVERIFY(!tree->isExpanded(model->index(0, 0)));
    QCOMPARE(model->Path(tree->currentIndex()), QStringLiteral("$.array[2].subarray"));
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("typed"));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("[\n\t100,\n\t200\n]\n"));
    QTest::mouseClick(Ui(*form).Button3, Qt::LeftButton);
    QVERIFY(tree->isExpanded(model->IndexAt({2, 2})));
    // Without a current item, and without a tree, nothing is made current.
    tree->setCurrentIndex({});
    QTest::mouseClick(Ui(*form).Button4, Qt::LeftButton);
    QVERIFY(!tree->currentIndex().isValid());
    form->Button6Click();
    QTest::mouseClick(Ui(*form).Button4, Qt::LeftButton);
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(errors.isEmpty());
  }

  // The tree view lays out expanded items recursively, one stack frame per level: Expand
  // All and the tree's * key (expand the current item's subtree) stop a thousand levels
  // down, so a far deeper document cannot overflow the stack.
  void expandStopsAtADepthTheStackHolds() {
    const int depth = 200000;
    Ui(*form).Memo1->SetText(QString(depth, u'[') + QString(depth, u']'));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(errors.isEmpty());
    form->SetExpandConfirm([] { return TForm1::TExpandChoice::All; });
    QTreeView* tree = Ui(*form).TreeViewJson;
    const std::function<void()> expansions[] = {
        [&] { QTest::mouseClick(Ui(*form).Button3, Qt::LeftButton); },
        [&] {
          tree->setCurrentIndex(form->TreeModel()->index(0, 0));
          QTest::keyClick(tree, Qt::Key_Asterisk);
        },
    };
    for (const auto& expand : expansions) {
      expand();
      std::vector<int> rows(998, 0);
      QVERIFY(tree->isExpanded(form->TreeModel()->IndexAt(rows)));
      rows.resize(1001, 0);
      QVERIFY(!tree->isExpanded(form->TreeModel()->IndexAt(rows)));
      QTest::mouseClick(Ui(*form).Button4, Qt::LeftButton);
      QVERIFY(!tree->isExpanded(form->TreeModel()->index(0, 0)));
    }
  }

  // Expand All of more items than the limit asks first; the answer decides what expands.
  // The limit counts items at every level, wherever they are.
  void expandAllOfManyItemsAsksFirst_data() {
    QTest::addColumn<QString>("shape");  // %1: the row, repeated
    QTest::addColumn<int>("rows");       // of the row
    QTest::addColumn<bool>("asks");
    const int limit = static_cast<int>(TForm1::kExpandAllAsk);
    QTest::newRow("at the limit, flat") << "[%1]" << limit << false;
    QTest::newRow("above the limit, flat") << "[%1]" << limit + 1 << true;
    QTest::newRow("above the limit, nested") << "{\"a\": [[%1]]}" << limit - 1 << true;
  }
  void expandAllOfManyItemsAsksFirst() {
    QFETCH(QString, shape);
    QFETCH(int, rows);
    QFETCH(bool, asks);
    QString row = QStringLiteral("0,").repeated(rows);
    row.chop(1);
    Ui(*form).Memo1->SetText(shape.arg(row));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(errors.isEmpty());
    QTreeView* tree = Ui(*form).TreeViewJson;
    quillmere::app::TJsonTreeModel* model = form->TreeModel();
    int asked = 0;
    TForm1::TExpandChoice answer = TForm1::TExpandChoice::Cancel;
    form->SetExpandConfirm([&] {
      ++asked;
      return answer;
    });
    QTest::mouseClick(Ui(*form).Button3, Qt::LeftButton);
    QCOMPARE(asked, asks ? 1 : 0);
    QCOMPARE(tree->isExpanded(model->index(0, 0)), !asks);  // Cancel expands nothing
    if (!asks) return;
    answer = TForm1::TExpandChoice::FirstLevels;
    QTest::mouseClick(Ui(*form).Button3, Qt::LeftButton);
    QCOMPARE(asked, 2);
    QVERIFY(tree->isExpanded(model->index(0, 0)));
    const QModelIndex first = model->IndexAt({0});
    if (model->hasChildren(first)) {
      QVERIFY(tree->isExpanded(first));
      QVERIFY(!tree->isExpanded(model->IndexAt({0, 0})));
    }
  }

  // Expanding lays out at most kExpandRowLimit rows: in document order, an item whose
  // rows would pass the limit stays collapsed (and all below it), later smaller ones are
  // still expanded, and the status bar says that items stayed collapsed. Expand All (which
  // asks first at this size), Expand to Level, Expand Subtree and the * key keep to it alike.
  void expandingStopsAtTheRowLimit_data() {
    QTest::addColumn<int>("first");  // items of the first array; the second has two
    QTest::addColumn<bool>("firstExpands");
    QTest::addColumn<bool>("secondExpands");
    const int limit = static_cast<int>(TForm1::kExpandRowLimit);
    // The root item's two rows count too.
    QTest::newRow("both fit") << limit - 4 << true << true;
    QTest::newRow("the second passes the limit") << limit - 3 << true << false;
    QTest::newRow("the first passes it, the second fits") << limit - 1 << false << true;
  }
  void expandingStopsAtTheRowLimit() {
    QFETCH(int, first);
    QFETCH(bool, firstExpands);
    QFETCH(bool, secondExpands);
    QString row = QStringLiteral("0,").repeated(first);
    row.chop(1);
    Ui(*form).Memo1->SetText(QStringLiteral("[[%1],[1,2]]").arg(row));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(errors.isEmpty());
    QTreeView* tree = Ui(*form).TreeViewJson;
    quillmere::app::TJsonTreeModel* model = form->TreeModel();
    form->SetExpandConfirm([] { return TForm1::TExpandChoice::All; });
    const std::function<void()> expansions[] = {
        [&] { QTest::mouseClick(Ui(*form).Button3, Qt::LeftButton); },
        [&] { form->findChild<QAction*>(QStringLiteral("Level3Action"))->trigger(); },
        [&] {
          tree->setCurrentIndex(model->index(0, 0));
          form->findChild<QAction*>(QStringLiteral("ExpandSubtreeAction"))->trigger();
        },
        [&] {
          tree->setCurrentIndex(model->index(0, 0));
          QTest::keyClick(tree, Qt::Key_Asterisk);
        },
    };
    for (const auto& expand : expansions) {
      QTest::mouseClick(Ui(*form).Button4, Qt::LeftButton);
      form->statusBar()->clearMessage();
      expand();
      QVERIFY(tree->isExpanded(model->index(0, 0)));
      QCOMPARE(tree->isExpanded(model->IndexAt({0})), firstExpands);
      QCOMPARE(tree->isExpanded(model->IndexAt({1})), secondExpands);
      QCOMPARE(form->statusBar()->currentMessage().contains(QStringLiteral("stayed collapsed")),
               !(firstExpands && secondExpands));
    }
    QVERIFY(errors.isEmpty());
  }

  void clickingAnItemShowsItsPathAndValue() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    Ui(*form).TreeViewJson->expandAll();
    quillmere::app::TJsonTreeModel* model = form->TreeModel();
    const QModelIndex root = model->index(0, 0);
    const QModelIndex array = model->index(2, 0, root);
    const TClick clicks[] = {
        {model->index(0, 0, root), "$.foo", "bar"},
        {model->index(1, 0, root), "$.bar", "{\n\t\"key\": \"value\"\n}\n"},
        {model->index(1, 0, array), "$.array[1]", "20"},
        {model->index(1, 0, model->index(2, 0, array)), "$.array[2].subarray",
         "[\n\t100,\n\t200\n]\n"},
        {model->index(2, 0, model->index(2, 0, array)), "$.array[2].key2", "value2"},
    };
    for (const TClick& click : clicks) {
      QVERIFY(ClickItem(click.item));
      QCOMPARE(Ui(*form).EditPath->text(), click.path);
      QCOMPARE(Ui(*form).Memo2->Text(), click.text);
    }
    QVERIFY(errors.isEmpty());
  }

  // The current item shows its path and value however it was reached: the keys, Find, a
  // handler. The root item has no value to show; the panes keep theirs.
  // The keys open and close the tree as in a file manager: Right opens a container and
  // then enters it, Left leaves an item for its parent and then closes that, * opens the
  // current item's whole subtree and nothing beside it.
  void keysOpenAndCloseTheTreeAsInAFileManager() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QTreeView* tree = Ui(*form).TreeViewJson;
    quillmere::app::TJsonTreeModel* model = form->TreeModel();
    tree->setFocus();
    const QModelIndex root = model->index(0, 0);
    tree->setCurrentIndex(root);
    QTest::keyClick(tree, Qt::Key_Right);
    QVERIFY(tree->isExpanded(root));
    QTest::keyClick(tree, Qt::Key_Right);
    QCOMPARE(tree->currentIndex(), model->IndexAt({0}));
    QTest::keyClick(tree, Qt::Key_Left);
    QCOMPARE(tree->currentIndex(), root);
    QTest::keyClick(tree, Qt::Key_Left);
    QVERIFY(!tree->isExpanded(root));

    tree->expand(root);
    const QModelIndex array = model->IndexAt({2});
    tree->setCurrentIndex(array);
    QTest::keyClick(tree, Qt::Key_Asterisk);
    QVERIFY(tree->isExpanded(array));
    QVERIFY(tree->isExpanded(model->IndexAt({2, 2})));
    QVERIFY(tree->isExpanded(model->IndexAt({2, 2, 1})));
    QVERIFY(!tree->isExpanded(model->IndexAt({1})));
    QVERIFY(errors.isEmpty());
  }

  void keyboardAndFindShowTheCurrentItem() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QTreeView* tree = Ui(*form).TreeViewJson;
    tree->expandAll();
    tree->setFocus();
    tree->setCurrentIndex(form->TreeModel()->index(0, 0));
    struct Step {
      Qt::Key key;
      QString path;
      QString text;
    };
    const Step steps[] = {
        {Qt::Key_Down, "$.foo", "bar"},
        {Qt::Key_Down, "$.bar", "{\n\t\"key\": \"value\"\n}\n"},
        {Qt::Key_End, "$.array[2].key2", "value2"},
        {Qt::Key_Up, "$.array[2].subarray[1]", "200"},
        {Qt::Key_Home, "$.array[2].subarray[1]", "200"},
        {Qt::Key_PageDown, "$.array[2].key2", "value2"},
    };
    for (const Step& step : steps) {
      QTest::keyClick(tree, step.key);
      QCOMPARE(Ui(*form).EditPath->text(), step.path);
      QCOMPARE(Ui(*form).Memo2->Text(), step.text);
    }

    // Enter shows the current item again after a typed path.
    Ui(*form).EditPath->setText(QStringLiteral("$.foo"));
    Ui(*form).SearchEditButton1->trigger();
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("bar"));
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$.array[2].key2"));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("value2"));

    // A handler and Find make items current too.
    tree->setCurrentIndex(form->TreeModel()->IndexAt({2, 1}));
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$.array[1]"));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("20"));
    quillmere::app::TFindBar* bar = form->Actions()->FindBar();
    bar->Open();
    QTest::keyClicks(bar->FindEdit, QStringLiteral("key1"));
    QTRY_VERIFY(!bar->Finder()->IsRunning());
    QTest::keySequence(form.get(), QKeySequence::FindNext);
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$.array[2].key1"));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("value1"));
    QVERIFY(errors.isEmpty());
  }

  // A click on the item that is current already shows it again.
  void clickOnTheCurrentItemShowsItAgain() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QTreeView* tree = Ui(*form).TreeViewJson;
    tree->expandAll();
    const QModelIndex foo = form->TreeModel()->IndexAt({0});
    const QPoint at = tree->visualRect(foo).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("bar"));
    Ui(*form).EditPath->setText(QStringLiteral("$.array[0]"));
    Ui(*form).SearchEditButton1->trigger();
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("10"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$.foo"));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("bar"));
  }

  // The output pane colours JSON text only: a container's indented text, not a string
  // value shown as it is, whose "-" would look like a number's sign.
  void outputPaneColoursOnlyJsonText() {
    Ui(*form).Memo1->SetText(
        QString::fromUtf16(u"{\"title\": \"Arri\u00E8re-sc\u00E8ne\", "
                           u"\"n\": [1, -2], \"s\": -3}"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    const auto formats = [&] {
      return Ui(*form).Memo2->Editor()->document()->firstBlock().layout()->formats().size();
    };
    struct Shown {
      QList<int> rows;
      QString text;
      bool coloured;
    };
    const Shown values[] = {
        {{0}, QString::fromUtf16(u"Arri\u00E8re-sc\u00E8ne"), false},
        {{1}, "[\n\t1,\n\t-2\n]\n", true},
        {{2}, "-3", false},
        {{}, "", false},  // the root item shows nothing
    };
    for (const Shown& shown : values) {
      Ui(*form).TreeViewJson->setCurrentIndex(
          form->TreeModel()->IndexAt({shown.rows.begin(), shown.rows.end()}));
      if (shown.rows.isEmpty()) continue;
      QCOMPARE(Ui(*form).Memo2->Text(), shown.text);
      QCOMPARE(Ui(*form).Memo2->IsHighlighting(), shown.coloured);
      QCoreApplication::processEvents();  // a colouring attached anew runs from the loop
      QCOMPARE(formats() > 0, shown.coloured);
    }
    Ui(*form).EditPath->setText(QStringLiteral("$."));
    Ui(*form).SearchEditButton1->trigger();
    QVERIFY(Ui(*form).Memo2->IsHighlighting());
    Ui(*form).EditPath->setText(QStringLiteral("$.title"));
    Ui(*form).SearchEditButton1->trigger();
    QVERIFY(!Ui(*form).Memo2->IsHighlighting());
    QCoreApplication::processEvents();
    QCOMPARE(formats(), 0);
    // The input pane colours whatever it holds.
    Ui(*form).Memo1->SetText(QStringLiteral("-1"));
    QVERIFY(Ui(*form).Memo1->IsHighlighting());
  }

  // A failed Parse marks its line, in the text and beside it in the line numbers; the next
  // successful Parse takes the mark away from both. Typing repaints only the typed line's
  // part of the line numbers, which left a strip of the mark there.
  void successfulParseTakesTheErrorMarkAway() {
    QPlainTextEdit* editor = Ui(*form).Memo1->Editor();
    Ui(*form).Memo1->SetText(QStringLiteral("{\"a\": 1,\n\"b\": "));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(Ui(*form).Memo1->MarkedLine(), 1);
    QWidget* gutter = editor->findChild<QWidget*>(QStringLiteral("LineNumbers"));
    QVERIFY(gutter != nullptr);
    const auto marked_pixels = [&] {
      const QImage shot = form->screen()->grabWindow(form->winId()).toImage();
      const QRect area(gutter->mapTo(form.get(), QPoint(0, 0)), gutter->size());
      int count = 0;
      for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
          count += shot.pixelColor(x, y) == quillmere::app::MarkedLineColour() ? 1 : 0;
        }
      }
      return count;
    };
    QTRY_VERIFY(marked_pixels() > 0);

    // Typed where the cursor was put: at the error, on the marked line.
    QTest::keyClicks(editor, QStringLiteral("2}"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(Ui(*form).Memo1->MarkedLine(), -1);
    QVERIFY(editor->extraSelections().isEmpty());
    QTRY_COMPARE(marked_pixels(), 0);
  }

  void returnInThePathBoxRunsTheQuery() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    Ui(*form).EditPath->setFocus();
    QTest::keyClicks(Ui(*form).EditPath, QStringLiteral("  $.array[2].key1 "));
    QVERIFY(Ui(*form).Memo2->Text().isEmpty());  // typing alone runs nothing
    QTest::keyClick(Ui(*form).EditPath, Qt::Key_Return);
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("value1"));
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("  $.array[2].key1 "));
    // The search button does the same.
    Ui(*form).EditPath->setText(QStringLiteral("$.foo"));
    Ui(*form).SearchEditButton1->trigger();
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("bar"));
  }

  // Return runs the query as it goes down. The error report is modal: dismissed with Return,
  // the key's release reaches the path box and must not run the query (and the report) again.
  void aReportedPathErrorIsReportedOnce() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    Ui(*form).EditPath->setFocus();
    Ui(*form).EditPath->setText(QStringLiteral("$.array[9]"));
    QTest::keyClick(Ui(*form).EditPath, Qt::Key_Return);
    QCOMPARE(errors, QStringList{QStringLiteral("JSON path index out of bounds (3) \"array[9]\"")});
    // The release of the Return that dismissed the report.
    QTest::keyRelease(Ui(*form).EditPath, Qt::Key_Return);
    QCOMPARE(errors.size(), 1);
    QTest::keyPress(Ui(*form).EditPath, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(errors.size(), 2);
  }

  // The path a click shows, typed back with Return, shows the clicked item again: a name
  // with a dot is a quoted step, not two names.
  void aClickedPathTypedBackShowsTheSameItem() {
    Ui(*form).Memo1->SetText(QStringLiteral(R"({"a": {"b": 1}, "a.b": [2, {"": 3}]})"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    Ui(*form).TreeViewJson->expandAll();
    quillmere::app::TJsonTreeModel* model = form->TreeModel();
    const QModelIndex dotted = model->index(1, 0, model->index(0, 0));
    const QModelIndex empty = model->index(0, 0, model->index(1, 0, dotted));
    const TClick clicks[] = {
        {dotted, R"($["a.b"])", "[\n\t2,\n\t{\n\t\t\"\": 3\n\t}\n]\n"},
        {empty, R"($["a.b"][1][""])", "3"},
    };
    for (const TClick& click : clicks) {
      QVERIFY(ClickItem(click.item));
      QCOMPARE(Ui(*form).EditPath->text(), click.path);
      QCOMPARE(Ui(*form).Memo2->Text(), click.text);
      Ui(*form).Memo2->SetText(QStringLiteral("old"));
      Ui(*form).EditPath->setFocus();
      QTest::keyClick(Ui(*form).EditPath, Qt::Key_Return);
      QCOMPARE(Ui(*form).Memo2->Text(), click.text);
    }
    QVERIFY(errors.isEmpty());
  }

  void queriesLeaveTheDocumentAlone() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    Ui(*form).EditPath->setText(QStringLiteral("$.nosuch.x"));
    Ui(*form).Memo2->SetText(QStringLiteral("old"));
    Ui(*form).SearchEditButton1->trigger();
    QCOMPARE(Ui(*form).Memo2->Text(), QString());
    Ui(*form).EditPath->setText(QStringLiteral("$."));
    Ui(*form).SearchEditButton1->trigger();
    QVERIFY(!Ui(*form).Memo2->Text().contains(QStringLiteral("nosuch")));
    // An error keeps the output pane's text and is reported.
    Ui(*form).EditPath->setText(QStringLiteral("$.array[9]"));
    Ui(*form).SearchEditButton1->trigger();
    QCOMPARE(errors, QStringList{QStringLiteral("JSON path index out of bounds (3) \"array[9]\"")});
    QVERIFY(Ui(*form).Memo2->Text().startsWith(u'{'));
  }

  void failedParseKeepsTheDocumentAndShowsOnlyTheRoot() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    Ui(*form).Memo1->SetText(QStringLiteral("[1, {\"a\": null}, [2]]"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(form->Document().WrappedArray());
    QCOMPARE(quillmere::app::DumpTree(*form->TreeModel()),
             QStringLiteral("$\t$\n  Array[0]\t$[0]\n  Array[1] : {}\t$[1]\n    a\t$[1].a\n"
                            "  Array[2] : []\t$[2]\n    Array[0]\t$[2][0]\n"));
    Ui(*form).Memo1->SetText(QStringLiteral("{\"a\":1,}"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QCOMPARE(errors, QStringList{QStringLiteral("Expected value but found \"}\" (1, 9)")});
    QCOMPARE(quillmere::app::DumpTree(*form->TreeModel()), QStringLiteral("$\t$\n"));
    QVERIFY(!form->Document().WrappedArray());
    // The wrapper is still the current document.
    Ui(*form).EditPath->setText(QStringLiteral("myJsonArray[0]"));
    Ui(*form).SearchEditButton1->trigger();
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("1"));
  }

  // Pasted JSON Lines show one item per line under the root, each with its line; a line
  // that fails is an item of its own with the parser's message, and the lines after it are
  // read. Paths and Find reach every line.
  void parseShowsJsonLinesAsItemsPerLine() {
    Ui(*form).Memo1->SetText(
        QStringLiteral("{\"id\": 1, \"name\": \"ann\"}\n\n{\"id\": 2,}\n"
                       "{\"id\": 3, \"name\": \"bob\"}\n"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(errors.isEmpty());
    const QAbstractItemModel* model = Ui(*form).TreeViewJson->model();
    const QModelIndex root = model->index(0, 0);
    QCOMPARE(model->rowCount(root), 3);
    QCOMPARE(model->index(0, 0, root).data().toString(), QStringLiteral("Array[0] : {} (line 1)"));
    QCOMPARE(model->index(1, 0, root).data().toString(), QStringLiteral("Array[1] (line 3)"));
    QCOMPARE(model->index(1, 1, root).data().toString(),
             QStringLiteral("error: Expected value but found \"}\" (3, 11)"));
    QCOMPARE(model->index(2, 0, root).data().toString(), QStringLiteral("Array[2] : {} (line 4)"));
    QCOMPARE(Ui(*form).NoticeLabel->text(),
             QStringLiteral(
                 "Read as JSON Lines: 3 lines, one item each. 1 of them could not be parsed."));
    Ui(*form).EditPath->setText(QStringLiteral("$[2].name"));
    Ui(*form).SearchEditButton1->trigger();
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("bob"));
    // A click on a line's item shows its path and value as for any element.
    Ui(*form).TreeViewJson->setCurrentIndex(model->index(0, 0, root));
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$[0]"));
    QVERIFY(Ui(*form).Memo2->Text().contains(QStringLiteral("\"ann\"")));
  }

  // The parser reads one value; the window says where the text it did not read begins
  // and marks it, or that there was nothing to parse. Never through the error report.
  void parseTellsWhatItDidNotRead_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<int>("marked");  // the marked line (from 0), or -1
    QTest::addColumn<int>("cursor");
    const QString unread = QStringLiteral(
        "Only the first value was read: the text after it, from line %1, column %2, is "
        "ignored.");
    QTest::newRow("text after the object")
        << "{\"a\":1} xyz" << unread.arg(1).arg(9) << "$\t$\n  a\t$.a\n"
        << 0 << 8;
    QTest::newRow("a line that begins no value") << "{\"a\":1}\n}{\"b\":2}\n"
                                                 << unread.arg(2).arg(1) << "$\t$\n  a\t$.a\n"
                                                 << 1 << 8;
    QTest::newRow("JSON Lines") << "{\"a\":1}\n{\"b\":2}\n\n3\n"
                                << "Read as JSON Lines: 3 lines, one item each."
                                << "$\t$\n  Array[0] : {} (line 1)\t$[0]\n    a\t$[0].a\n"
                                   "  Array[1] : {} (line 2)\t$[1]\n    b\t$[1].b\n"
                                   "  Array[2] (line 4)\t$[2]\n"
                                << -1 << -1;
    QTest::newRow("after an array, indented")
        << "[1]\n   ]" << unread.arg(2).arg(4) << "$\t$\n  Array[0]\t$[0]\n"
        << 1 << 7;
    QTest::newRow("blank") << " \n\t "
                           << "Nothing to parse: the input is empty."
                           << "$\t$\n"
                           << -1 << -1;
    QTest::newRow("white space after the document")
        << "{\"a\":1}\n\n  " << QString() << "$\t$\n  a\t$.a\n"
        << -1 << -1;
  }
  void parseTellsWhatItDidNotRead() {
    QFETCH(QString, text);
    QFETCH(QString, notice);
    QFETCH(QString, tree);
    QFETCH(int, marked);
    QFETCH(int, cursor);
    Ui(*form).Memo1->SetText(text);
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(errors.isEmpty());
    QCOMPARE(quillmere::app::DumpTree(*form->TreeModel()), tree);
    QCOMPARE(Ui(*form).NoticeLabel->text(), notice);
    QCOMPARE(Ui(*form).NoticeLabel->isVisible(), !notice.isEmpty());
    QCOMPARE(Ui(*form).Memo1->MarkedLine(), qsizetype{marked});
    if (cursor >= 0) QCOMPARE(Ui(*form).Memo1->CursorPosition(), qsizetype{cursor});
    // Format (which changes where things are), and the next Parse of a whole document,
    // take the notice away.
    Ui(*form).Memo1->SetText(QStringLiteral("{\"b\": 2} xyz"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(Ui(*form).NoticeLabel->isVisible());
    QTest::mouseClick(Ui(*form).Button_format, Qt::LeftButton);
    QVERIFY(!Ui(*form).NoticeLabel->isVisible());
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(Ui(*form).NoticeLabel->isVisible());
    Ui(*form).Memo1->SetText(QStringLiteral("{\"b\": 2}"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(!Ui(*form).NoticeLabel->isVisible());
  }

  void formatAndMinifyRewriteTheInputOnly() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    Ui(*form).Memo2->SetText(QStringLiteral("out"));
    QTest::mouseClick(Ui(*form).Button_minify, Qt::LeftButton);
    QCOMPARE(Ui(*form).Memo1->Text(),
             QStringLiteral("{\"foo\":\"bar\",\"bar\":{\"key\":\"value\"},\"array\":[10,20,"
                            "{\"key1\":\"value1\",\"subarray\":[100,200],\"key2\":\"value2\"}]}"));
    QTest::mouseClick(Ui(*form).Button_format, Qt::LeftButton);
    QVERIFY(Ui(*form).Memo1->Text().startsWith(QStringLiteral("{\n    \"foo\": \"bar\",\n")));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("out"));
    QCOMPARE(form->TreeModel()->rowCount(), 1);
    Ui(*form).Memo1->SetText(QStringLiteral("[1,\n\t2,, oops"));
    QTest::mouseClick(Ui(*form).Button_format, Qt::LeftButton);
    QCOMPARE(Ui(*form).Memo1->Text(), QStringLiteral("[1,2,, oops"));
    QVERIFY(errors.isEmpty());
  }

 private:
  // A click on a tree item, with the path box's text and the output pane's text it gives.
  struct TClick {
    QModelIndex item;
    QString path;
    QString text;
  };
  // Clicks a tree item as the user does; false when the item is not on screen.
  bool ClickItem(const QModelIndex& item) {
    const QRect rect = Ui(*form).TreeViewJson->visualRect(item);
    if (!rect.isValid()) return false;
    QTest::mouseClick(Ui(*form).TreeViewJson->viewport(), Qt::LeftButton, {}, rect.center());
    return true;
  }

  std::unique_ptr<TForm1> form;
  QStringList errors;
};

int main(int argc, char** argv) {
  const quillmere::testing::TOffscreenScreen screen(QSize(1280, 800));
  TApplication app(argc, argv);
  const quillmere::testing::TTemporarySettings settings(QStringLiteral("tst_main_window"));
  TstMainWindow test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window.moc"
