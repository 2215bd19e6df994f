#include "app/widgets/main_window.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>
#include <vector>

#include "app/core/json_tree_model.h"
#include "app/core/large_text.h"
#include "app/core/tree_dump.h"
#include "app/core/viewer_document.h"
#include "app/widgets/about_window.h"
#include "app/widgets/application.h"
#include "app/widgets/background_task.h"
#include "app/widgets/memo.h"
#include "support/initial_text.h"

using quillmere::app::TApplication;
using quillmere::app::TForm1;
using quillmere::testing::kInitialTree;

namespace {

const char* const kInitialText =
    "{\n"
    "    \"foo\": \"bar\",\n"
    "    \"bar\": {\n"
    "        \"key\": \"value\"\n"
    "    },\n"
    "    \"array\": [10, 20, {\n"
    "        \"key1\": \"value1\",\n"
    "        \"subarray\": [100, 200],\n"
    "        \"key2\": \"value2\"         \n"
    "    }]\n"
    "}";

}  // namespace

class TstMainWindow : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    errors.clear();
    TApplication::Instance()->SetErrorReporter([this](const QString& m) { errors << m; });
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() { form.reset(); }

  void startsWithTheDesignedWindow() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Quillmere"));
    QCOMPARE(form->centralWidget()->size(), QSize(841, 635));
    QCOMPARE(form->Memo1->Text(), QString::fromUtf8(kInitialText));
    QVERIFY(form->Memo2->Text().isEmpty());
    QVERIFY(form->EditPath->text().isEmpty());
    QCOMPARE(form->Label1->text(), QStringLiteral("JsonPath:"));
    const QStringList buttons = {"Import", "Format", "Minify",  "Clear",
                                 "Parse",  "Expand", "Collapse"};
    for (auto* b : {form->Button5, form->Button_format, form->Button_minify, form->Button6,
                    form->Button2, form->Button3, form->Button4}) {
      QVERIFY2(buttons.contains(b->text()), qPrintable(b->text()));
    }
    QCOMPARE(form->Button5->geometry(), QRect(8, 8, 57, 22));
    QCOMPARE(form->Button2->geometry(), QRect(289, 8, 64, 22));
    // Expand and Collapse keep their distance to the right edge.
    QCOMPARE(form->Button4->geometry().right(), 841 - 9 - 1);
    // The menu: Menu > About Quillmere; the hidden items stay hidden.
    QCOMPARE(form->Menu->title(), QStringLiteral("Menu"));
    QCOMPARE(form->About->text(), QStringLiteral("About Quillmere"));
    QVERIFY(!form->Preferences->isVisible());
    QVERIFY(!form->MenuItem5->menuAction()->isVisible());
    QVERIFY(form->Form2() != nullptr);
    QVERIFY(!form->Form2()->isVisible());
  }

  void resizeRuleKeepsTheProportions() {
    form->resize(1000, 700);
    QTRY_COMPARE(form->Panel_main->width(), 1000);
    QCOMPARE(form->Panel_left->width(), 500);
    const int right_height = form->Panel_right->height();
    QCOMPARE(form->Panel_right_top->height(), right_height / 3 * 2);
    QCOMPARE(form->Splitter1->handleWidth(), 5);
  }

  void importReadsTheFileWithoutItsByteOrderMark() {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.json"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF{\"a\":\r\n1}\r\n");
    file.close();
    form->Memo2->SetText(QStringLiteral("kept"));
    form->EditPath->setText(QStringLiteral("$.a"));
    form->SetFileChooser([&] { return name; });
    QTest::mouseClick(form->Button5, Qt::LeftButton);
    QCOMPARE(form->Memo1->Text(), QStringLiteral("{\"a\":\n1}\n"));
    QCOMPARE(form->Memo2->Text(), QStringLiteral("kept"));
    QCOMPARE(form->EditPath->text(), QStringLiteral("$.a"));
    QVERIFY(errors.isEmpty());
  }

  void importCancelledChangesNothing() {
    form->SetFileChooser([] { return QString(); });
    QTest::mouseClick(form->Button5, Qt::LeftButton);
    QCOMPARE(form->Memo1->Text(), QString::fromUtf8(kInitialText));
    QVERIFY(errors.isEmpty());
  }

  void failedImportIsReportedAndTheWindowStaysUsable() {
    form->SetFileChooser([] { return QStringLiteral("/nonexistent/x.json"); });
    QTest::mouseClick(form->Button5, Qt::LeftButton);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QStringLiteral("Cannot open file \"/nonexistent/x.json\"")),
             qPrintable(errors.first()));
    QCOMPARE(form->Memo1->Text(), QString::fromUtf8(kInitialText));
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    QVERIFY(form->Memo1->Text().isEmpty());
  }

  void clearEmptiesPanesAndPathBox() {
    form->Memo2->SetText(QStringLiteral("out"));
    form->EditPath->setText(QStringLiteral("$.foo"));
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    QVERIFY(form->Memo1->Text().isEmpty());
    QVERIFY(form->Memo2->Text().isEmpty());
    QVERIFY(form->EditPath->text().isEmpty());
  }

  void paneKeepsTextExactly() {
    const QString text = QString::fromUtf16(u"a\u00A0b\u2028c\n\n");
    form->Memo1->SetText(text);
    QCOMPARE(form->Memo1->Text(), text);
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
    form->Memo1->SetText(text);
    QVERIFY(form->Memo1->IsLarge());
    QCOMPARE(form->Memo1->Text(), text);

    // A text of this size is parsed off the user-interface thread.
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QTRY_VERIFY(!form->BackgroundTask()->IsRunning());
    QVERIFY(errors.isEmpty());
    QVERIFY(form->Document().WrappedArray());
    quillmere::app::TJsonTreeModel* model = form->TreeModel();
    const QModelIndex root = model->index(0, 0);
    QCOMPARE(model->rowCount(root), count);
    form->TreeViewJson->expand(root);
    const QModelIndex first = model->index(0, 0, root);
    QTest::mouseClick(form->TreeViewJson->viewport(), Qt::LeftButton, {},
                      form->TreeViewJson->visualRect(first).center());
    QCOMPARE(form->EditPath->text(), QStringLiteral("$[0]"));
    QCOMPARE(form->Memo2->Text(), QStringLiteral("{\n\t\"id\": 0,\n\t\"name\": \"n0\"\n}\n"));

    // The whole document in the output pane is large too.
    form->EditPath->setText(QStringLiteral("$."));
    form->SearchEditButton1->trigger();
    QTRY_VERIFY(!form->BackgroundTask()->IsRunning());
    QVERIFY(form->Memo2->IsLarge());
    QVERIFY(form->Memo2->Text().startsWith(QStringLiteral("[\n\t{\n\t\t\"id\": 0,\n")));

    // Clear brings back editable panes; typing and parsing work again.
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    QVERIFY(!form->Memo1->IsLarge());
    QVERIFY(!form->Memo2->IsLarge());
    form->Memo1->setFocus();
    QTest::keyClicks(form->Memo1->Editor(), QStringLiteral("{\"a\": 1}"));
    QCOMPARE(form->Memo1->Text(), QStringLiteral("{\"a\": 1}"));
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QVERIFY(errors.isEmpty());
    QCOMPARE(model->rowCount(model->index(0, 0)), 1);
  }

  void aboutShowsTheOneAboutWindow() {
    quillmere::app::TForm2* about = form->Form2();
    form->About->trigger();
    QVERIFY(about->isVisible());
    about->close();
    QVERIFY(!about->isVisible());
    form->About->trigger();
    QCOMPARE(form->Form2(), about);
    QVERIFY(about->isVisible());
    QCOMPARE(form->findChildren<quillmere::app::TForm2*>().size(), 1);
  }

  void parseShowsTheDocumentAsATree() {
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QVERIFY(errors.isEmpty());
    QCOMPARE(quillmere::app::DumpTree(*form->TreeModel()), QString::fromUtf8(kInitialTree));
    QVERIFY(form->Document().JsonRoot() != nullptr);
    QVERIFY(!form->Document().WrappedArray());
    // Only the root is visible until the user expands.
    const QModelIndex root = form->TreeModel()->index(0, 0);
    QVERIFY(!form->TreeViewJson->isExpanded(root));
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    QVERIFY(form->TreeViewJson->isExpanded(root));
    QTest::mouseClick(form->Button4, Qt::LeftButton);
    QVERIFY(!form->TreeViewJson->isExpanded(root));
  }

  // The tree view lays out expanded items recursively, one stack frame per level: Expand
  // stops a thousand levels down, so a far deeper document cannot overflow the stack.
  void expandStopsAtADepthTheStackHolds() {
    const int depth = 200000;
    form->Memo1->SetText(QString(depth, u'[') + QString(depth, u']'));
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QVERIFY(errors.isEmpty());
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    std::vector<int> rows(998, 0);
    QVERIFY(form->TreeViewJson->isExpanded(form->TreeModel()->IndexAt(rows)));
    rows.resize(1001, 0);
    QVERIFY(!form->TreeViewJson->isExpanded(form->TreeModel()->IndexAt(rows)));
    QTest::mouseClick(form->Button4, Qt::LeftButton);
    QVERIFY(!form->TreeViewJson->isExpanded(form->TreeModel()->index(0, 0)));
  }

  void clickingAnItemShowsItsPathAndValue() {
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    form->TreeViewJson->expandAll();
    quillmere::app::TJsonTreeModel* model = form->TreeModel();
    const QModelIndex root = model->index(0, 0);
    const QModelIndex array = model->index(2, 0, root);
    struct Click {
      QModelIndex item;
      QString path;
      QString text;
    };
    const Click clicks[] = {
        {model->index(0, 0, root), "$.foo", "bar"},
        {model->index(1, 0, root), "$.bar", "{\n\t\"key\": \"value\"\n}\n"},
        {model->index(1, 0, array), "$.array[1]", "20"},
        {model->index(1, 0, model->index(2, 0, array)), "$.array[2].subarray",
         "[\n\t100,\n\t200\n]\n"},
        {model->index(2, 0, model->index(2, 0, array)), "$.array[2].key2", "value2"},
    };
    for (const Click& click : clicks) {
      const QRect rect = form->TreeViewJson->visualRect(click.item);
      QVERIFY(rect.isValid());
      QTest::mouseClick(form->TreeViewJson->viewport(), Qt::LeftButton, {}, rect.center());
      QCOMPARE(form->EditPath->text(), click.path);
      QCOMPARE(form->Memo2->Text(), click.text);
    }
    QVERIFY(errors.isEmpty());
  }

  void returnInThePathBoxRunsTheQuery() {
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    form->EditPath->setFocus();
    QTest::keyClicks(form->EditPath, QStringLiteral("  $.array[2].key1 "));
    QVERIFY(form->Memo2->Text().isEmpty());  // typing alone runs nothing
    QTest::keyClick(form->EditPath, Qt::Key_Return);
    QCOMPARE(form->Memo2->Text(), QStringLiteral("value1"));
    QCOMPARE(form->EditPath->text(), QStringLiteral("  $.array[2].key1 "));
    // The search button does the same.
    form->EditPath->setText(QStringLiteral("$.foo"));
    form->SearchEditButton1->trigger();
    QCOMPARE(form->Memo2->Text(), QStringLiteral("bar"));
  }

  void queriesLeaveTheDocumentAlone() {
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    form->EditPath->setText(QStringLiteral("$.nosuch.x"));
    form->Memo2->SetText(QStringLiteral("old"));
    form->SearchEditButton1->trigger();
    QCOMPARE(form->Memo2->Text(), QString());
    form->EditPath->setText(QStringLiteral("$."));
    form->SearchEditButton1->trigger();
    QVERIFY(!form->Memo2->Text().contains(QStringLiteral("nosuch")));
    // An error keeps the output pane's text and is reported.
    form->EditPath->setText(QStringLiteral("$.array[9]"));
    form->SearchEditButton1->trigger();
    QCOMPARE(errors, QStringList{QStringLiteral("JSON path index out of bounds (3) \"array[9]\"")});
    QVERIFY(form->Memo2->Text().startsWith(u'{'));
  }

  void failedParseKeepsTheDocumentAndShowsOnlyTheRoot() {
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    form->Memo1->SetText(QStringLiteral("[1, {\"a\": null}, [2]]"));
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QVERIFY(form->Document().WrappedArray());
    QCOMPARE(quillmere::app::DumpTree(*form->TreeModel()),
             QStringLiteral("$\t$\n  Array[0]\t$[0]\n  Array[1] : {}\t$[1]\n    a\t$[1].a\n"
                            "  Array[2] : []\t$[2]\n    Array[0]\t$[2][0]\n"));
    form->Memo1->SetText(QStringLiteral("{\"a\":1,}"));
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QCOMPARE(errors, QStringList{QStringLiteral("Expected value but found \"}\" (1, 9)")});
    QCOMPARE(quillmere::app::DumpTree(*form->TreeModel()), QStringLiteral("$\t$\n"));
    QVERIFY(!form->Document().WrappedArray());
    // The wrapper is still the current document.
    form->EditPath->setText(QStringLiteral("myJsonArray[0]"));
    form->SearchEditButton1->trigger();
    QCOMPARE(form->Memo2->Text(), QStringLiteral("1"));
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
    QTest::newRow("JSON Lines") << "{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n"
                                << unread.arg(2).arg(1) << "$\t$\n  a\t$.a\n"
                                << 1 << 8;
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
    form->Memo1->SetText(text);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QVERIFY(errors.isEmpty());
    QCOMPARE(quillmere::app::DumpTree(*form->TreeModel()), tree);
    QCOMPARE(form->NoticeLabel->text(), notice);
    QCOMPARE(form->NoticeLabel->isVisible(), !notice.isEmpty());
    QCOMPARE(form->Memo1->MarkedLine(), qsizetype{marked});
    if (cursor >= 0) QCOMPARE(form->Memo1->CursorPosition(), qsizetype{cursor});
    // Format (which changes where things are), and the next Parse of a whole document,
    // take the notice away.
    form->Memo1->SetText(QStringLiteral("{\"b\": 2} xyz"));
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QVERIFY(form->NoticeLabel->isVisible());
    QTest::mouseClick(form->Button_format, Qt::LeftButton);
    QVERIFY(!form->NoticeLabel->isVisible());
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QVERIFY(form->NoticeLabel->isVisible());
    form->Memo1->SetText(QStringLiteral("{\"b\": 2}"));
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QVERIFY(!form->NoticeLabel->isVisible());
  }

  void formatAndMinifyRewriteTheInputOnly() {
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    form->Memo2->SetText(QStringLiteral("out"));
    QTest::mouseClick(form->Button_minify, Qt::LeftButton);
    QCOMPARE(form->Memo1->Text(),
             QStringLiteral("{\"foo\":\"bar\",\"bar\":{\"key\":\"value\"},\"array\":[10,20,"
                            "{\"key1\":\"value1\",\"subarray\":[100,200],\"key2\":\"value2\"}]}"));
    QTest::mouseClick(form->Button_format, Qt::LeftButton);
    QVERIFY(form->Memo1->Text().startsWith(QStringLiteral("{\n    \"foo\": \"bar\",\n")));
    QCOMPARE(form->Memo2->Text(), QStringLiteral("out"));
    QCOMPARE(form->TreeModel()->rowCount(), 1);
    form->Memo1->SetText(QStringLiteral("[1,\n\t2,, oops"));
    QTest::mouseClick(form->Button_format, Qt::LeftButton);
    QCOMPARE(form->Memo1->Text(), QStringLiteral("[1,2,, oops"));
    QVERIFY(errors.isEmpty());
  }

 private:
  std::unique_ptr<TForm1> form;
  QStringList errors;
};

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TstMainWindow test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window.moc"
