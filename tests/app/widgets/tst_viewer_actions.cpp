/*
 * Drives the viewer's menu actions on a live main window: menu order, copying values and paths
 * from the tree, subtree and level expansion, Save and Save As, Import, BSON round trips, copy as
 * code, recent files and file drops. Before every test slot, init() builds a fresh TForm1 and
 * sends error reports into the errors list, so a test checks that list instead of facing dialogs.
 * File choosers and confirmers are replaced by lambdas that record each request and return a
 * scripted answer. This lets Open, Save and Import run without user input. Most slots first click
 * Button2 to parse the input pane into the tree model, then find items by row lists through
 * IndexAt.
 */
#include "app/widgets/viewer_actions.h"

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "app/core/json_tree_model.h"
#include "app/core/tree_dump.h"
#include "app/core/viewer_document.h"
#include "app/widgets/application.h"
#include "app/widgets/main_window.h"
#include "app/widgets/memo.h"
#include "support/initial_text.h"
#include "support/widget_test_environment.h"
#include "support/window_controls.h"

using quillmere::app::TApplication;
using quillmere::app::TForm1;
using quillmere::app::TJsonTreeModel;
using quillmere::app::TViewerActions;
using quillmere::testing::kInitialTree;
using TFileRequest = TViewerActions::TFileRequest;
using quillmere::testing::Ui;

namespace {

// Writes the bytes and replaces any content. If the file cannot be opened, QVERIFY records a
// failure of the running test. It returns only from this helper, so the caller carries on.
void WriteFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Returns an empty array when the file cannot be opened, so a missing file looks the same as an
// empty one.
QByteArray ReadFile(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A Qt Test case whose private slots run in declaration order, each wrapped by init() and
// cleanup(). A slot with a _data companion runs once per data row.
class TstViewerActions : public QObject {
  Q_OBJECT

 private slots:
  // Settings are cleared before the form is built, so the window reads no size or recent files
  // left by an earlier slot. The reporter is installed before construction, so errors raised while
  // building are caught too. Waiting for exposure lets clicks and key sequences reach a mapped
  // window. The clipboard is emptied so that no copy check can pass on leftover text.
  void init() {
    errors.clear();
    QSettings().clear();
    TApplication::Instance()->SetErrorReporter([this](const QString& m) { errors << m; });
    form = std::make_unique<TForm1>();
    actions = form->Actions();
    tree = Ui(*form).TreeViewJson;
    model = form->TreeModel();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QGuiApplication::clipboard()->clear();
  }
  // Destroying the window is also when recent files get written if that has not happened yet,
  // which recentFilesReopenAndPersist relies on.
  void cleanup() { form.reset(); }

  // Only visible top-level entries count. The original MenuItem5 menu is hidden, and the added
  // File and View menus come ahead of the remaining Menu. The level menu holds nine actions;
  // expandToLevel reaches level 9 through Ctrl+9.
  void menusComeBeforeTheOriginalMenu() {
    QStringList titles;
    for (QAction* action : form->menuBar()->actions()) {
      if (action->isVisible()) titles << action->text();
    }
    QCOMPARE(titles, (QStringList{"&File", "&View", "Menu"}));
    QVERIFY(!Ui(*form).MenuItem5->menuAction()->isVisible());
    QStringList file_items;
    // Separators are skipped, so only named File entries are compared, in menu order.
    for (QAction* action : actions->FileMenu->actions()) {
      if (!action->isSeparator()) file_items << action->text();
    }
    QCOMPARE(file_items,
             (QStringList{"&Open...", "Open &Recent", "Save", "Save As\u2026", "&Import BSON...",
                          "&Export BSON...", "Compare &With\u2026", "Copy as &Code", "Quit"}));
    QCOMPARE(actions->LevelMenu->actions().size(), 9);
  }

  // Column 0 keeps its labels; column 1 holds the values in short.
  void treeShowsValuesBesideLabels() {
    // Button2 parses the pane's initial text, and the dump must match the stored initial tree.
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QCOMPARE(quillmere::app::DumpTree(*model), QString::fromUtf8(kInitialTree));
    QCOMPARE(model->columnCount(), 2);
    QVERIFY(Ui(*form).TreeViewJson->isHeaderHidden());
    // IndexAt takes row numbers starting below the root item, so {2} is the root's third child,
    // array. Its column 0 shows the label and its column 1 shows the element count.
    const QModelIndex array = model->IndexAt({2});
    QCOMPARE(model->data(array).toString(), QStringLiteral("array : []"));
    QCOMPARE(model->data(array.siblingAtColumn(1)).toString(), QStringLiteral("[3]"));
    QCOMPARE(model->data(model->IndexAt({0}).siblingAtColumn(1)).toString(),
             QStringLiteral("\"bar\""));
    // Clicking either column is a click on the item.
    tree->expandAll();
    // The click hits the centre of the value cell in column 1. The path box and output pane still
    // get the item's path and string text, as a column 0 click would give.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(model->IndexAt({0}).siblingAtColumn(1)).center());
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$.foo"));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("bar"));
  }

  // Each row gives the input text, the row list of the item to select, the shortcut to press and
  // the exact clipboard text expected.
  void nodeShortcutsCopy_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("copied");
    // An empty input tells nodeShortcutsCopy to keep the pane's initial text.
    const QString initial;  // the input pane's initial text
    const QList<int> foo{0};
    // {2, 2, 1} walks to array, then its third element (an object), then that object's second
    // member, subarray.
    const QList<int> subarray{2, 2, 1};
    QTest::newRow("value of a string") << initial << foo << QKeySequence("Ctrl+C") << "\"bar\"";
    QTest::newRow("string text") << initial << foo << QKeySequence("Ctrl+Alt+C") << "bar";
    QTest::newRow("name") << initial << foo << QKeySequence("Ctrl+Shift+N") << "foo";
    // Ctrl+C gives the value indented with tabs and a trailing line break. Ctrl+Shift+C gives the
    // compact form without one.
    QTest::newRow("value indented")
        << initial << subarray << QKeySequence("Ctrl+C") << "[\n\t100,\n\t200\n]\n";
    QTest::newRow("value compact")
        << initial << subarray << QKeySequence("Ctrl+Shift+C") << "[100,200]";
    QTest::newRow("path") << initial << subarray << QKeySequence("Ctrl+Shift+P")
                          << "$.array[2].subarray";
    QTest::newRow("normalized") << initial << subarray << QKeySequence("Ctrl+Alt+P")
                                << "$['array'][2]['subarray']";
    // An empty row list selects the root item, whose normalized path is just $.
    QTest::newRow("root normalized") << "[1]" << QList<int>{} << QKeySequence("Ctrl+Alt+P") << "$";
    // The key holds an apostrophe, a backslash and a newline, and each is escaped inside the
    // single-quoted normalized segment. Rows {0, 1} pick that member's second element, so the path
    // ends in [1].
    QTest::newRow("escaped normalized") << "{\"it's\\\\\\n\": [0, 1]}" << QList<int>{0, 1}
                                        << QKeySequence("Ctrl+Alt+P") << "$['it\\'s\\\\\\n'][1]";
    QTest::newRow("pointer") << initial << subarray << QKeySequence("Ctrl+Shift+J")
                             << "/array/2/subarray";
    QTest::newRow("bracket") << initial << subarray << QKeySequence("Ctrl+Shift+B")
                             << "$[\"array\"][2][\"subarray\"]";
    // Rows {2, 1} select the array's second element, whose name is its index, 1.
    QTest::newRow("element name") << initial << QList<int>{2, 1} << QKeySequence("Ctrl+Shift+N")
                                  << "1";
    QTest::newRow("root value") << "[1,{\"a\":null}]" << QList<int>{}
                                << QKeySequence("Ctrl+Shift+C") << "[1,{\"a\":null}]";
    // The root's JSON Pointer is the empty string, while the normalized and bracket forms give $.
    QTest::newRow("root pointer") << "[1]" << QList<int>{} << QKeySequence("Ctrl+Shift+J") << "";
    QTest::newRow("root bracket") << "[1]" << QList<int>{} << QKeySequence("Ctrl+Shift+B") << "$";
    // Names the dotted form cannot carry stay whole in every form: the shown path quotes them.
    const QString odd = QStringLiteral("{\"a.b\": [{\"x/y~z\": \"q\\\"uote\"}]}");
    QTest::newRow("odd path") << odd << QList<int>{0, 0, 0} << QKeySequence("Ctrl+Shift+P")
                              << "$[\"a.b\"][0][\"x/y~z\"]";
    QTest::newRow("odd pointer") << odd << QList<int>{0, 0, 0} << QKeySequence("Ctrl+Shift+J")
                                 << "/a.b/0/x~1y~0z";
    QTest::newRow("odd normalized")
        << odd << QList<int>{0, 0, 0} << QKeySequence("Ctrl+Alt+P") << "$['a.b'][0]['x/y~z']";
    QTest::newRow("odd bracket") << odd << QList<int>{0, 0, 0} << QKeySequence("Ctrl+Shift+B")
                                 << "$[\"a.b\"][0][\"x/y~z\"]";
    // The value form keeps the JSON escape of the inner quote, while Ctrl+Alt+C copies the raw
    // text with a bare quote.
    QTest::newRow("odd value") << odd << QList<int>{0, 0, 0} << QKeySequence("Ctrl+C")
                               << "\"q\\\"uote\"";
    QTest::newRow("odd text") << odd << QList<int>{0, 0, 0} << QKeySequence("Ctrl+Alt+C")
                              << "q\"uote";
  }
  // The tree gets the focus before the shortcut is sent, because the copy shortcuts belong to it
  // only while it is focused.
  void nodeShortcutsCopy() {
    QFETCH(QString, input);
    QFETCH(QList<int>, rows);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, copied);
    if (!input.isEmpty()) Ui(*form).Memo1->SetText(input);
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    // The braces build IndexAt's row list from the fetched list's range. The QVERIFY catches a row
    // list that walks past the tree.
    const QModelIndex item = model->IndexAt({rows.begin(), rows.end()});
    QVERIFY(item.isValid());
    tree->setFocus();
    tree->setCurrentIndex(item);
    QTest::keySequence(tree, keys);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // No shortcut may report an error, the root rows included.
    QVERIFY(errors.isEmpty());
  }

  // The copy shortcut belongs to the tree only while it has the focus.
  void copyInAPaneStaysThePanesCopy() {
    // A tree item is current, but the input editor has the focus and a full selection. The
    // standard Copy must therefore copy the pane's text rather than the node.
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    tree->setCurrentIndex(model->IndexAt({0}));
    Ui(*form).Memo1->SetText(QStringLiteral("pane text"));
    QPlainTextEdit* editor = Ui(*form).Memo1->Editor();
    editor->setFocus();
    editor->selectAll();
    QTest::keySequence(editor, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("pane text"));
  }

  // NodeMenu hands back a menu the caller owns, and the unique_ptr deletes it at scope end. Its
  // entries are the copy actions followed by the subtree expand and collapse actions.
  void contextMenuHoldsTheNodeActions() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    tree->setCurrentIndex(model->IndexAt({2}));
    const std::unique_ptr<QMenu> menu = actions->NodeMenu();
    QStringList texts;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) texts << action->text();
    }
    QCOMPARE(texts,
             (QStringList{"Copy &Value", "Copy Value &Compact", "Copy &String Text", "Copy &Name",
                          "Copy &Path", "Copy Normali&zed Path", "Copy JSON &Pointer",
                          "Copy &Bracket Path", "&Expand Subtree", "C&ollapse Subtree"}));
    // A string's raw text is offered for strings only.
    QVERIFY(!actions->CopyStringAction->isEnabled());
    // The current item was array, which left the string action disabled. Moving to {0}, the string
    // foo, enables it, and triggering it copies the bare text.
    tree->setCurrentIndex(model->IndexAt({0}));
    QVERIFY(actions->CopyStringAction->isEnabled());
    actions->CopyStringAction->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bar"));
    // After a failed Parse the root item stands alone, without a value to copy.
    Ui(*form).Memo1->SetText(QStringLiteral("{"));
    // Parsing the lone brace fails. errors is cleared afterwards, so nothing that parse reported
    // is kept.
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    errors.clear();
    tree->setCurrentIndex(model->index(0, 0));
    // Copy Value goes disabled for the lone root item, while Copy Name stays enabled.
    QVERIFY(!actions->CopyValueAction->isEnabled());
    QVERIFY(actions->CopyNameAction->isEnabled());
  }

  // Ctrl+E expands the current item and every descendant but leaves the sibling bar closed.
  // Ctrl+Shift+E collapses that same subtree and leaves the root's expansion alone.
  void subtreeExpandAndCollapse() {
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    const QModelIndex root = model->index(0, 0);
    const QModelIndex bar = model->IndexAt({1});
    const QModelIndex array = model->IndexAt({2});
    const QModelIndex element = model->IndexAt({2, 2});
    const QModelIndex subarray = model->IndexAt({2, 2, 1});
    // The root is expanded first so the end can check that collapsing array left it open.
    tree->expand(root);
    tree->setFocus();
    tree->setCurrentIndex(array);
    QTest::keySequence(tree, QKeySequence("Ctrl+E"));
    QVERIFY(tree->isExpanded(array));
    QVERIFY(tree->isExpanded(element));
    QVERIFY(tree->isExpanded(subarray));
    QVERIFY(!tree->isExpanded(bar));
    QTest::keySequence(tree, QKeySequence("Ctrl+Shift+E"));
    QVERIFY(!tree->isExpanded(array));
    QVERIFY(!tree->isExpanded(element));
    QVERIFY(!tree->isExpanded(subarray));
    QVERIFY(tree->isExpanded(root));
  }

  // The tree view lays out expanded items recursively, so Expand Subtree stops at a depth
  // the stack holds; a document nested far deeper stays usable.
  void subtreeExpandOfADeepDocument() {
    // 200000 nested empty arrays form one chain of single children.
    const int depth = 200000;
    Ui(*form).Memo1->SetText(QString(depth, u'[') + QString(depth, u']'));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    tree->setFocus();
    tree->setCurrentIndex(model->index(0, 0));
    QTest::keySequence(tree, QKeySequence("Ctrl+E"));
    // Zeros from the root name the item that many levels down. The item 998 levels down must be
    // expanded and the one 1001 levels down must not, so the cut-off lies between them.
    std::vector<int> rows(998, 0);
    QVERIFY(tree->isExpanded(model->IndexAt(rows)));
    rows.resize(1001, 0);
    QVERIFY(!tree->isExpanded(model->IndexAt(rows)));
    // Collapse must close the whole expanded chain, checked at the root and again 500 levels down.
    QTest::keySequence(tree, QKeySequence("Ctrl+Shift+E"));
    QVERIFY(!tree->isExpanded(model->index(0, 0)));
    rows.resize(500);
    QVERIFY(!tree->isExpanded(model->IndexAt(rows)));
  }

  // Each row lists the paths of items with children that are expected expanded after Ctrl+<level>,
  // in depth-first row order. The root counts as level 1, bar and array open at 2, and the array's
  // object at 3. subarray needs 4, so level 9 opens everything.
  void expandToLevel_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("expanded");
    QTest::newRow("1") << 1 << QStringList{"$"};
    QTest::newRow("2") << 2 << QStringList{"$", "$.bar", "$.array"};
    QTest::newRow("3") << 3 << QStringList{"$", "$.bar", "$.array", "$.array[2]"};
    QTest::newRow("9") << 9
                       << QStringList{"$", "$.bar", "$.array", "$.array[2]", "$.array[2].subarray"};
  }
  void expandToLevel() {
    QFETCH(int, level);
    QFETCH(QStringList, expanded);
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    // Expanding everything first shows that the level action also closes items deeper than the
    // level, not only opens shallower ones.
    tree->expandAll();
    // The shortcut goes to the form while the input editor has the focus, so level shortcuts must
    // work away from the tree.
    Ui(*form).Memo1->Editor()->setFocus();
    QTest::keySequence(form.get(), QKeySequence(QStringLiteral("Ctrl+%1").arg(level)));
    QStringList seen;
    // This is a depth-first walk with an explicit stack. Children are pushed last row first so
    // they pop in row order, which keeps seen in the same order as the expected list.
    std::vector<QModelIndex> pending{model->index(0, 0)};
    while (!pending.empty()) {
      const QModelIndex item = pending.back();
      pending.pop_back();
      // Expanding to a level marks the leaves of that level too; only items with children
      // show it.
      if (tree->isExpanded(item) && model->hasChildren(item)) seen << model->Path(item);
      for (int row = model->rowCount(item) - 1; row >= 0; --row) {
        pending.push_back(model->index(row, 0, item));
      }
    }
    QCOMPARE(seen, expanded);
  }

  // With no current file, Save asks for a SaveText target. An empty answer cancels and writes
  // nothing. The next Save writes the pane as UTF-8, so the accented letter becomes its two-byte
  // encoding, and the name joins the recent files.
  void saveWritesTheInputPane() {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("saved.json"));
    QList<TFileRequest> asked;
    QString answer;
    // The lambda records each request and returns answer as it stands at call time. Changing
    // answer later changes what the next request gets.
    actions->SetFileChooser([&](TFileRequest request) {
      asked << request;
      return answer;
    });
    Ui(*form).Memo1->SetText(QString::fromUtf16(u"{\"\u00E9\": 1}\n"));
    actions->SaveAction->trigger();  // cancelled
    QVERIFY(!QFile::exists(name));
    answer = name;
    QTest::keySequence(form.get(), QKeySequence::Save);
    QCOMPARE(asked, (QList<TFileRequest>{TFileRequest::SaveText, TFileRequest::SaveText}));
    QCOMPARE(ReadFile(name), QByteArray("{\"\xC3\xA9\": 1}\n"));
    QCOMPARE(actions->RecentFiles().Files(), QStringList{name});
    // A folder that does not exist is reported; the window carries on.
    answer = dir.filePath(QStringLiteral("no/such.json"));
    // Ctrl+Shift+S is Save As. A path under a missing folder cannot be written, and exactly one
    // error starting with Cannot save file is reported.
    QTest::keySequence(form.get(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QStringLiteral("Cannot save file")),
             qPrintable(errors.first()));
  }

  // The title names the file the text came from, marked while the text differs from it;
  // Save writes back there, Save As asks and takes the new name.
  void saveWritesBackToTheOpenedFile() {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.json"));
    const QString second = dir.filePath(QStringLiteral("second.json"));
    WriteFile(first, "{\"a\": 1}");
    QList<TFileRequest> asked;
    actions->SetFileChooser([&](TFileRequest request) {
      asked << request;
      return second;
    });
    const auto caption = [&] { return form->windowHandle()->title(); };
    // With no file the title is the bare application name. Typing into the pane appends the *
    // mark.
    QCOMPARE(caption(), QStringLiteral("Quillmere"));
    QPlainTextEdit* editor = Ui(*form).Memo1->Editor();
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("x"));
    QCOMPARE(caption(), QStringLiteral("Quillmere*"));

    // Open uses the form's own chooser, which is separate from the actions' chooser that Save As
    // uses.
    form->SetFileChooser([&] { return first; });
    QTest::keySequence(form.get(), QKeySequence::Open);
    QCOMPARE(caption(), QStringLiteral("first.json - Quillmere"));
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" "));
    QCOMPARE(caption(), QStringLiteral("first.json* - Quillmere"));
    // After the space is undone the title loses its mark, so an edit followed by its undo counts
    // as unchanged.
    QTest::keySequence(editor, QKeySequence::Undo);
    QCOMPARE(caption(), QStringLiteral("first.json - Quillmere"));
    // Return at the end adds a trailing line break, the only difference the next Save writes to
    // first.json.
    QTest::keyClick(editor, Qt::Key_Return);

    // Save with a current file writes straight back without the chooser, so asked stays empty.
    QTest::keySequence(form.get(), QKeySequence::Save);
    QVERIFY(asked.isEmpty());
    QCOMPARE(ReadFile(first), QByteArray("{\"a\": 1}\n"));
    QCOMPARE(caption(), QStringLiteral("first.json - Quillmere"));

    // Save As asks once, writes second.json, makes it current and puts it ahead of first in the
    // recent list.
    QTest::keySequence(form.get(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    QCOMPARE(asked, QList<TFileRequest>{TFileRequest::SaveText});
    QCOMPARE(ReadFile(second), QByteArray("{\"a\": 1}\n"));
    QCOMPARE(caption(), QStringLiteral("second.json - Quillmere"));
    QCOMPARE(actions->RecentFiles().Files(), (QStringList{second, first}));
    // A name's own "[*]" stays in the title.
    form->SetCurrentFile(dir.filePath(QStringLiteral("a[*].json")));
    QCOMPARE(caption(), QStringLiteral("a[*].json - Quillmere"));
    form->SetCurrentFile(second);
    // From now on Save writes the second file.
    QTest::keyClick(editor, Qt::Key_Return);
    // The chooser is not asked again, first.json is untouched, and second.json gains one more line
    // break.
    QTest::keySequence(form.get(), QKeySequence::Save);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(ReadFile(second), QByteArray("{\"a\": 1}\n\n"));
    QCOMPARE(ReadFile(first), QByteArray("{\"a\": 1}\n"));
    QVERIFY(errors.isEmpty());
  }

  // Quit closes the window, which remembers its size for the next run.
  void quitClosesTheWindow() {
    // init cleared the settings, so no size is stored before Ctrl+Q. Afterwards the stored size
    // equals the window's size.
    QVERIFY(!QSettings().contains(QStringLiteral("Window/Size")));
    QTest::keySequence(form.get(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QVERIFY(!form->isVisible());
    QCOMPARE(QSettings().value(QStringLiteral("Window/Size")).toSize(), form->size());
  }

  // Import then Save over the same file, with no edit between, gives the file's bytes:
  // the byte-order mark and the kind of line break are written back as found, and every
  // character the pane shows is the file's (separators, marks, spaces at line ends).
  void importThenSaveGivesTheSameBytes_data() {
    // Each row is a file's exact bytes, covering LF, CR LF and CR breaks, a byte-order mark, no
    // final break and empty input.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("LF") << QByteArray("{\n  \"a\": 1\n}\n");
    QTest::newRow("CR LF") << QByteArray("{\r\n  \"a\": 1\r\n}\r\n");
    QTest::newRow("CR") << QByteArray("{\r  \"a\": 1\r}");
    QTest::newRow("byte-order mark, CR LF") << QByteArray("\xEF\xBB\xBF[1,\r\n 2]   \r\n\r\n");
    QTest::newRow("no line break") << QByteArray("[1]");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other characters") << QByteArray(
        "[\"\xE2\x80\xA8 \xEF\xBB\xBF \xC2\x85 \xC2\xA0 \x0C\x0B\x1F\x7F "
        "\xEF\xBF\xBD \xF0\x9F\x98\x80\"]\t\r\n");
  }
  void importThenSaveGivesTheSameBytes() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("doc.json"));
    WriteFile(name, bytes);
    bool asked = false;
    // Used as the return value, the assignment both records the call and answers yes. Because
    // these files need no change, it must never be called.
    actions->SetConfirmer([&](const QString&) { return asked = true; });
    // The chooser answers with the imported file's own name, so Save reaches that file whether or
    // not it asks for one.
    actions->SetFileChooser([&](TFileRequest) { return name; });
    form->ImportFile(name);
    // When the pane holds the file exactly, the notice label stays hidden.
    QVERIFY(Ui(*form).NoticeLabel->isHidden());
    actions->SaveAction->trigger();
    QVERIFY(errors.isEmpty());
    QVERIFY(!asked);
    QCOMPARE(ReadFile(name), bytes);
  }

  // What the pane cannot hold (bytes that are no UTF-8, NUL characters, line breaks of
  // mixed kinds) is told on Import, and Save asks before it overwrites the file; saving
  // elsewhere does not ask.
  void importTellsAndSaveAsksWhatTheTextCannotHold_data() {
    // Each row gives the file's bytes, the change list Import reports, and the bytes any later
    // Save writes.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("invalid UTF-8")
        << QByteArray("[\"\xFF\xC3\"]\n") << "2 invalid UTF-8 sequences became U+FFFD"
        << QByteArray("[\"\xEF\xBF\xBD\xEF\xBF\xBD\"]\n");
    // The explicit length 7 keeps the embedded NUL, where a C string would end.
    QTest::newRow("NUL") << QByteArray("[1,\0 2]", 7) << "1 NUL character was dropped"
                         << QByteArray("[1, 2]");
    // In both mixed rows, every break is saved as the kind that occurs first in the file.
    QTest::newRow("mixed line breaks")
        << QByteArray("[1,\r\n2,\n3]")
        << "line breaks of mixed kinds (CR LF, LF) are saved as CR LF"
        << QByteArray("[1,\r\n2,\r\n3]");
    // The editor takes U+2029 for the end of a line.
    QTest::newRow("paragraph separators")
        << QByteArray("[1,\xE2\x80\xA9 2\xE2\x80\xA9]")
        << "2 paragraph separators (U+2029) became line breaks" << QByteArray("[1,\n 2\n]");
    // Length 14 keeps the NUL. The notes are joined by semicolons in the order invalid UTF-8, NUL,
    // line breaks, and the byte-order mark is kept.
    QTest::newRow("all of them")
        << QByteArray("\xEF\xBB\xBF[\"\x80\",\0\r1\r\n]", 14)
        << "1 invalid UTF-8 sequence became U+FFFD; 1 NUL character was dropped; line breaks "
           "of mixed kinds (CR LF, CR) are saved as CR"
        << QByteArray("\xEF\xBB\xBF[\"\xEF\xBF\xBD\",\r1\r]");
  }
  void importTellsAndSaveAsksWhatTheTextCannotHold() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, changes);
    QFETCH(QByteArray, saved);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("doc.json"));
    const QString other = dir.filePath(QStringLiteral("other.json"));
    WriteFile(name, bytes);
    form->ImportFile(name);
    QVERIFY(Ui(*form).NoticeLabel->isVisible());
    QCOMPARE(Ui(*form).NoticeLabel->text(),
             QStringLiteral("Import changed the text: %1.").arg(changes));
    // The notice stays after a Parse (which adds its own) and goes with the next text.
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(Ui(*form).NoticeLabel->text().startsWith(QStringLiteral("Import changed the text")));

    QStringList questions;
    bool answer = false;
    // The confirmer records each question and returns answer, which declines at first.
    actions->SetConfirmer([&](const QString& question) {
      questions << question;
      return answer;
    });
    QString target = name;
    actions->SetFileChooser([&](TFileRequest) { return target; });
    actions->SaveAction->trigger();  // declined: the file stays as it was
    // The question names the file and repeats the change list that the notice showed.
    const QString question =
        QStringLiteral("Saving will not give back the bytes of \"%1\": %2. Save anyway?")
            .arg(name, changes);
    QCOMPARE(questions, QStringList{question});
    QCOMPARE(ReadFile(name), bytes);
    target = other;
    actions->SaveAsAction->trigger();  // elsewhere: no question
    QCOMPARE(questions.size(), 1);
    QCOMPARE(ReadFile(other), saved);
    target = name;
    answer = true;
    // Saving over the original asks again, as the second question. Because it is agreed to this
    // time, the changed bytes are written.
    actions->SaveAsAction->trigger();
    QCOMPARE(questions.size(), 2);
    QCOMPARE(ReadFile(name), saved);
    QVERIFY(errors.isEmpty());

    // Text from elsewhere is saved as UTF-8 with LF, without asking.
    form->Button6Click();
    QVERIFY(Ui(*form).NoticeLabel->isHidden());
    Ui(*form).Memo1->SetText(QStringLiteral("[1,\n2]"));
    actions->SaveAction->trigger();
    QCOMPARE(questions.size(), 2);
    QCOMPARE(ReadFile(name), QByteArray("[1,\n2]"));
  }

  // Export followed by import into an emptied pane gives the document back as JSON indented by
  // four spaces. Parsing that text rebuilds the initial tree.
  void bsonExportAndImportRoundTrip() {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("doc.bson"));
    actions->SetFileChooser([&](TFileRequest) { return name; });
    // Nothing parsed yet: nothing to export, and no file is asked for.
    actions->ExportBsonAction->trigger();
    // This exact message is the single error reported, and no file is written.
    QCOMPARE(errors, QStringList{"There is no document to export. Parse one first."});
    QVERIFY(!QFile::exists(name));

    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    actions->ExportBsonAction->trigger();
    QVERIFY(QFile::exists(name));
    Ui(*form).Memo1->SetText(QString());
    actions->ImportBsonAction->trigger();
    QCOMPARE(Ui(*form).Memo1->Text(),
             QStringLiteral("{\n    \"foo\": \"bar\",\n    \"bar\": {\n        \"key\": \"value\"\n"
                            "    },\n    \"array\": [\n        10,\n        20,\n        {\n"
                            "            \"key1\": \"value1\",\n            \"subarray\": [\n"
                            "                100,\n                200\n            ],\n"
                            "            \"key2\": \"value2\"\n        }\n    ]\n}"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QCOMPARE(quillmere::app::DumpTree(*model), QString::fromUtf8(kInitialTree));

    // Malformed bytes are reported and the pane keeps its text.
    WriteFile(name, QByteArray("\x05\x00\x00", 3));
    errors.clear();
    const QString before = Ui(*form).Memo1->Text();
    actions->ImportBsonAction->trigger();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(Ui(*form).Memo1->Text(), before);
  }

  // kind indexes the writer, builder and string-constant actions. Each works from the input pane's
  // text, since no Parse happens first.
  void copyAsCodeUsesTheInputPane_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::newRow("writer") << 0
                            << "\nWriter.StartObject;\nWriter.PropertyName('a');\n"
                               "Writer.WriteValue(1);\nWriter.WriteEndObject;";
    QTest::newRow("builder") << 1 << "Builder\n.BeginObject\n  .Add('a', 1)\n.EndObject";
    // The constant form takes the pane's text reindented with four spaces and emits one quoted
    // piece per line, joined by SLineBreak.
    QTest::newRow("constant") << 2
                              << "var\n  S: string;\nbegin\n  S := ''\n  + '{' + SLineBreak\n"
                                 "  + '    \"a\": 1' + SLineBreak\n  + '}';\nend;\n";
  }
  void copyAsCodeUsesTheInputPane() {
    QFETCH(int, kind);
    QFETCH(QString, code);
    QAction* const action[] = {actions->CodeWriterAction, actions->CodeBuilderAction,
                               actions->CodeStringAction};
    Ui(*form).Memo1->SetText(QStringLiteral("{\"a\":1}"));
    action[kind]->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), code);
  }

  // Button5 imports through the form's chooser, and Open picks the same file again. Opening second
  // then puts it at the front, most recent first.
  void recentFilesReopenAndPersist() {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.json"));
    const QString second = dir.filePath(QStringLiteral("second.json"));
    WriteFile(first, "{\"first\": 1}");
    WriteFile(second, "{\"second\": 2}");
    form->SetFileChooser([&] { return first; });
    QTest::mouseClick(Ui(*form).Button5, Qt::LeftButton);
    actions->OpenAction->trigger();  // the same file again: listed once
    form->SetFileChooser([&] { return second; });
    QTest::keySequence(form.get(), QKeySequence::Open);
    QCOMPARE(actions->RecentFiles().Files(), (QStringList{second, first}));

    // Entry 0 is second and entry 1 is first, each action carrying its path in data(). Triggering
    // an entry reopens that file and moves it to the front.
    const QList<QAction*> entries = actions->RecentMenu->actions();
    QCOMPARE(entries.at(1)->data().toString(), first);
    entries.at(1)->trigger();
    QCOMPARE(Ui(*form).Memo1->Text(), QStringLiteral("{\"first\": 1}"));
    QCOMPARE(actions->RecentFiles().Files(), (QStringList{first, second}));

    // Written once the window has been idle for a moment.
    QTRY_COMPARE(QSettings().value(QStringLiteral("RecentFiles")).toStringList(),
                 (QStringList{first, second}));
    // A new window (a new run) sees the same list.
    form.reset();
    // The new window is never shown; its recent list already comes from the settings.
    form = std::make_unique<TForm1>();
    actions = form->Actions();
    QCOMPARE(actions->RecentFiles().Files(), (QStringList{first, second}));

    // A file that has gone is reported and leaves the list.
    QFile::remove(second);
    // Entry 1 is now second, which is gone from disk. Triggering it reports one error and drops
    // it, leaving only first.
    actions->RecentMenu->actions().at(1)->trigger();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(actions->RecentFiles().Files(), QStringList{first});

    // The clear entry is found among the menu's children by its object name.
    actions->RecentMenu->findChild<QAction*>(QStringLiteral("ClearRecentAction"))->trigger();
    QVERIFY(actions->RecentFiles().Files().isEmpty());
    // Written when the window closes, if not before.
    form.reset();
    // With the list empty, closing the window must leave an empty stored list.
    QVERIFY(QSettings().value(QStringLiteral("RecentFiles")).toStringList().isEmpty());
  }

  // Open and Open Recent show the new document: its tree, and nothing of the previous
  // document in the path box and the output pane.
  void openShowsTheNewDocument_data() {
    QTest::addColumn<bool>("recent");
    QTest::newRow("open") << false;
    QTest::newRow("open recent") << true;
  }
  void openShowsTheNewDocument() {
    QFETCH(bool, recent);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("opened.json"));
    WriteFile(name, "{\"opened\": [7]}");
    if (recent) {
      form->SetFileChooser([&] { return name; });
      QTest::mouseClick(Ui(*form).Button5, Qt::LeftButton);  // Import: into the recent files
    }
    Ui(*form).Memo1->SetText(QStringLiteral("{\"foo\": \"bar\"}"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    // An item is selected so the path box and output pane hold the old document's details before
    // the new one comes in.
    tree->setCurrentIndex(model->IndexAt({0}));
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$.foo"));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("bar"));

    form->SetFileChooser([&] { return name; });
    if (recent) {
      // Entry 0 is the file imported above, the only one in the list.
      actions->RecentMenu->actions().at(0)->trigger();
    } else {
      actions->OpenAction->trigger();
    }
    QCOMPARE(Ui(*form).Memo1->Text(), QStringLiteral("{\"opened\": [7]}"));
    // Open also parses, so the tree shows the new document without a Parse click.
    QCOMPARE(quillmere::app::DumpTree(*model),
             QStringLiteral("$\t$\n  opened : []\t$.opened\n    Array[0]\t$.opened[0]\n"));
    QVERIFY(Ui(*form).EditPath->text().isEmpty());
    QVERIFY(Ui(*form).Memo2->Text().isEmpty());
    // ChangedNotice stays hidden, unlike after Import alone, which shows it.
    QVERIFY(Ui(*form).ChangedNotice->isHidden());
    QVERIFY(errors.isEmpty());
  }

  // Import alone fills the input pane and leaves the tree, which the status bar then says.
  void importLeavesTheTreeAndSaysSo() {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("imported.json"));
    WriteFile(name, "[1]");
    // Parsing first gives a tree. Import through Button5 then changes only the pane, and the
    // notice says the two differ.
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    form->SetFileChooser([&] { return name; });
    QTest::mouseClick(Ui(*form).Button5, Qt::LeftButton);
    QCOMPARE(quillmere::app::DumpTree(*model), QString::fromUtf8(kInitialTree));
    QVERIFY(Ui(*form).ChangedNotice->isVisible());
  }

  // A file dropped anywhere on the window, the panes included, is imported and parsed.
  void droppedFileIsImportedAndParsed_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("input pane") << "Memo1";
    QTest::newRow("tree") << "TreeViewJson";
    QTest::newRow("button") << "Button2";
  }
  void droppedFileIsImportedAndParsed() {
    QFETCH(QString, target);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("dropped.json"));
    WriteFile(name, "[1, {\"a\": null}, [2]]");
    // Widgets are found by object name. For the pane and the tree the events go to the viewport,
    // where a scroll area's drag and drop events arrive.
    QWidget* widget = form->findChild<QWidget*>(target);
    QVERIFY(widget != nullptr);
    if (target == QStringLiteral("Memo1")) widget = Ui(*form).Memo1->Editor()->viewport();
    if (target == QStringLiteral("TreeViewJson")) widget = tree->viewport();

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(name)});
    // The text is set to the path as well. The drop must still be taken as a file, putting its
    // content in the pane rather than the path.
    mime.setText(name);
    const QPoint at = widget->rect().center();
    // Events are sent directly to the widget, enter first and then drop, and each must be
    // accepted.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(Ui(*form).Memo1->Text(), QStringLiteral("[1, {\"a\": null}, [2]]"));
    QCOMPARE(quillmere::app::DumpTree(*model),
             QStringLiteral("$\t$\n  Array[0]\t$[0]\n  Array[1] : {}\t$[1]\n    a\t$[1].a\n"
                            "  Array[2] : []\t$[2]\n    Array[0]\t$[2][0]\n"));
    // The parsed document's WrappedArray flag is set for this file, whose top level is an array.
    QVERIFY(form->Document().WrappedArray());
    // A dropped file also joins the recent files.
    QCOMPARE(actions->RecentFiles().Files(), QStringList{name});
    QVERIFY(errors.isEmpty());
  }

  void droppedFileThatCannotBeReadIsReported() {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/nonexistent/x.json"))});
    // The drop goes to the form itself, at the centre of the main panel.
    const QPoint at = Ui(*form).Panel_main->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().startsWith(QStringLiteral("Cannot open file")));
    // The model has no rows because the fresh window has parsed nothing yet and the failed drop
    // parsed nothing either.
    QCOMPARE(model->rowCount(), 0);  // not parsed
  }

 private:
  // Owns the window under test. cleanup resets it, and recentFilesReopenAndPersist replaces it
  // mid-test.
  std::unique_ptr<TForm1> form;
  // Pointers into form, set in init and valid only while that form lives.
  TViewerActions* actions = nullptr;
  QTreeView* tree = nullptr;
  TJsonTreeModel* model = nullptr;
  // Messages the installed reporter receives, emptied in init.
  QStringList errors;
};

int main(int argc, char** argv) {
  // The offscreen screen of known size is set up before the application exists.
  const quillmere::testing::TOffscreenScreen screen(QSize(1280, 800));
  TApplication app(argc, argv);
  // Recent files are kept in a settings file of this run only.
  const quillmere::testing::TTemporarySettings settings(QStringLiteral("tst_viewer_actions"));
  // qExec runs every private slot while the settings object stays alive until main returns.
  TstViewerActions test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer_actions.moc"
