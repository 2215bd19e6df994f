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

#include "app/widgets/about_window.h"
#include "app/widgets/application.h"
#include "app/widgets/memo.h"

using quillmere::app::TApplication;
using quillmere::app::TForm1;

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
