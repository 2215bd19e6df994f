// The main window with large input: Import, Parse and the output pane's text of a large
// value run off the user-interface thread, with progress and Cancel; a failed Parse marks
// its position in the input pane.
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <QtTest>
#include <atomic>
#include <memory>

#include "app/core/background_work.h"
#include "app/core/format_actions.h"
#include "app/core/import_file.h"
#include "app/core/json_tree_model.h"
#include "app/core/node_text.h"
#include "app/core/path_query.h"
#include "app/core/qt_text.h"
#include "app/core/tree_dump.h"
#include "app/core/viewer_document.h"
#include "app/widgets/application.h"
#include "app/widgets/background_task.h"
#include "app/widgets/busy_panel.h"
#include "app/widgets/main_window.h"
#include "app/widgets/memo.h"
#include "app/widgets/viewer_actions.h"
#include "model/json.h"
#include "support/widget_test_environment.h"
#include "support/window_controls.h"

using quillmere::app::TApplication;
using quillmere::app::TForm1;
using quillmere::testing::Ui;

namespace {

// An indented top-level array of `items` objects, above the background threshold for
// 80,000 items and more. With `error_at` >= 0 that item is malformed.
QString LargeDocument(int items, int error_at = -1) {
  QString text = QStringLiteral("[\n");
  for (int i = 0; i < items; ++i) {
    text += i == error_at ? QStringLiteral("\t{\"id\": %1, \"name\" \"item\"},\n").arg(i)
                          : QStringLiteral(
                                "\t{\"id\": %1, \"name\": \"item %1\", \"tags\": "
                                "[\"a\", true, null]},\n")
                                .arg(i);
  }
  text += QStringLiteral("\t{}\n]");
  return text;
}

// Everything a cancelled action must leave as it was.
struct TWindowState {
  const void* JsonRoot;
  bool WrappedArray;
  QString Tree;
  QString Memo1;
  QString Memo2;
  QString EditPath;
  friend bool operator==(const TWindowState&, const TWindowState&) = default;
};

TWindowState StateOf(const TForm1& form) {
  return {form.Document().JsonRoot(),
          form.Document().WrappedArray(),
          quillmere::app::DumpTree(*form.TreeModel()),
          Ui(form).Memo1->Text(),
          Ui(form).Memo2->Text(),
          Ui(form).EditPath->text()};
}

}  // namespace

class TstMainWindowLargeInput : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    large = LargeDocument(100'000);
    QVERIFY(quillmere::app::RunsInBackground(large.size()));
  }
  void init() {
    errors.clear();
    TApplication::Instance()->SetErrorReporter([this](const QString& m) { errors << m; });
    form = std::make_unique<TForm1>();
    // The progress row at once, so that it can be checked while the work runs.
    Ui(*form).BusyPanel->SetShowDelay(0);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // A small document shown, an item clicked: the state a cancelled action must keep.
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    const QModelIndex root = form->TreeModel()->index(0, 0);
    Ui(*form).TreeViewJson->expand(root);
    form->ItemClick(form->TreeModel()->index(1, 0, root));
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("{\n\t\"key\": \"value\"\n}\n"));
  }
  void cleanup() { form.reset(); }

  void parseOfALargeTextRunsInTheBackground() {
    Ui(*form).Memo1->SetText(large);
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    // Under way: progress and Cancel shown, the actions that would disturb it disabled;
    // the tree still shows the previous document.
    QVERIFY(form->BackgroundTask()->IsRunning());
    QVERIFY(Ui(*form).BusyPanel->isVisible());
    QCOMPARE(Ui(*form).BusyPanel->Caption()->text(), QStringLiteral("Parsing"));
    QCOMPARE(Ui(*form).BusyPanel->Bar()->maximum(), 100);
    for (QWidget* control :
         {static_cast<QWidget*>(Ui(*form).Button2), static_cast<QWidget*>(Ui(*form).Button5),
          static_cast<QWidget*>(Ui(*form).Button6), static_cast<QWidget*>(Ui(*form).TreeViewJson),
          static_cast<QWidget*>(Ui(*form).EditPath)}) {
      QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    }
    QVERIFY(!form->Document().WrappedArray());

    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    QVERIFY(errors.isEmpty());
    QVERIFY(!Ui(*form).BusyPanel->isVisible());
    QVERIFY(Ui(*form).Button2->isEnabled());
    QVERIFY(Ui(*form).TreeViewJson->isEnabled());
    // The same document as an immediate Parse gives.
    quillmere::app::TViewerDocument expected;
    expected.Parse(large);
    QVERIFY(form->Document().WrappedArray());
    QCOMPARE(quillmere::app::ToQString(form->Document().JsonRoot()->ToJSON(true).View()),
             quillmere::app::ToQString(expected.JsonRoot()->ToJSON(true).View()));
    quillmere::app::TJsonTreeModel* model = form->TreeModel();
    QCOMPARE(model->rowCount(model->index(0, 0)), 100'001);
    // The output pane and the path box are Parse's to leave alone.
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$.bar"));
  }

  void progressRowAppearsOnlyForWorkThatLasts() {
    Ui(*form).BusyPanel->SetShowDelay(quillmere::app::TBusyPanel::kShowDelayMs);
    QSignalSpy appeared(Ui(*form).BusyPanel, &quillmere::app::TBusyPanel::Appeared);
    quillmere::app::TBackgroundTask* task = form->BackgroundTask();
    // Work that ends at once: no row, nothing disabled, input taken again afterwards.
    task->Start<int>([](quillmere::app::TWorkControl&) { return 1; },
                     [](const std::function<int()>& take) { take(); });
    QTRY_VERIFY(!task->IsRunning());
    QCOMPARE(appeared.count(), 0);
    QVERIFY(!Ui(*form).BusyPanel->isVisible());
    QVERIFY(Ui(*form).Button2->isEnabled());

    // Work that lasts: until the row appears the window takes no input.
    std::atomic<bool> release{false};
    task->Start<int>(
        [&release](quillmere::app::TWorkControl& control) {
          while (!release && !control.IsCancelled()) QThread::msleep(1);
          control.CheckCancelled();
          return 2;
        },
        [](const std::function<int()>& take) { take(); });
    QVERIFY(!Ui(*form).BusyPanel->isVisible());
    QVERIFY(Ui(*form).Button6->isEnabled());
    const QString text = Ui(*form).Memo1->Text();
    QTest::mouseClick(Ui(*form).Button6, Qt::LeftButton);  // Clear
    QTest::keyClicks(Ui(*form).EditPath, QStringLiteral("x"));
    QCOMPARE(Ui(*form).Memo1->Text(), text);
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$.bar"));
    QVERIFY(task->IsRunning());
    // Then the row, with the controls disabled.
    QTRY_COMPARE_WITH_TIMEOUT(appeared.count(), 1, 10'000);
    QVERIFY(Ui(*form).BusyPanel->isVisible());
    QVERIFY(!Ui(*form).Button6->isEnabled());
    release = true;
    QTRY_VERIFY(!task->IsRunning());
    QVERIFY(!Ui(*form).BusyPanel->isVisible());
    QVERIFY(Ui(*form).Button6->isEnabled());
    // Input is taken again.
    QTest::keyClicks(Ui(*form).EditPath, QStringLiteral("x"));
    QCOMPARE(Ui(*form).EditPath->text(), QStringLiteral("$.barx"));
    QVERIFY(errors.isEmpty());
  }

  void cancelledParseLeavesEverythingAsItWas() {
    Ui(*form).Memo1->SetText(large);
    const TWindowState before = StateOf(*form);
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(form->BackgroundTask()->IsRunning());
    QTest::mouseClick(Ui(*form).BusyPanel->CancelButton(), Qt::LeftButton);
    // Stopped at once, from the user's side.
    QVERIFY(!form->BackgroundTask()->IsRunning());
    QVERIFY(!Ui(*form).BusyPanel->isVisible());
    QVERIFY(Ui(*form).Button2->isEnabled());
    QCOMPARE(StateOf(*form), before);
    // And nothing arrives later.
    form->BackgroundTask()->Wait();
    QCoreApplication::processEvents();
    QCOMPARE(StateOf(*form), before);
    QVERIFY(errors.isEmpty());
    // The window goes on as before: a path still reads the previous document.
    Ui(*form).EditPath->setText(QStringLiteral("$.foo"));
    Ui(*form).SearchEditButton1->trigger();
    QCOMPARE(Ui(*form).Memo2->Text(), QStringLiteral("bar"));
  }

  void failedLargeParseIsReportedAndMarked() {
    const QString text = LargeDocument(100'000, 90'000);
    QString expected_error;
    try {
      quillmere::json::TJsonBaseObject::Parse(quillmere::app::U16View(text));
    } catch (const quillmere::json::EJsonParserException& e) {
      expected_error = QString::fromStdU16String(e.Message());
    }
    QVERIFY(!expected_error.isEmpty());
    Ui(*form).Memo1->SetText(text);
    const void* previous = form->Document().JsonRoot();
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    QCOMPARE(errors, QStringList{expected_error});
    // What a failed Parse leaves: the root item alone, the previous document current.
    QCOMPARE(quillmere::app::DumpTree(*form->TreeModel()), QStringLiteral("$\t$\n"));
    QCOMPARE(form->Document().JsonRoot(), previous);
    QVERIFY(!form->Document().WrappedArray());
    // The malformed item's line (the array opens on line 1) is marked, the cursor on it.
    QCOMPARE(Ui(*form).Memo1->MarkedLine(), 90'001);
    const qsizetype wrong = text.indexOf(QStringLiteral("\"name\" \"item\""));
    QCOMPARE(Ui(*form).Memo1->CursorPosition(), wrong + 13);  // just past the unexpected string
  }

  // A large Parse tells where the text it did not read begins, as an immediate one does.
  void largeParseTellsWhatItDidNotRead() {
    const QString text = large + QStringLiteral("\n[2]");
    Ui(*form).Memo1->SetText(text);
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    QVERIFY(errors.isEmpty());
    QVERIFY(form->Document().WrappedArray());
    const int line = static_cast<int>(large.count(u'\n')) + 2;
    QCOMPARE(Ui(*form).NoticeLabel->text(),
             QStringLiteral("Only the first value was read: the text after it, from line %1, "
                            "column 1, is ignored.")
                 .arg(line));
    QVERIFY(Ui(*form).NoticeLabel->isVisible());
    QCOMPARE(Ui(*form).Memo1->MarkedLine(), line - 1);
    QCOMPARE(Ui(*form).Memo1->CursorPosition(), large.size() + 1);
  }

  void failedParseMarksTheErrorInTheEditor_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("position");
    QTest::newRow("trailing comma") << QStringLiteral("{\"a\":1,}") << 0 << 8;
    QTest::newRow("third line") << QStringLiteral("{\n  \"a\": 1,\n  \"b\" 2\n}") << 2 << 19;
    QTest::newRow("end of text") << QStringLiteral("[1,\n2") << 1 << 5;
  }
  void failedParseMarksTheErrorInTheEditor() {
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, position);
    Ui(*form).Memo1->SetText(text);
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(Ui(*form).Memo1->MarkedLine(), line);
    QCOMPARE(Ui(*form).Memo1->CursorPosition(), position);
    QCOMPARE(Ui(*form).Memo1->Text(), text);
    // The next Parse takes the mark away.
    Ui(*form).Memo1->SetText(text.left(0) + QStringLiteral("{}"));
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QCOMPARE(Ui(*form).Memo1->MarkedLine(), -1);
  }

  void largeImportRunsInTheBackground() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("large.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF" + large.toUtf8());
    file.close();
    const TWindowState before = StateOf(*form);

    // Cancelled: the input pane keeps its text, and Save its form.
    form->ImportFile(file.fileName());
    QVERIFY(form->BackgroundTask()->IsRunning());
    QCOMPARE(Ui(*form).BusyPanel->Caption()->text(), QStringLiteral("Importing"));
    Ui(*form).BusyPanel->CancelButton()->click();
    form->BackgroundTask()->Wait();
    QCoreApplication::processEvents();
    QCOMPARE(StateOf(*form), before);
    QVERIFY(form->ImportedFile().isEmpty());
    QVERIFY(!form->ImportedForm().ByteOrderMark);

    // Completed: the pane holds the file's text and nothing else changed.
    form->ImportFile(file.fileName());
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    QVERIFY(errors.isEmpty());
    QCOMPARE(Ui(*form).Memo1->Text(), large);
    QVERIFY(Ui(*form).Memo1->IsLarge());
    // Save would write the mark back.
    QCOMPARE(form->ImportedFile(), file.fileName());
    QVERIFY(form->ImportedForm().ByteOrderMark);
    QVERIFY(form->ImportedForm().SavesAlike());
    TWindowState after = StateOf(*form);
    after.Memo1 = before.Memo1;
    QCOMPARE(after, before);
  }

  void parseRightAfterALargeImportParsesTheImportedText() {
    // As a dropped file does: Import, then Parse at once.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("large.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(large.toUtf8());
    file.close();
    form->ImportFile(file.fileName());
    form->Button2Click();
    QVERIFY(form->BackgroundTask()->IsRunning());
    QTRY_VERIFY_WITH_TIMEOUT(form->Document().WrappedArray(), 60'000);
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    QVERIFY(errors.isEmpty());
    QCOMPARE(Ui(*form).Memo1->Text(), large);
    QCOMPARE(form->TreeModel()->rowCount(form->TreeModel()->index(0, 0)), 100'001);
    QVERIFY(Ui(*form).Button2->isEnabled());
    QVERIFY(!Ui(*form).BusyPanel->isVisible());

    // Cancelled during the Import: neither happens.
    Ui(*form).Memo1->SetText(QStringLiteral("{}"));
    const TWindowState before = StateOf(*form);
    form->ImportFile(file.fileName());
    form->Button2Click();
    Ui(*form).BusyPanel->CancelButton()->click();
    form->BackgroundTask()->Wait();
    QCoreApplication::processEvents();
    QCOMPARE(StateOf(*form), before);
  }

  void importErrorIsReportedAndKeepsThePane() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder.json"));
    QVERIFY(QDir().mkdir(folder));
    const TWindowState before = StateOf(*form);
    // A folder cannot be read; it is not large, so this is the immediate path.
    form->SetFileChooser([folder] { return folder; });
    QTest::mouseClick(Ui(*form).Button5, Qt::LeftButton);
    QCOMPARE(errors.size(), 1);
    QVERIFY(!form->BackgroundTask()->IsRunning());
    QCOMPARE(StateOf(*form), before);
  }

  void largeValueIsWrittenInTheBackground() {
    Ui(*form).Memo1->SetText(large);
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    const QString expected =
        quillmere::app::QueryText(form->Document().JsonRoot(), true, QStringLiteral("$."));
    // A small value of the large document is shown at once.
    Ui(*form).EditPath->setText(QStringLiteral("$[3]"));
    Ui(*form).SearchEditButton1->trigger();
    QVERIFY(!form->BackgroundTask()->IsRunning());
    QCOMPARE(Ui(*form).Memo2->Text(),
             QStringLiteral("{\n\t\"id\": 3,\n\t\"name\": \"item 3\",\n\t\"tags\": [\n\t\t\"a\",\n"
                            "\t\ttrue,\n\t\tnull\n\t]\n}\n"));

    // The whole document: cancelled, the pane keeps the small value.
    Ui(*form).EditPath->setText(QStringLiteral("$."));
    Ui(*form).SearchEditButton1->trigger();
    QVERIFY(form->BackgroundTask()->IsRunning());
    QCOMPARE(Ui(*form).BusyPanel->Bar()->maximum(), 0);  // no percentage known ahead
    const TWindowState before = StateOf(*form);
    Ui(*form).BusyPanel->CancelButton()->click();
    form->BackgroundTask()->Wait();
    QCoreApplication::processEvents();
    QCOMPARE(StateOf(*form), before);

    // Completed: exactly the rendered value.
    Ui(*form).SearchEditButton1->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    QVERIFY(errors.isEmpty());
    QVERIFY(Ui(*form).Memo2->IsLarge());
    QCOMPARE(Ui(*form).Memo2->Text(), expected);
  }

  void formatOfALargeTextRunsInTheBackground_data() {
    QTest::addColumn<bool>("indented");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Format") << true << QStringLiteral("Formatting");
    QTest::newRow("Minify") << false << QStringLiteral("Minifying");
  }
  void formatOfALargeTextRunsInTheBackground() {
    QFETCH(bool, indented);
    QFETCH(QString, caption);
    QPushButton* button = indented ? Ui(*form).Button_format : Ui(*form).Button_minify;
    const QString expected =
        indented ? *quillmere::app::FormatAction(large) : quillmere::app::MinifyAction(large);
    QVERIFY(expected != large);
    Ui(*form).Memo1->SetText(large);
    QVERIFY(!Ui(*form).Memo1->IsModified());

    // Cancelled: the pane keeps its text, unmodified, and nothing arrives later.
    const TWindowState before = StateOf(*form);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(form->BackgroundTask()->IsRunning());
    QVERIFY(Ui(*form).BusyPanel->isVisible());
    QCOMPARE(Ui(*form).BusyPanel->Caption()->text(), caption);
    QCOMPARE(Ui(*form).BusyPanel->Bar()->maximum(), 100);
    QVERIFY(!Ui(*form).Button_format->isEnabled());
    QVERIFY(!Ui(*form).Button_minify->isEnabled());
    Ui(*form).BusyPanel->CancelButton()->click();
    QVERIFY(!form->BackgroundTask()->IsRunning());
    form->BackgroundTask()->Wait();
    QCoreApplication::processEvents();
    QCOMPARE(StateOf(*form), before);
    QVERIFY(!Ui(*form).Memo1->IsModified());

    // Completed: the immediate action's text, in one replacement of the pane's.
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    QVERIFY(errors.isEmpty());
    QCOMPARE(Ui(*form).Memo1->Text(), expected);
    QVERIFY(Ui(*form).Memo1->IsModified());
    TWindowState after = StateOf(*form);
    after.Memo1 = before.Memo1;
    QCOMPARE(after, before);
  }

  void largeValueIsCopiedInTheBackground_data() {
    QTest::addColumn<bool>("compact");
    QTest::newRow("Copy Value") << false;
    QTest::newRow("Copy Value Compact") << true;
  }
  void largeValueIsCopiedInTheBackground() {
    QFETCH(bool, compact);
    using quillmere::app::TViewerActions;
    Ui(*form).Memo1->SetText(large);
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    Ui(*form).TreeViewJson->setCurrentIndex(form->TreeModel()->index(0, 0));
    const QString expected = quillmere::app::ValueText(
        form->TreeModel()->DocumentRoot(),
        compact ? quillmere::app::TValueText::Compact : quillmere::app::TValueText::Indented);
    QVERIFY(quillmere::app::RunsInBackground(expected.size()));
    TViewerActions* actions = form->Actions();
    QStringList questions;
    bool answer = false;
    actions->SetConfirmer([&](const QString& question) {
      questions << question;
      return answer;
    });
    const auto copy = [&] {
      QGuiApplication::clipboard()->setText(QStringLiteral("before"));
      actions->CopyNode(compact ? TViewerActions::TCopy::CompactValue
                                : TViewerActions::TCopy::Value);
    };
    const auto clipboard = [] { return QGuiApplication::clipboard()->text(); };
    // The text is ASCII: its size in bytes is its length. One byte more than asks.
    actions->SetCopyAskBytes(expected.size() - 1);

    // Cancelled: nothing asked, nothing copied.
    copy();
    QVERIFY(form->BackgroundTask()->IsRunning());
    QCOMPARE(Ui(*form).BusyPanel->Caption()->text(), QStringLiteral("Copying the value"));
    Ui(*form).BusyPanel->CancelButton()->click();
    form->BackgroundTask()->Wait();
    QCoreApplication::processEvents();
    QVERIFY(questions.isEmpty());
    QCOMPARE(clipboard(), QStringLiteral("before"));

    // Above the size that asks: asked with the size; no leaves the clipboard, yes copies.
    const QString question =
        QStringLiteral("Copy %1 MB to the clipboard?")
            .arg(QString::number(static_cast<double>(expected.size()) / 1e6, 'f', 0));
    copy();
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    QCOMPARE(questions, QStringList{question});
    QCOMPARE(clipboard(), QStringLiteral("before"));
    answer = true;
    copy();
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    QCOMPARE(questions, QStringList(2, question));
    QVERIFY(clipboard() == expected);

    // At the size that asks: copied without a question.
    actions->SetCopyAskBytes(expected.size());
    copy();
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    QCOMPARE(questions.size(), 2);
    QVERIFY(clipboard() == expected);
    QVERIFY(errors.isEmpty());
  }

  void largeTextIsSavedInTheBackground() {
    using quillmere::app::TViewerActions;
    QTemporaryDir dir;
    const QString file_name = dir.filePath(QStringLiteral("saved.json"));
    form->Actions()->SetFileChooser([&](TViewerActions::TFileRequest) { return file_name; });
    Ui(*form).Memo1->SetText(large);
    Ui(*form).Memo1->SetModified(true);

    // Cancelled: the pane still modified and without a file. The worker may have put the
    // file in place before the click reached it; then the file is whole, never a part.
    form->Actions()->SaveAsClick();
    QVERIFY(form->BackgroundTask()->IsRunning());
    QCOMPARE(Ui(*form).BusyPanel->Caption()->text(), QStringLiteral("Saving"));
    Ui(*form).BusyPanel->CancelButton()->click();
    form->BackgroundTask()->Wait();
    QCoreApplication::processEvents();
    if (QFile::exists(file_name)) {
      QFile written(file_name);
      QVERIFY(written.open(QIODevice::ReadOnly));
      QVERIFY(written.readAll() == large.toUtf8());
      written.close();
      QVERIFY(QFile::remove(file_name));
    }
    QVERIFY(Ui(*form).Memo1->IsModified());
    QVERIFY(form->CurrentFile().isEmpty());

    // Completed: the text's bytes, and the file is the window's.
    form->Actions()->SaveAsClick();
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), 60'000);
    QVERIFY(errors.isEmpty());
    QFile file(file_name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == large.toUtf8());
    QVERIFY(!Ui(*form).Memo1->IsModified());
    QCOMPARE(form->CurrentFile(), file_name);
  }

  void anotherActionCancelsTheRunningWork() {
    Ui(*form).Memo1->SetText(large);
    const void* previous = form->Document().JsonRoot();
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    QVERIFY(form->BackgroundTask()->IsRunning());
    // Clear, called directly (its button is disabled meanwhile), stops the parse first.
    form->Button6Click();
    QVERIFY(!form->BackgroundTask()->IsRunning());
    QCoreApplication::processEvents();
    QCOMPARE(form->Document().JsonRoot(), previous);
    QCOMPARE(form->TreeModel()->rowCount(), 0);
    QVERIFY(Ui(*form).Memo1->Text().isEmpty());
    // Closing the window while work runs waits for it and releases everything.
    Ui(*form).Memo1->SetText(large);
    QTest::mouseClick(Ui(*form).Button2, Qt::LeftButton);
    form.reset();
  }

 private:
  QString large;
  std::unique_ptr<TForm1> form;
  QStringList errors;
};

int main(int argc, char** argv) {
  const quillmere::testing::TOffscreenScreen screen(QSize(1280, 800));
  TApplication app(argc, argv);
  const quillmere::testing::TTemporarySettings settings(
      QStringLiteral("tst_main_window_large_input"));
  TstMainWindowLargeInput test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window_large_input.moc"
