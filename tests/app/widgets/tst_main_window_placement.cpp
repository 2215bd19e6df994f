// The main window's size and place: on a screen smaller than the designed window (1600 x
// 1000 pixels at QT_SCALE_FACTOR=2, so 800 x 500), at every width it allows, and between
// runs.
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QtTest>
#include <memory>

#include "app/widgets/application.h"
#include "app/widgets/busy_panel.h"
#include "app/widgets/main_window.h"
#include "support/widget_test_environment.h"
#include "support/window_controls.h"

using quillmere::app::TApplication;
using quillmere::app::TForm1;
using quillmere::testing::Ui;

class TstMainWindowPlacement : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QSettings().clear();
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() { form.reset(); }

  void screenIsTheSmallOne() {
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
      QSKIP("the screen's size is set on the offscreen platform only");
    }
    QCOMPARE(form->screen()->availableGeometry(), QRect(0, 0, 800, 500));
  }

  // The designed window is larger than the screen: it opens as large as fits, menu
  // included, never at a negative position.
  void opensFullyOnItsScreen() {
    const QRect available = form->screen()->availableGeometry();
    QVERIFY2(available.contains(form->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(form->frameGeometry().x())
                            .arg(form->frameGeometry().y())
                            .arg(form->frameGeometry().width())
                            .arg(form->frameGeometry().height())));
    const QRect menu(form->menuBar()->mapToGlobal(QPoint(0, 0)), form->menuBar()->size());
    QVERIFY(available.contains(menu));
    QCOMPARE(form->frameGeometry().size(), available.size());  // as large as fits
  }

  // No width puts two controls of the button row on top of each other, the progress row
  // included: the window's minimum keeps them apart and fits this small screen, and a row
  // made narrower still (the X server keeps no minimum) cuts them off at its edge.
  void buttonRowNeverOverlaps_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("minimum") << 0;  // the window's
    QTest::newRow("1") << 1;
    QTest::newRow("300") << 300;
    QTest::newRow("400") << 400;
    QTest::newRow("600") << 600;
    QTest::newRow("700") << 700;
    QTest::newRow("designed") << 841;
    QTest::newRow("wide") << 1500;
  }
  void buttonRowNeverOverlaps() {
    QFETCH(int, width);
    if (width == 0) width = form->minimumWidth();
    QVERIFY(form->minimumWidth() > 400);
    QVERIFY(form->minimumWidth() <= 800);
    QVERIFY(form->minimumHeight() <= 500);
    Ui(*form).BusyPanel->show();
    form->resize(width, 400);
    QTRY_COMPARE(form->width(), std::max(width, form->minimumWidth()));
    QWidget* row = Ui(*form).Button2->parentWidget();
    QTRY_COMPARE(row->width(), form->width());
    QVERIFY(form->minimumWidth() >= row->minimumSizeHint().width());
    const bool fits = width >= form->minimumWidth();
    if (!fits) row->resize(width, row->height());
    const QList<QWidget*> controls = {
        Ui(*form).Button5, Ui(*form).Button_format, Ui(*form).Button_minify, Ui(*form).Button6,
        Ui(*form).Button2, Ui(*form).BusyPanel,     Ui(*form).Button3,       Ui(*form).Button4};
    for (QWidget* a : controls) {
      if (fits) QVERIFY2(row->rect().contains(a->geometry()), qPrintable(a->objectName()));
      for (QWidget* b : controls) {
        if (a != b) {
          QVERIFY2(!a->geometry().intersects(b->geometry()),
                   qPrintable(a->objectName() + QLatin1Char(' ') + b->objectName()));
        }
      }
    }
    // The progress row keeps its Cancel button whole.
    QPushButton* cancel = Ui(*form).BusyPanel->CancelButton();
    QVERIFY(Ui(*form).BusyPanel->rect().contains(cancel->geometry()));
    QVERIFY(cancel->width() >= cancel->minimumSizeHint().width());
  }

  // Size and splitter positions come back in the next run.
  void remembersSizeAndSplitters() {
    form->resize(700, 450);
    QTRY_COMPARE(Ui(*form).Panel_main->width(), 700);
    Ui(*form).Splitter1->setSizes({200, 700 - 200 - Ui(*form).Splitter1->handleWidth()});
    Ui(*form).Splitter2->setSizes({100, 1000});
    const QList<int> tree_and_output = Ui(*form).Splitter2->sizes();
    QCOMPARE(Ui(*form).Splitter1->sizes().first(), 200);
    form->close();
    form.reset();

    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->size(), QSize(700, 450));
    QTRY_COMPARE(Ui(*form).Splitter1->sizes().first(), 200);
    QCOMPARE(Ui(*form).Splitter2->sizes(), tree_and_output);
    // A size change after that keeps the proportions again.
    form->resize(760, 450);
    QTRY_COMPARE(Ui(*form).Panel_left->width(), 380);
  }

  // A remembered size larger than the screen is cut to it.
  void rememberedSizeFitsTheScreen() {
    QSettings().setValue(QStringLiteral("Window/Size"), QSize(3000, 2000));
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(form->screen()->availableGeometry().contains(form->frameGeometry()));
  }

 private:
  std::unique_ptr<TForm1> form;
};

int main(int argc, char** argv) {
  const quillmere::testing::TOffscreenScreen screen(QSize(1600, 1000), 2);
  TApplication app(argc, argv);
  const quillmere::testing::TTemporarySettings settings(
      QStringLiteral("tst_main_window_placement"));
  TstMainWindowPlacement test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window_placement.moc"
