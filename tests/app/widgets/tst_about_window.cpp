/*
 * Checks the about window, TForm2: with no address set in the environment it shows a fixed title,
 * size, name, version and address label with its own colour and a pointing-hand cursor. Each click
 * on the address label goes to an opener that the test installs with SetUrlOpener, so no browser
 * is started. An address read from the environment that is not http is shown but never passed to
 * the opener.
 */
#include "app/widgets/about_window.h"

#include <QLabel>
#include <QUrl>
#include <QtTest>

#include "app/widgets/application.h"

using quillmere::app::TApplication;
using quillmere::app::TForm2;

class TstAboutWindow : public QObject {
  Q_OBJECT

 private slots:
  void showsNameVersionAndAddress() {
    // The address is read from QUILLMERE_URL when the form is built, so the variable is cleared
    // first to get the built-in address.
    qunsetenv("QUILLMERE_URL");
    TForm2 about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.size(), QSize(228, 102));
    QCOMPARE(about.Label2->text(), QStringLiteral("Quillmere"));
    QCOMPARE(about.Label2->font().pointSize(), 20);
    QCOMPARE(about.Label1->text(), QStringLiteral("Version 1.0.1"));
    QCOMPARE(about.Label3->text(), QStringLiteral("https://quillmere.example/"));
    QCOMPARE(about.Label3->palette().color(QPalette::WindowText), QColor(0x5B, 0x66, 0xFF));
    QCOMPARE(about.Label3->cursor().shape(), Qt::PointingHandCursor);
  }

  void eachClickOpensTheAddressOnce() {
    TForm2 about;
    QList<QUrl> opened;
    // The opener only records each URL it is given, so the test can count the clicks that reached
    // it.
    about.SetUrlOpener([&](const QUrl& url) { opened << url; });
    about.show();
    // Mouse clicks only reach the label once the window is really exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(about.Label3, Qt::LeftButton);
    QTest::mouseClick(about.Label3, Qt::LeftButton);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.first(), QUrl(QStringLiteral("https://quillmere.example/")));
  }

  void anAddressOtherThanHttpIsNeverOpened() {
    qputenv("QUILLMERE_URL", "file:///usr/bin/xterm");
    TForm2 about;
    // Cleared right after construction: the label already holds the value, and later tests do not
    // inherit the variable.
    qunsetenv("QUILLMERE_URL");
    QList<QUrl> opened;
    about.SetUrlOpener([&](const QUrl& url) { opened << url; });
    QCOMPARE(about.Label3->text(), QStringLiteral("file:///usr/bin/xterm"));
    // Calls the click handler directly, without showing the window.
    about.Label3Click();
    QVERIFY(opened.isEmpty());
  }
};

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TstAboutWindow test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_about_window.moc"
