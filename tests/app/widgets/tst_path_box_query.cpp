// JSONPath queries in the path box of the main window: the output pane, the count beside the
// box, the error's cursor, the marked tree items, F3 / Shift+F3 through them, and what ends
// a query's outcome (a path, a Parse, Cancel).
#include "app/widgets/path_box_results.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "app/core/json_tree_model.h"
#include "app/core/tree_dump.h"
#include "app/widgets/application.h"
#include "app/widgets/background_task.h"
#include "app/widgets/find_bar.h"
#include "app/widgets/main_window.h"
#include "app/widgets/memo.h"
#include "app/widgets/viewer_actions.h"
#include "support/initial_text.h"
#include "support/widget_test_environment.h"
#include "support/window_controls.h"

using quillmere::app::DumpTree;
using quillmere::app::TApplication;
using quillmere::app::TForm1;
using quillmere::app::TJsonTreeModel;
using quillmere::testing::Ui;

namespace {

constexpr int kQueryTimeout = 120000;

}  // namespace

class TstPathBoxQuery : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // Each test starts as a first run: the find options and Show Only Matches are remembered.
    QSettings().clear();
    errors.clear();
    TApplication::Instance()->SetErrorReporter([this](const QString& m) { errors << m; });
    form = std::make_unique<TForm1>();
    model = form->TreeModel();
    tree = Ui(*form).TreeViewJson;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);  // the initial text
  }
  void cleanup() { form.reset(); }

  // Typed with Return: a path shows its value as before and no count; a query its nodes and
  // their count; a query error its message, with the cursor on the offending character.
  void typedTexts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("cursor");
    QTest::newRow("path") << "$.array[2].key1"
                          << "value1"
                          << ""
                          << "" << -1;
    QTest::newRow("path error") << "$.array[9]"
                                << "before"
                                << ""
                                << "JSON path index out of bounds (3) \"array[9]\"" << -1;
    QTest::newRow("query") << " $..key1 "
                           << "[\n\t\"value1\"\n]\n"
                           << "1 match"
                           << "" << -1;
    QTest::newRow("filter") << "$.array[?@ < 100]"
                            << "[\n\t10,\n\t20\n]\n"
                            << "2 matches"
                            << "" << -1;
    QTest::newRow("none") << "$..nosuch"
                          << "[]\n"
                          << "No matches"
                          << "" << -1;
    QTest::newRow("too large to run") << " $..[?match(@, 'a{65537}')]"
                                      << "before"
                                      << ""
                                      << "Regular expression too large at offset 5" << 6;
    QTest::newRow("query error") << "  $.array[?@ <]"
                                 << "before"
                                 << ""
                                 << "Expected an expression at offset 12" << 14;
  }
  void typedTexts() {
    QFETCH(QString, typed);
    QFETCH(QString, output);
    QFETCH(QString, count);
    QFETCH(QString, error);
    QFETCH(int, cursor);
    Ui(*form).Memo2->SetText(QStringLiteral("before"));
    Ui(*form).EditPath->setFocus();
    Ui(*form).EditPath->setText(typed);
    QTest::keyClick(Ui(*form).EditPath, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), kQueryTimeout);
    QCOMPARE(Ui(*form).Memo2->Text(), output);
    QCOMPARE(form->PathBoxResults()->CountLabel->text(), count);
    QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error});
    if (cursor >= 0) QCOMPARE(Ui(*form).EditPath->cursorPosition(), cursor);
    QCOMPARE(Ui(*form).EditPath->text(), typed);
  }

  // The nodes' items are marked; F3 and Shift+F3 step through them in the query's order,
  // wrapping around, and show each as a click does.
  void marksAndStepping() {
    RunQuery(QStringLiteral("$..[1]"));
    QVERIFY(model->IsMarked(model->IndexAt({2, 1})));
    QVERIFY(model->IsMarked(model->IndexAt({2, 2, 1, 1})));
    QVERIFY(!model->IsMarked(model->IndexAt({2, 0})));
    QVERIFY(!model->IsMarked(model->IndexAt({2, 2, 1})));
    QCOMPARE(form->PathBoxResults()->CountLabel->text(), QStringLiteral("2 matches"));
    const struct {
      QKeySequence::StandardKey key;
      const char* path;
      const char* value;
      const char* count;
    } steps[] = {
        {QKeySequence::FindNext, "$.array[1]", "20", "1 of 2 matches"},
        {QKeySequence::FindNext, "$.array[2].subarray[1]", "200", "2 of 2 matches"},
        {QKeySequence::FindNext, "$.array[1]", "20", "1 of 2 matches"},
        {QKeySequence::FindPrevious, "$.array[2].subarray[1]", "200", "2 of 2 matches"},
    };
    for (const auto& step : steps) {
      QTest::keySequence(form.get(), step.key);
      QCOMPARE(model->Path(tree->currentIndex()), QString::fromUtf8(step.path));
      QVERIFY(tree->isExpanded(tree->currentIndex().parent()));
      QCOMPARE(Ui(*form).Memo2->Text(), QString::fromUtf8(step.value));
      QCOMPARE(form->PathBoxResults()->CountLabel->text(), QString::fromUtf8(step.count));
    }
    // While the find bar is open, F3 is Find's.
    form->Actions()->FindBar()->Open();
    form->Actions()->FindBar()->FindEdit->setText(QStringLiteral("foo"));
    QTRY_VERIFY_WITH_TIMEOUT(form->Actions()->FindBar()->CountLabel->text() == "1 match",
                             kQueryTimeout);
    QTest::keySequence(form.get(), QKeySequence::FindNext);
    QCOMPARE(model->Path(tree->currentIndex()), QStringLiteral("$.foo"));
    QCOMPARE(form->PathBoxResults()->CountLabel->text(), QStringLiteral("2 of 2 matches"));
    QVERIFY(errors.isEmpty());
  }

  // A path shown after a query ends the query's outcome, and so does a Parse.
  void pathsAndParseEndTheOutcome() {
    RunQuery(QStringLiteral("$[?@ == 'bar']"));
    QCOMPARE(form->PathBoxResults()->Count(), std::size_t{1});
    QVERIFY(model->IsMarked(model->IndexAt({0})));
    Ui(*form).EditPath->setText(QStringLiteral("$.foo"));
    QTest::keyClick(Ui(*form).EditPath, Qt::Key_Return);
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("bar"));
    QVERIFY(form->PathBoxResults()->CountLabel->text().isEmpty());
    QVERIFY(model->Marks().empty());
    RunQuery(QStringLiteral("$['foo','bar']"));
    QVERIFY(model->IsMarked(model->IndexAt({1})));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(!form->PathBoxResults()->HasMatches());
    QVERIFY(model->Marks().empty());
    QVERIFY(form->PathBoxResults()->CountLabel->text().isEmpty());
    // F3 without nodes is Find's, which has nothing.
    QTest::keySequence(form.get(), QKeySequence::FindNext);
    QVERIFY(errors.isEmpty());
  }

  // A cancelled query changes nothing: the output pane, the count and the marks stay.
  void cancelledQueryChangesNothing() {
    RunQuery(QStringLiteral("$.array[:1]"));
    Ui(*form).EditPath->setText(QStringLiteral("$..*"));
    QTest::keyClick(Ui(*form).EditPath, Qt::Key_Return);
    form->BackgroundTask()->Cancel();
    form->BackgroundTask()->Wait();
    QTest::qWait(0);
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("[\n\t10\n]\n"));
    QCOMPARE(form->PathBoxResults()->CountLabel->text(), QStringLiteral("1 match"));
    QVERIFY(model->IsMarked(model->IndexAt({2, 0})));
  }

  // Show Only Matches: the tree holds the nodes' items and the way to them, opened; F3 goes
  // on through them; unchecked, the whole tree is back at the node stepped to last. A path
  // or a Parse ends it.
  void onlyMatches() {
    QAction* only = form->PathBoxResults()->OnlyMatchesAction;
    QVERIFY(!only->isEnabled());
    RunQuery(QStringLiteral("$..[?@ == 'value2' || @ == 100]"));
    QVERIFY(only->isEnabled());
    tree->setFocus();
    QTest::keySequence(form.get(), QKeySequence(QStringLiteral("Ctrl+Shift+M")));
    QVERIFY(only->isChecked());
    QCOMPARE(DumpTree(*model), QStringLiteral("$\t$\n"
                                              "  array : []\t$.array\n"
                                              "    Array[2] : {}\t$.array[2]\n"
                                              "      subarray : []\t$.array[2].subarray\n"
                                              "        Array[0]\t$.array[2].subarray[0]\n"
                                              "      key2\t$.array[2].key2\n"));
    QVERIFY(tree->isExpanded(model->IndexAt({2, 2, 1})));
    QTest::keySequence(form.get(), QKeySequence::FindPrevious);
    QCOMPARE(model->Path(tree->currentIndex()), QStringLiteral("$.array[2].subarray[0]"));
    QTest::keySequence(form.get(), QKeySequence(QStringLiteral("Ctrl+Shift+M")));
    QVERIFY(!only->isChecked());
    QCOMPARE(DumpTree(*model), QString::fromUtf8(quillmere::testing::kInitialTree));
    QCOMPARE(model->Path(tree->currentIndex()), QStringLiteral("$.array[2].subarray[0]"));
    only->trigger();
    QVERIFY(model->IsFiltered());
    Ui(*form).EditPath->setText(QStringLiteral("$.foo"));
    QTest::keyClick(Ui(*form).EditPath, Qt::Key_Return);
    QVERIFY(!model->IsFiltered());
    QVERIFY(!only->isChecked());
    QVERIFY(!only->isEnabled());
    RunQuery(QStringLiteral("$.*"));  // a path: a member named "*"
    QVERIFY(!only->isEnabled());
    RunQuery(QStringLiteral("$[*]"));
    only->trigger();
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(!model->IsFiltered());
    QVERIFY(!only->isChecked());
    QCOMPARE(DumpTree(*model), QString::fromUtf8(quillmere::testing::kInitialTree));
    QVERIFY(errors.isEmpty());
  }

  // Collapse forgets the open items only: the marks, the count and the filtered tree stay,
  // and the current item stays the same node.
  void collapseKeepsTheOutcome() {
    RunQuery(QStringLiteral("$..[?@ == 'value2' || @ == 100]"));
    form->PathBoxResults()->OnlyMatchesAction->trigger();
    QTest::keySequence(form.get(), QKeySequence::FindPrevious);
    const QString path = model->Path(tree->currentIndex());
    const QString count = form->PathBoxResults()->CountLabel->text();
    QVERIFY(model->IsMarked(tree->currentIndex()));
    QTest::mouseClick(Ui(*form).Button4, Qt::LeftButton);
    QVERIFY(model->IsFiltered());
    QVERIFY(form->PathBoxResults()->OnlyMatchesAction->isChecked());
    QCOMPARE(model->Path(tree->currentIndex()), path);
    QVERIFY(model->IsMarked(tree->currentIndex()));
    QVERIFY(!tree->isExpanded(tree->currentIndex().parent()));
    QCOMPARE(form->PathBoxResults()->CountLabel->text(), count);
    QTest::keySequence(form.get(), QKeySequence::FindNext);
    QVERIFY(model->IsMarked(tree->currentIndex()));
    QVERIFY(errors.isEmpty());
  }

  // A wrapped top-level array: "$" is the array the tree shows.
  void wrappedArrayQueries() {
    Ui(*form).Memo1->SetText(QStringLiteral("[{\"a\": 1}, {\"a\": 2}]"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    RunQuery(QStringLiteral("$[*].a"));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("[\n\t1,\n\t2\n]\n"));
    QVERIFY(model->IsMarked(model->IndexAt({1, 0})));
    QTest::keySequence(form.get(), QKeySequence::FindPrevious);
    QCOMPARE(model->Path(tree->currentIndex()), QStringLiteral("$[1].a"));
  }

 private:
  void RunQuery(const QString& text) {
    Ui(*form).EditPath->setFocus();
    Ui(*form).EditPath->setText(text);
    QTest::keyClick(Ui(*form).EditPath, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), kQueryTimeout);
    QVERIFY(errors.isEmpty());
  }

  std::unique_ptr<TForm1> form;
  TJsonTreeModel* model = nullptr;
  QTreeView* tree = nullptr;
  QStringList errors;
};

int main(int argc, char** argv) {
  const quillmere::testing::TOffscreenScreen screen(QSize(1280, 800));
  TApplication app(argc, argv);
  const quillmere::testing::TTemporarySettings settings(QStringLiteral("tst_path_box_query"));
  TstPathBoxQuery test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_path_box_query.moc"
