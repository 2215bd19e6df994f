// The files of the viewer's command line: each opened and parsed, further ones in windows
// of their own, "-" read from standard input.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/core/viewer_document.h"
#include "app/widgets/application.h"
#include "app/widgets/command_line_files.h"
#include "app/widgets/main_window.h"
#include "app/widgets/memo.h"
#include "support/widget_test_environment.h"
#include "support/window_controls.h"

using quillmere::app::TApplication;
using quillmere::app::TCommandLineFiles;
using quillmere::app::TForm1;
using quillmere::testing::Ui;

class TstCommandLineFiles : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir.isValid());
    errors.clear();
    TApplication::Instance()->SetErrorReporter([this](const QString& m) { errors << m; });
    form = std::make_unique<TForm1>();
    form->show();
  }
  void cleanup() { form.reset(); }

  // Each file in a window of its own, in order, all parsed; the main window takes the first.
  void everyFileInAWindowOfItsOwn() {
    const QString a = Write("a.json", "{\"a\": 1}");
    const QString b = Write("b.json", "[1, 2]");
    const QString c = Write("c.json", "{\"c\": true}");
    TCommandLineFiles files(*form, Write("stdin", ""));
    files.Open({a, b, c});
    QCOMPARE(files.Windows().size(), std::size_t{2});
    const TForm1* windows[] = {form.get(), files.Windows()[0], files.Windows()[1]};
    const QString names[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
      QVERIFY(windows[i]->isVisible());
      QCOMPARE(windows[i]->CurrentFile(), names[i]);
      QCOMPARE(Ui(*windows[i]).Memo1->Text(), QString::fromUtf8(Read(names[i])));
      QVERIFY(windows[i]->Document().JsonRoot() != nullptr);
    }
    QVERIFY(files.Windows()[0]->Document().WrappedArray());
    QVERIFY(errors.isEmpty());
  }

  // "-" reads standard input: its text is parsed and belongs to no file.
  void dashReadsStandardInput() {
    const QString file = Write("a.json", "{\"file\": 1}");
    TCommandLineFiles files(*form, Write("stdin", "\xef\xbb\xbf{\"piped\": [true]}"));
    files.Open({file, QStringLiteral("-")});
    QCOMPARE(files.Windows().size(), std::size_t{1});
    const TForm1& piped = *files.Windows()[0];
    QCOMPARE(Ui(piped).Memo1->Text(), QStringLiteral("{\"piped\": [true]}"));
    QVERIFY(piped.CurrentFile().isEmpty());
    QVERIFY(piped.ImportedFile().isEmpty());
    QVERIFY(piped.ImportedForm().ByteOrderMark);
    QVERIFY(piped.Document().JsonRoot() != nullptr);
    QVERIFY(errors.isEmpty());
  }

  // A file that cannot be read is reported, and the files after it still open.
  void anErrorStopsOneFileOnly() {
    const QString missing = dir.filePath(QStringLiteral("missing.json"));
    const QString good = Write("good.json", "{\"g\": 1}");
    TCommandLineFiles files(*form, Write("stdin", ""));
    files.Open({missing, good});
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(missing), qPrintable(errors[0]));
    QCOMPARE(files.Windows().size(), std::size_t{1});
    QCOMPARE(files.Windows()[0]->CurrentFile(), good);
  }

  // A further window goes when it is closed; the others stay.
  void closedWindowsGo() {
    TCommandLineFiles files(*form, Write("stdin", ""));
    files.Open({Write("a.json", "{}"), Write("b.json", "{}"), Write("c.json", "{}")});
    QPointer<TForm1> second = files.Windows()[0];
    second->close();
    QTRY_VERIFY(second.isNull());
    QCOMPARE(files.Windows().size(), std::size_t{1});
    QVERIFY(form->isVisible());
  }

 private:
  QString Write(const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
  }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  QStringList errors;
  std::unique_ptr<TForm1> form;
};

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  const quillmere::testing::TTemporarySettings settings(QStringLiteral("tst_command_line_files"));
  TstCommandLineFiles test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_command_line_files.moc"
