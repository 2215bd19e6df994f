/*
 * Checks the compare window that the main window's Compare action opens. Each test parses a
 * document in the main window and writes the other side to a temporary file, which the installed
 * file chooser returns. The new TCompareWindow is a child of the main window and shows both
 * documents as trees whose rows carry a diff state and a matching tint. The tests cover refusal
 * without a parsed document, a cancelled file choice, stepping through changes with wrap-around,
 * linked scrolling, copying the patch, equal documents, the note on arrays compared position by
 * position, independence from a later parse, closing, and large files compared in the background.
 * Compare finds the opened window as the child that was not there before the action ran.
 */
#include "app/widgets/compare_window.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>
#include <string>

#include "app/core/diff_tree_model.h"
#include "app/core/json_tree_model.h"
#include "app/widgets/application.h"
#include "app/widgets/background_task.h"
#include "app/widgets/busy_panel.h"
#include "app/widgets/main_window.h"
#include "app/widgets/memo.h"
#include "app/widgets/viewer_actions.h"
#include "diff/json_diff.h"
#include "support/widget_test_environment.h"
#include "support/window_controls.h"

using quillmere::app::TApplication;
using quillmere::app::TCompareWindow;
using quillmere::app::TDiffState;
using quillmere::app::TDiffTreeModel;
using quillmere::app::TForm1;
using quillmere::app::TJsonTreeModel;
using quillmere::app::TViewerActions;
using quillmere::testing::Ui;

namespace {

// Compared with kRight: "name" changes, "old" is removed, "list" gains a third element, "keep" is
// the same and "new" is added, which gives the four changes counted below.
const char* const kLeft = R"({"name":"x","old":1,"list":[1,2],"keep":{"a":1}})";
const char* const kRight = R"({"name":"y","list":[1,2,3],"keep":{"a":1},"new":true})";

// The tree path of a compare tree's item.
QString PathOf(const QTreeView* tree, const QModelIndex& index) {
  // The tree's model is expected to be a proxy over a TJsonTreeModel; the path is taken from the
  // source model after mapping the index through the proxy.
  const auto* proxy = static_cast<const QAbstractProxyModel*>(tree->model());
  const auto* source = static_cast<const TJsonTreeModel*>(proxy->sourceModel());
  return index.isValid() ? source->Path(proxy->mapToSource(index)) : QStringLiteral("<none>");
}

// Starts at row 0 of the top level, the "$" item, then goes down one row per entry: {} gives "$",
// and on the right side {1, 2} gives "$.list[2]".
QModelIndex ItemAt(const QTreeView* tree, std::initializer_list<int> rows) {
  QModelIndex index = tree->model()->index(0, 0);
  for (const int row : rows) index = tree->model()->index(row, 0, index);
  return index;
}

TDiffState StateOf(const QModelIndex& index) {
  // The diff state is stored as an int under its own role and cast back here.
  return static_cast<TDiffState>(index.data(TDiffTreeModel::kDiffStateRole).toInt());
}

// The colour painted at the right end of the item's row, away from its text.
QColor PaintedAt(QTreeView* tree, const QModelIndex& index) {
  // The point is 2 pixels inside the right edge of the value column, at its vertical centre, so
  // the row's background is read rather than the pixels of its text.
  const QRect rect = tree->visualRect(index.siblingAtColumn(TJsonTreeModel::kValueColumn));
  const QImage image = tree->viewport()->grab().toImage();
  // The grabbed image can have more device pixels than the view's coordinates, so the point is
  // scaled by the ratio.
  const qreal ratio = image.devicePixelRatio();
  return image.pixelColor(QPointF((rect.right() - 2) * ratio, rect.center().y() * ratio).toPoint());
}

}  // namespace

class TstCompareWindow : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    errors.clear();
    TApplication::Instance()->SetErrorReporter([this](const QString& m) { errors << m; });
    form = std::make_unique<TForm1>();
    chosen.clear();
    asked = 0;
    // Counts each request, and gives the chosen file only when a compare file is asked for; an
    // empty string stands for a cancelled choice.
    form->Actions()->SetFileChooser([this](TViewerActions::TFileRequest request) {
      ++asked;
      return request == TViewerActions::TFileRequest::Compare ? chosen : QString();
    });
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Cleared so that the patch checks see only what their own test copied.
    QGuiApplication::clipboard()->clear();
  }
  void cleanup() { form.reset(); }

  void withoutDocumentAsksForAParse() {
    // A blank text parsed in a fresh form leaves no document, so Compare refuses before asking for
    // a file, and `asked` stays 0.
    Ui(*form).Memo1->SetText(QStringLiteral("  "));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    chosen = WriteFile(kRight);
    form->Actions()->CompareAction->trigger();
    QCOMPARE(errors, QStringList{"Parse the document first"});
    QCOMPARE(asked, 0);
    QVERIFY(form->findChild<TCompareWindow*>() == nullptr);
  }

  void cancelledChoiceOpensNothing() {
    // A null right side leaves `chosen` empty, which the chooser returns as a cancelled choice.
    TCompareWindow* window = Compare(kLeft, QByteArray());
    QVERIFY(window == nullptr);
    QCOMPARE(asked, 1);
    QVERIFY(errors.isEmpty());
  }

  // Changed rows are amber on both sides, removed red on the left, added green on the
  // right; containers holding changes are tinted lightly and expanded, the rest collapsed.
  void showsEachChangeWhereItIs() {
    TCompareWindow* window = Compare(kLeft, kRight);
    QVERIFY(window != nullptr);
    QVERIFY(window->isWindow());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->CountLabel->text(), QStringLiteral("4 changes"));
    QVERIFY(window->PositionalNote->isHidden());
    QTreeView* left = window->LeftTree;
    QTreeView* right = window->RightTree;
    const struct {
      QTreeView* Tree;
      QModelIndex Item;
      QString Path;
      TDiffState State;
    } rows[] = {
        {left, ItemAt(left, {}), "$", TDiffState::Holds},
        {left, ItemAt(left, {0}), "$.name", TDiffState::Changed},
        {left, ItemAt(left, {1}), "$.old", TDiffState::Removed},
        {left, ItemAt(left, {2}), "$.list", TDiffState::Holds},
        {left, ItemAt(left, {3}), "$.keep", TDiffState::Same},
        {right, ItemAt(right, {0}), "$.name", TDiffState::Changed},
        {right, ItemAt(right, {1}), "$.list", TDiffState::Holds},
        {right, ItemAt(right, {1, 2}), "$.list[2]", TDiffState::Added},
        {right, ItemAt(right, {3}), "$.new", TDiffState::Added},
    };
    for (const auto& row : rows) {
      QCOMPARE(PathOf(row.Tree, row.Item), row.Path);
      QCOMPARE(StateOf(row.Item), row.State);
      // The state is set on both the key column and the value column of a row.
      QCOMPARE(StateOf(row.Item.siblingAtColumn(1)), row.State);
      const QColor painted = PaintedAt(row.Tree, row.Item);
      // Unchanged rows get no tint: the background is the palette's base colour.
      if (row.State == TDiffState::Same) {
        QCOMPARE(painted, row.Tree->palette().color(QPalette::Base));
      } else {
        QCOMPARE(painted, TCompareWindow::Tint(row.State));
      }
    }
    // The tints tell the kinds apart.
    QVERIFY(TCompareWindow::Tint(TDiffState::Added) != TCompareWindow::Tint(TDiffState::Removed));
    QVERIFY(TCompareWindow::Tint(TDiffState::Changed) != TCompareWindow::Tint(TDiffState::Holds));
    QVERIFY(left->isExpanded(ItemAt(left, {})));
    QVERIFY(left->isExpanded(ItemAt(left, {2})));
    QVERIFY(!left->isExpanded(ItemAt(left, {3})));
    QVERIFY(right->isExpanded(ItemAt(right, {1})));
    QVERIFY(!right->isExpanded(ItemAt(right, {2})));
  }

  // F7 selects each change in turn on both sides (the side without the value shows the
  // container it left or joined), wrapping around; Shift+F7 goes back.
  void f7StepsThroughTheChanges() {
    TCompareWindow* window = Compare(kLeft, kRight);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const auto selected = [window] {
      return PathOf(window->LeftTree, window->LeftTree->currentIndex()) + " | " +
             PathOf(window->RightTree, window->RightTree->currentIndex());
    };
    // The order in which F7 visits the changes; where a side lacks the value it shows "$", the
    // container.
    const QStringList expected{"$.old | $", "$ | $.new", "$.name | $.name", "$.list | $.list[2]"};
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
      QTest::keyClick(window, Qt::Key_F7);
      visited << selected();
      QVERIFY(window->LeftTree->selectionModel()->isSelected(window->LeftTree->currentIndex()));
      QVERIFY(window->RightTree->selectionModel()->isSelected(window->RightTree->currentIndex()));
    }
    QCOMPARE(visited, expected);
    // After the last change the label reads "4 of 4", and the next F7 wraps to the first change.
    QCOMPARE(window->PositionLabel->text(), QStringLiteral("4 of 4"));
    QTest::keyClick(window, Qt::Key_F7);
    QCOMPARE(selected(), expected.first());
    // Shift+F7 from the first change wraps back to the last.
    QTest::keyClick(window, Qt::Key_F7, Qt::ShiftModifier);
    QCOMPARE(selected(), expected.last());
    QTest::keyClick(window, Qt::Key_F7, Qt::ShiftModifier);
    QCOMPARE(selected(), expected[2]);
    // The Previous button steps back just as Shift+F7 does.
    QTest::mouseClick(window->PreviousButton, Qt::LeftButton);
    QCOMPARE(selected(), expected[1]);
    QVERIFY(errors.isEmpty());
  }

  // A change deep in a long list is scrolled into view on both sides, and the trees then
  // scroll together.
  void stepScrollsToTheChangeAndScrollingIsLinked() {
    QByteArray left = "{\"rows\":[";
    QByteArray right = "{\"rows\":[";
    // 400 numbers on each side that differ only at index 300 (-1 on the right), so the single
    // change lies far below the first screen of rows.
    for (int i = 0; i < 400; ++i) {
      const QByteArray sep = i == 0 ? "" : ",";
      left += sep + QByteArray::number(i);
      right += sep + QByteArray::number(i == 300 ? -1 : i);
    }
    left += "]}";
    right += "]}";
    TCompareWindow* window = Compare(left, right);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::keyClick(window, Qt::Key_F7);
    for (QTreeView* tree : {window->LeftTree, window->RightTree}) {
      QCOMPARE(PathOf(tree, tree->currentIndex()), QStringLiteral("$.rows[300]"));
      // The selected row's rectangle lies inside the viewport, so each tree was scrolled to the
      // change.
      QVERIFY(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())));
    }
    QScrollBar* left_bar = window->LeftTree->verticalScrollBar();
    QScrollBar* right_bar = window->RightTree->verticalScrollBar();
    const int left_before = left_bar->value();
    const int right_before = right_bar->value();
    // Moving either bar moves the other by the same amount, in both directions.
    left_bar->setValue(left_before - 50);
    QCOMPARE(right_bar->value(), right_before - 50);
    right_bar->setValue(right_before - 20);
    QCOMPARE(left_bar->value(), left_before - 20);
  }

  void copiesThePatch() {
    TCompareWindow* window = Compare(kLeft, kRight);
    QVERIFY(window != nullptr);
    QTest::mouseClick(window->CopyPatchButton, Qt::LeftButton);
    // The expected text comes from the window's own comparison result, so the check is that the
    // button copies exactly that patch, including a remove operation for /old.
    const std::string patch = quillmere::diff::PatchText(window->Comparison().Result);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(patch));
    QVERIFY(QGuiApplication::clipboard()->text().contains("\"op\":\"remove\",\"path\":\"/old\""));
  }

  void equalDocuments() {
    // The same members in another order, with 1.0 for 1: neither the order of keys nor the way a
    // number is written counts as a change.
    TCompareWindow* window =
        Compare(kLeft, R"({"keep":{"a":1.0},"list":[1,2],"old":1,"name":"x"})");
    QVERIFY(window != nullptr);
    QCOMPARE(window->CountLabel->text(), QStringLiteral("The documents are equal"));
    // With no changes Next is disabled, and F7 leaves either nothing or the root selected.
    QVERIFY(!window->NextButton->isEnabled());
    QTest::keyClick(window, Qt::Key_F7);
    QVERIFY(!window->LeftTree->currentIndex().isValid() ||
            PathOf(window->LeftTree, window->LeftTree->currentIndex()) == "$");
    QCOMPARE(StateOf(ItemAt(window->LeftTree, {})), TDiffState::Same);
  }

  void notesArraysComparedPositionByPosition() {
    // No element occurs once on either side and the two orders share little: more edits
    // than the alignment looks for.
    QByteArray left = "{\"a\":[";
    QByteArray right = "{\"a\":[";
    for (int i = 0; i < 20000; ++i) {
      const QByteArray sep = i == 0 ? "" : ",";
      left += sep + QByteArray::number(i % 7);
      right += sep + QByteArray::number((i * 3 + i / 5) % 6);
    }
    left += "]}";
    right += "]}";
    TCompareWindow* window = Compare(left, right);
    QVERIFY(window != nullptr);
    // The comparison lists the arrays it compared position by position, and the note names them;
    // here that is /a.
    QVERIFY(!window->Comparison().Result.PositionalArrays.empty());
    QVERIFY(!window->PositionalNote->isHidden());
    QVERIFY2(window->PositionalNote->text().contains("position by position: /a"),
             qPrintable(window->PositionalNote->text()));
  }

  // The compare window keeps its own documents: a new Parse in the main window, which
  // releases the document compared, leaves everything it shows readable.
  void newParseLeavesTheWindowWhole() {
    QPointer<TCompareWindow> window = Compare(kLeft, kRight);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Ui(*form).Memo1->SetText(QStringLiteral("[1, 2, 3]"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    // Three rows under the root show that the main window now holds the new array and has released
    // the document that was compared.
    QCOMPARE(form->TreeModel()->rowCount(form->TreeModel()->index(0, 0)), 3);
    QVERIFY(window != nullptr);
    window->LeftTree->expandAll();
    window->RightTree->expandAll();
    // Painting the fully expanded trees reads every item, so any item lost with the old document
    // would show here.
    window->LeftTree->viewport()->grab();
    QTest::keyClick(window, Qt::Key_F7);
    QCOMPARE(PathOf(window->LeftTree, window->LeftTree->currentIndex()), QStringLiteral("$.old"));
    QTest::mouseClick(window->CopyPatchButton, Qt::LeftButton);
    QVERIFY(QGuiApplication::clipboard()->text().startsWith("[{\"op\""));
    // Compared again, the new document is the left side.
    TCompareWindow* second = Compare(nullptr, "[1,3]");
    QVERIFY(second != nullptr && second != window);
    QCOMPARE(second->CountLabel->text(), QStringLiteral("1 change"));
    QVERIFY(errors.isEmpty());
  }

  // Closing the main window closes the compare windows; closing one deletes it.
  void closesWithTheMainWindow() {
    QPointer<TCompareWindow> first = Compare(kLeft, kRight);
    QPointer<TCompareWindow> second = Compare(nullptr, kLeft);
    QVERIFY(first && second);
    // Being a child of the main window is what lets findChild find it, and it ties the window's
    // lifetime to the main window.
    QVERIFY(first->parent() == form.get());
    second->close();
    // Closing deletes the window later rather than at once, hence the wait for the pointer to
    // clear.
    QTRY_VERIFY(second.isNull());
    QVERIFY(first->isVisible());
    form->close();
    // At this point the window is either already deleted or hidden.
    QVERIFY(!first.isNull() ? !first->isVisible() : true);
    QTRY_VERIFY(first.isNull());
  }

  // A file above the background threshold is read, parsed and compared off the
  // user-interface thread; Cancel drops it, otherwise the window opens when it is done.
  void largeFileRunsInTheBackground() {
    QByteArray right = "{\"big\":[";
    for (int i = 0; i < 700'000; ++i) right += (i == 0 ? "" : ",") + QByteArray::number(i);
    right += "],\"x\":1}";
    // Guards that the file stays above 4 MiB, the size the test relies on to send the compare to
    // the background.
    QVERIFY(right.size() > 4 * 1024 * 1024);
    Parse(R"({"big":[1,2],"x":2})");
    chosen = WriteFile(right);
    form->Actions()->CompareAction->trigger();
    // The action returns at once: the task is running and the busy panel shows its caption.
    QVERIFY(form->BackgroundTask()->IsRunning());
    QCOMPARE(Ui(*form).BusyPanel->Caption()->text(), QStringLiteral("Comparing"));
    form->BackgroundTask()->Cancel();
    form->BackgroundTask()->Wait();
    QCoreApplication::processEvents();
    // After cancelling, waiting for the thread and flushing events, no window has opened.
    QVERIFY(form->findChild<TCompareWindow*>() == nullptr);

    form->Actions()->CompareAction->trigger();
    // A long timeout, since the file must be read, parsed and compared before the window appears.
    QTRY_VERIFY_WITH_TIMEOUT(form->findChild<TCompareWindow*>() != nullptr, 60000);
    TCompareWindow* window = form->findChild<TCompareWindow*>();
    QCOMPARE(window->CountLabel->text(), QStringLiteral("699999 changes"));
    QVERIFY(errors.isEmpty());
  }

 private:
  QString WriteFile(const QByteArray& bytes) {
    // The counter gives each file a new name, so a file that an earlier compare in the same test
    // used is not overwritten.
    const QString name = dir.filePath(QStringLiteral("other%1.json").arg(++files));
    QFile file(name);
    // An empty name on failure, which the chooser then hands back as a cancelled choice.
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return name;
  }
  void Parse(const char* text) {
    Ui(*form).Memo1->SetText(QString::fromUtf8(text));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
  }
  // Parses `left` (unless null) in the main window and compares it with a file of `right`
  // (none chosen when null); the compare window opened, if any.
  TCompareWindow* Compare(const char* left, const QByteArray& right) {
    if (left != nullptr) Parse(left);
    chosen = right.isNull() ? QString() : WriteFile(right);
    // The children before the action are noted; the first child not among them is the new window,
    // and nullptr means none opened because the compare was refused, cancelled or is still
    // running.
    const QList<TCompareWindow*> before = form->findChildren<TCompareWindow*>();
    form->Actions()->CompareAction->trigger();
    for (TCompareWindow* window : form->findChildren<TCompareWindow*>()) {
      if (!before.contains(window)) return window;
    }
    return nullptr;
  }

  std::unique_ptr<TForm1> form;
  QStringList errors;
  QTemporaryDir dir;
  QString chosen;
  int asked = 0;
  int files = 0;
};

int main(int argc, char** argv) {
  const quillmere::testing::TOffscreenScreen screen(QSize(1280, 800));
  TApplication app(argc, argv);
  const quillmere::testing::TTemporarySettings settings(QStringLiteral("tst_compare_window"));
  TstCompareWindow test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_compare_window.moc"
