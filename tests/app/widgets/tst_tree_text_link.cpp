// The tree and the input pane following each other (TTreeTextLink in the main window).
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTreeView>
#include <QtTest>
#include <memory>
#include <vector>

#include "app/core/json_tree_model.h"
#include "app/core/viewer_document.h"
#include "app/widgets/application.h"
#include "app/widgets/large_text_view.h"
#include "app/widgets/main_window.h"
#include "app/widgets/memo.h"
#include "app/widgets/tree_text_link.h"
#include "support/widget_test_environment.h"
#include "support/window_controls.h"

using quillmere::app::TApplication;
using quillmere::app::TForm1;
using quillmere::app::TTreeTextLink;
using quillmere::testing::Ui;

namespace {

// The text mixes lax cases: an escaped quote inside a string, an unquoted key tags and an unquoted
// element a, a string holding a bracket, a repeated "title" key and an exponent number, so that
// text ranges must be found past quotes, brackets and duplicate names.
const QString kStore = QStringLiteral(
    "{\n"
    "  \"store\": {\n"
    "    \"book\": [\n"
    "      {\"title\": \"Sayings\", \"price\": 8.95},\n"
    "      {\"title\": \"Sword \\\"of\\\" Honour\", tags: [a, \"b]\"]},\n"
    "      {\"title\": \"Moby Dick\", \"title\": \"again\"}\n"
    "    ]\n"
    "  },\n"
    "  \"n\": -1.5e3\n"
    "}");

}  // namespace

// Each test gets a new window and the TTreeTextLink found by its object name; cleanup fails with
// the list of any reported errors.
class TstTreeTextLink : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    errors.clear();
    TApplication::Instance()->SetErrorReporter([this](const QString& m) { errors << m; });
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    link = form->findChild<TTreeTextLink*>(QStringLiteral("TreeTextLink"));
    QVERIFY(link != nullptr);
  }
  void cleanup() {
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    form.reset();
  }

  // The current item's text is selected in Memo1 (a member from its name's quote), and the
  // breadcrumb names its path.
  void TreeItemSelectsItsText_data() {
    // path holds row numbers from the root, as IndexAt takes them, and an empty path is the root
    // itself.
    QTest::addColumn<std::vector<int>>("path");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("crumbs");
    QTest::newRow("member") << std::vector<int>{1} << "\"n\": -1.5e3"
                            << "$ › n";
    QTest::newRow("element") << std::vector<int>{0, 0, 1}
                             << "{\"title\": \"Sword \\\"of\\\" Honour\", tags: [a, \"b]\"]}"
                             << "$ › store › book › [1]";
    QTest::newRow("unquoted") << std::vector<int>{0, 0, 1, 1, 1} << "\"b]\""
                              << "$ › store › book › [1] › tags › [1]";
    QTest::newRow("second of a name") << std::vector<int>{0, 0, 2, 1} << "\"title\": \"again\""
                                      << "$ › store › book › [2] › title";
    // The container's text runs from its name's quote to its closing brace: indexOf("\n  },") + 4
    // covers the newline, two spaces and brace, and stops before the comma.
    QTest::newRow("container") << std::vector<int>{0}
                               << kStore.mid(
                                      kStore.indexOf("\"store\""),
                                      kStore.indexOf("\n  },") + 4 - kStore.indexOf("\"store\""))
                               << "$ › store";
    QTest::newRow("root") << std::vector<int>{} << kStore << "$";
  }
  // Clearing the current index first makes the next setCurrentIndex a real change, so the link
  // reacts even if the item was already current.
  void TreeItemSelectsItsText() {
    QFETCH(std::vector<int>, path);
    QFETCH(QString, selected);
    QFETCH(QString, crumbs);
    ParseText(kStore);
    const QModelIndex item = form->TreeModel()->IndexAt(path);
    QVERIFY(item.isValid());
    Ui(*form).TreeViewJson->setCurrentIndex(QModelIndex());
    Ui(*form).TreeViewJson->setCurrentIndex(item);
    QCOMPARE(SelectedText(), selected);
    // The cursor stands at the start, so the value's first line is in view.
    QCOMPARE(Ui(*form).Memo1->CursorPosition(), kStore.indexOf(selected));
    QCOMPARE(Crumbs(), crumbs);
    // Selecting the text does not send the tree anywhere else.
    link->FollowCursorNow();
    QCOMPARE(Ui(*form).TreeViewJson->currentIndex(), item);
  }

  // scrollTo puts the item on screen, so its visualRect centre is a point inside the viewport that
  // the click can hit.
  void ClickOnAnItemSelectsItsText() {
    ParseText(kStore);
    QTreeView* tree = Ui(*form).TreeViewJson;
    const QModelIndex item = form->TreeModel()->IndexAt({1});
    tree->scrollTo(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
    QCOMPARE(SelectedText(), QStringLiteral("\"n\": -1.5e3"));
  }

  // The cursor's value becomes the tree's current item; the breadcrumb's links go up.
  void CursorSelectsItsItem_data() {
    // An empty at places the cursor at 0, before the document, which selects the root.
    QTest::addColumn<QString>("at");  // the cursor goes right after this text
    QTest::addColumn<std::vector<int>>("path");
    QTest::addColumn<QString>("crumbs");
    QTest::newRow("in a value") << "Moby" << std::vector<int>{0, 0, 2, 0}
                                << "$ › store › book › [2] › title";
    QTest::newRow("on a name") << "\"ti" << std::vector<int>{0, 0, 0, 0}
                               << "$ › store › book › [0] › title";
    QTest::newRow("between entries") << "8.95}," << std::vector<int>{0, 0} << "$ › store › book";
    QTest::newRow("unquoted word")
        << "[a" << std::vector<int>{0, 0, 1, 1, 0} << "$ › store › book › [1] › tags › [0]";
    QTest::newRow("before the document") << "" << std::vector<int>{} << "$";
  }
  void CursorSelectsItsItem() {
    QFETCH(QString, at);
    QFETCH(std::vector<int>, path);
    QFETCH(QString, crumbs);
    ParseText(kStore);
    // The cursor goes right after the first occurrence, e.g. after "Moby" it stands inside the
    // third book's title value.
    PlaceCursor(at.isEmpty() ? 0 : kStore.indexOf(at) + at.size());
    link->FollowCursorNow();
    QCOMPARE(Ui(*form).TreeViewJson->currentIndex(), form->TreeModel()->IndexAt(path));
    QCOMPARE(Crumbs(), crumbs);
    // The pane's cursor stays where the user put it.
    QVERIFY(!Ui(*form).Memo1->Editor()->textCursor().hasSelection());
    if (path.empty()) return;
    // A link of the breadcrumb makes its item current, which selects its text.
    emit link->Breadcrumb()->linkActivated(QString::number(path.size() - 1));
    const std::vector<int> up(path.begin(), path.end() - 1);
    QCOMPARE(Ui(*form).TreeViewJson->currentIndex(), form->TreeModel()->IndexAt(up));
    if (!up.empty()) QVERIFY(Ui(*form).Memo1->Editor()->textCursor().hasSelection());
  }

  // After an edit the breadcrumb is emptied and neither direction follows; a new Parse links them
  // again. The text is read back from Memo1 there because it now holds the inserted x.
  void AnEditStopsTheLinking() {
    ParseText(kStore);
    PlaceCursor(kStore.indexOf("Moby"));
    link->FollowCursorNow();
    const QModelIndex followed = Ui(*form).TreeViewJson->currentIndex();
    QVERIFY(followed.isValid());
    Ui(*form).Memo1->Editor()->insertPlainText(QStringLiteral("x"));
    QCOMPARE(Crumbs(), QString());
    // Neither side follows the other any more: the tree shows another text.
    PlaceCursor(kStore.indexOf("8.95"));
    link->FollowCursorNow();
    QCOMPARE(Ui(*form).TreeViewJson->currentIndex(), followed);
    Ui(*form).TreeViewJson->setCurrentIndex(form->TreeModel()->IndexAt({1}));
    QVERIFY(!Ui(*form).Memo1->Editor()->textCursor().hasSelection());
    QCOMPARE(Crumbs(), QString());
    // The next Parse links them again.
    form->Button2Click();
    PlaceCursor(Ui(*form).Memo1->Text().indexOf("8.95"));
    link->FollowCursorNow();
    QCOMPARE(Crumbs(), QStringLiteral("$ › store › book › [0] › price"));
  }

  // A top-level array first, then JSON Lines: Lines() being set shows the text was read as lines,
  // each line being a top-level row. Row 2 is the line that failed to parse; one past the "[" of
  // "[3]" is the 3 at {1,1,0}.
  void TopLevelArrayAndJsonLines() {
    ParseText(QStringLiteral("[1, {\"a\": [true]}]"));
    Ui(*form).TreeViewJson->setCurrentIndex(form->TreeModel()->IndexAt({1, 0, 0}));
    QCOMPARE(SelectedText(), QStringLiteral("true"));
    const QString lines =
        QStringLiteral("{\"a\": 1}\n{\"a\": 2, \"b\": [3]}\nnot json\n{\"c\": 4}\n");
    ParseText(lines);
    QVERIFY(form->Document().Lines() != nullptr);
    Ui(*form).TreeViewJson->setCurrentIndex(form->TreeModel()->IndexAt({1, 1}));
    QCOMPARE(SelectedText(), QStringLiteral("\"b\": [3]"));
    Ui(*form).TreeViewJson->setCurrentIndex(form->TreeModel()->IndexAt({3}));
    QCOMPARE(SelectedText(), QStringLiteral("{\"c\": 4}"));
    // The line that failed to parse has no text of a value: nothing is selected.
    Ui(*form).TreeViewJson->setCurrentIndex(form->TreeModel()->IndexAt({2}));
    QVERIFY(!Ui(*form).Memo1->Editor()->textCursor().hasSelection());
    PlaceCursor(lines.indexOf("[3]") + 1);
    link->FollowCursorNow();
    QCOMPARE(Ui(*form).TreeViewJson->currentIndex(), form->TreeModel()->IndexAt({1, 1, 0}));
  }

  // A text of many lines goes to the large view: both directions work there too.
  void LargeView() {
    QString text = QStringLiteral("[\n");
    for (int i = 0; i < 210000; ++i) text += QStringLiteral("%1,\n").arg(i);
    text += QStringLiteral("{\"last\": \"x\"}\n]");
    ParseText(text);
    QVERIFY(Ui(*form).Memo1->IsLarge());
    quillmere::app::TLargeTextView* view = Ui(*form).Memo1->LargeView();
    Ui(*form).TreeViewJson->setCurrentIndex(form->TreeModel()->IndexAt({210000, 0}));
    QCOMPARE(text.mid(view->SelectionStart(), view->SelectionEnd() - view->SelectionStart()),
             QStringLiteral("\"last\": \"x\""));
    QVERIFY(view->TopLine() > 200000);  // scrolled to it
    Ui(*form).TreeViewJson->setCurrentIndex(form->TreeModel()->IndexAt({123456}));
    QCOMPARE(view->SelectionStart(), text.indexOf(QStringLiteral("\n123456,")) + 1);
    view->SelectRange(text.indexOf(QStringLiteral("\n777,")) + 2,
                      text.indexOf(QStringLiteral("\n777,")) + 2);
    link->FollowCursorNow();
    QCOMPARE(Ui(*form).TreeViewJson->currentIndex(), form->TreeModel()->IndexAt({777}));
  }

  // The index of a large text is built on a thread of its own; the item made current
  // meanwhile gets its text when it is there, and a new Parse drops a build under way.
  void IndexBuiltOnItsThread() {
    // Indexing every text on its thread makes even this short text go through the threaded build;
    // the item made current before the index is ready gets its selection once IndexReady is true.
    // The long text parsed and then replaced at once checks that the dropped build leaves the
    // index of the short text.
    link->IndexEveryTextOnItsThread();
    ParseText(kStore);
    Ui(*form).TreeViewJson->setCurrentIndex(form->TreeModel()->IndexAt({1}));
    QTRY_VERIFY(link->IndexReady());
    QCOMPARE(SelectedText(), QStringLiteral("\"n\": -1.5e3"));
    PlaceCursor(kStore.indexOf("Moby"));
    link->FollowCursorNow();
    QCOMPARE(Ui(*form).TreeViewJson->currentIndex(), form->TreeModel()->IndexAt({0, 0, 2, 0}));
    QString text = QStringLiteral("[");
    for (int i = 0; i < 300000; ++i) text += QStringLiteral("{\"i\": [%1]},").arg(i);
    text += QStringLiteral("0]");
    ParseText(text);
    ParseText(QStringLiteral("[[1], [2]]"));
    QTRY_VERIFY(link->IndexReady());
    Ui(*form).TreeViewJson->setCurrentIndex(form->TreeModel()->IndexAt({1, 0}));
    QCOMPARE(SelectedText(), QStringLiteral("2"));
    // The form goes while its text is being indexed.
    ParseText(text);
  }

 private:
  // Every test parses through Button2Click and checks that a root item came out before going on.
  void ParseText(const QString& text) {
    Ui(*form).Memo1->SetText(text);
    form->Button2Click();
    QVERIFY(form->TreeModel()->HasRootItem());
  }
  // setPosition without a keep-anchor mode leaves no selection; the cast is needed because
  // QTextCursor takes an int position.
  void PlaceCursor(qsizetype position) {
    QPlainTextEdit* editor = Ui(*form).Memo1->Editor();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(static_cast<int>(position));
    editor->setTextCursor(cursor);
  }
  // The selection is cut from Memo1's text instead of taken from selectedText, which puts U+2029
  // at line breaks, so a container's selection of several lines compares with the source text.
  QString SelectedText() const {
    const QTextCursor cursor = Ui(*form).Memo1->Editor()->textCursor();
    return Ui(*form).Memo1->Text().mid(cursor.selectionStart(),
                                       cursor.selectionEnd() - cursor.selectionStart());
  }
  // The breadcrumb label holds HTML; it is turned into plain text, trimmed, and its non-breaking
  // spaces are removed, so it compares with the plain strings in the test data.
  QString Crumbs() const {
    return QTextDocumentFragment::fromHtml(link->Breadcrumb()->text())
        .toPlainText()
        .trimmed()
        .remove(QChar(0xA0));
  }

  std::unique_ptr<TForm1> form;
  TTreeTextLink* link = nullptr;
  QStringList errors;
};

// The offscreen screen is made before the TApplication and the temporary settings after it, and
// both last until qExec returns.
int main(int argc, char** argv) {
  const quillmere::testing::TOffscreenScreen screen(QSize(1280, 800));
  TApplication app(argc, argv);
  const quillmere::testing::TTemporarySettings settings(QStringLiteral("tst_tree_text_link"));
  TstTreeTextLink test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_tree_text_link.moc"
