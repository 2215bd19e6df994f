// What the window remembers between runs and Reset Settings, the desktop's palette and
// font, and access by keyboard and screen reader.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "app/core/colour_scheme.h"
#include "app/core/json_tree_model.h"
#include "app/widgets/application.h"
#include "app/widgets/background_task.h"
#include "app/widgets/find_bar.h"
#include "app/widgets/json_highlighter.h"
#include "app/widgets/main_window.h"
#include "app/widgets/memo.h"
#include "app/widgets/path_box_results.h"
#include "app/widgets/view_settings.h"
#include "app/widgets/viewer_actions.h"
#include "support/widget_test_environment.h"
#include "support/window_controls.h"

using quillmere::app::HighlightColour;
using quillmere::app::TApplication;
using quillmere::app::TColourScheme;
using quillmere::app::TForm1;
using quillmere::app::TJsonHighlighter;
using quillmere::testing::Ui;

namespace {

constexpr int kQueryTimeout = 120000;

// A palette with dark grey window, base and button colours and white text; coloursFollowThePalette
// expects it to give TColourScheme::Dark, where QPalette(Qt::white) gives Light.
QPalette DarkPalette() {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
  palette.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  palette.setColor(QPalette::ButtonText, Qt::white);
  return palette;
}

// The name of a focusable widget for the tab order: a pane's editor counts as its pane.
QString ControlName(const QWidget* widget) {
  // Climbs the parents until one has an object name, so an unnamed editor inside a named pane
  // reports the pane's name; it returns an empty string when no ancestor is named.
  if (!widget->objectName().isEmpty()) return widget->objectName();
  const QWidget* parent = widget->parentWidget();
  return parent != nullptr ? ControlName(parent) : QString();
}

}  // namespace

// Each test gets a new window made after the settings are cleared, and cleanup fails if any error
// reached the reporter during the test.
class TstSettingsAccess : public QObject {
  Q_OBJECT

 private slots:
  // Settings are cleared before the form is made, so every window starts from the defaults; the
  // reporter collects messages in errors for cleanup to check.
  void init() {
    errors.clear();
    QSettings().clear();
    TApplication::Instance()->SetErrorReporter([this](const QString& m) { errors << m; });
    MakeForm();
  }
  // The palette is reset after the form is gone, so DarkPalette set by a colour test does not
  // carry over into the next test.
  void cleanup() {
    form.reset();
    QApplication::setPalette(QPalette());
    QVERIFY(errors.isEmpty());
  }

  // The changed boxes are written when MakeForm closes the old window and read back by the new
  // one; the two untouched boxes must still show their defaults, Values checked and Paths
  // unchecked.
  void findOptionsAreRememberedForTheNextRun() {
    quillmere::app::TFindBar* bar = form->Actions()->FindBar();
    bar->CaseBox->setChecked(true);
    bar->RegexBox->setChecked(true);
    bar->KeysBox->setChecked(false);
    MakeForm();
    bar = form->Actions()->FindBar();
    QVERIFY(bar->CaseBox->isChecked());
    QVERIFY(bar->RegexBox->isChecked());
    QVERIFY(!bar->KeysBox->isChecked());
    QVERIFY(bar->ValuesBox->isChecked());  // untouched: its default
    QVERIFY(!bar->PathsBox->isChecked());
  }

  // A chosen file gives its folder, and an empty path keeps the folder remembered before instead
  // of clearing it.
  void dialogFolderIsTheLastChosenFilesFolder() {
    QCOMPARE(quillmere::app::LastDialogFolder(), QString());
    quillmere::app::RememberDialogFolder(QStringLiteral("/tmp/some folder/data.json"));
    QCOMPARE(quillmere::app::LastDialogFolder(), QStringLiteral("/tmp/some folder"));
    quillmere::app::RememberDialogFolder(QString());  // a cancelled dialog
    QCOMPARE(quillmere::app::LastDialogFolder(), QStringLiteral("/tmp/some folder"));
  }

  // Query waits until Show Only Matches is enabled, so the action can be triggered at once.
  void showOnlyMatchesIsTakenByTheNextQuery() {
    Ui(*form).Button2->click();
    Query(QStringLiteral("$..key"));
    QAction* only = form->PathBoxResults()->OnlyMatchesAction;
    QVERIFY(only->isEnabled());
    only->trigger();
    QVERIFY(form->TreeModel()->IsFiltered());
    // Another run, another query: the choice holds.
    MakeForm();
    Ui(*form).Button2->click();
    Query(QStringLiteral("$..key1"));
    only = form->PathBoxResults()->OnlyMatchesAction;
    QVERIFY(only->isChecked());
    QVERIFY(form->TreeModel()->IsFiltered());
    // Switched off, the next query shows the whole tree.
    only->trigger();
    Query(QStringLiteral("$..key2"));
    QVERIFY(!only->isChecked());
    QVERIFY(!form->TreeModel()->IsFiltered());
  }

  void resetSettings_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
  }
  // Every kind of remembered state is changed first, then Reset Settings runs with a confirmer
  // answering from the data row; both rows must ask exactly one question. Declined, all changes
  // stay; confirmed, the window, splitters, find options, Show Only Matches and dialog folder go
  // back to their defaults.
  void resetSettings() {
    QFETCH(bool, yes);
    const QSize designed = form->size();
    QSettings().setValue(quillmere::app::kRecentFilesKey, QStringList{"/tmp/a.json"});
    quillmere::app::RememberDialogFolder(QStringLiteral("/tmp/x/y.json"));
    form->Actions()->FindBar()->CaseBox->setChecked(true);
    form->Actions()->FindBar()->ValuesBox->setChecked(false);
    Ui(*form).Button2->click();
    Query(QStringLiteral("$..key"));
    QAction* only = form->PathBoxResults()->OnlyMatchesAction;
    only->trigger();
    form->resize(designed + QSize(60, 40));
    // The first pane is set to 100 pixels and the second to nearly all the rest, far from the
    // proportions the reset restores, so a reset that left the splitters alone would fail the
    // checks below.
    Ui(*form).Splitter1->setSizes({100, Ui(*form).Splitter1->width() - 105});
    Ui(*form).Splitter2->setSizes({80, Ui(*form).Splitter2->height() - 85});
    // Pending events are handled so the resize and splitter sizes have taken effect before they
    // are recorded as the changed state.
    QApplication::processEvents();
    const QSize changed = form->size();
    const QList<int> changed1 = Ui(*form).Splitter1->sizes();

    QStringList questions;
    // The confirmer stands in for the question dialog: it records the question and returns the
    // row's answer, so no modal box blocks the test.
    form->Actions()->SetConfirmer([&](const QString& question) {
      questions << question;
      return yes;
    });
    form->Actions()->ResetSettingsAction->trigger();
    QApplication::processEvents();
    QCOMPARE(questions.size(), 1);
    quillmere::app::TFindBar* bar = form->Actions()->FindBar();
    if (!yes) {
      QCOMPARE(form->size(), changed);
      QCOMPARE(Ui(*form).Splitter1->sizes(), changed1);
      QVERIFY(bar->CaseBox->isChecked());
      QVERIFY(only->isChecked());
      QVERIFY(form->TreeModel()->IsFiltered());
      QCOMPARE(quillmere::app::LastDialogFolder(), QStringLiteral("/tmp/x"));
      return;
    }
    // The splitters follow the resize rule: the first pane gets half of Splitter1's width, e.g.
    // 800 gives 400, and two thirds of Splitter2's height, computed in float and truncated, e.g.
    // 500 gives 166.67 × 2 = 333.
    QCOMPARE(form->size(), designed);
    // The resize rule's proportions (the designed sizes hold only until the first resize).
    const int width = Ui(*form).Splitter1->width();
    QCOMPARE(Ui(*form).Splitter1->sizes().constFirst(), width / 2);
    const int height = Ui(*form).Splitter2->height();
    QCOMPARE(Ui(*form).Splitter2->sizes().constFirst(), static_cast<int>(height / 3.0f * 2));
    QVERIFY(!bar->CaseBox->isChecked());
    QVERIFY(bar->ValuesBox->isChecked());
    QVERIFY(!only->isChecked());
    QVERIFY(!form->TreeModel()->IsFiltered());
    QCOMPARE(quillmere::app::LastDialogFolder(), QString());
    // Only the recent files are left (a history, not a setting).
    QCOMPARE(QSettings().allKeys(), QStringList{quillmere::app::kRecentFilesKey});
    // A new window opens at the designed size with the default options.
    form->close();
    // Closing the form wrote its size again; removing the Window group lets the next window open
    // as on a first run.
    QSettings().remove(QStringLiteral("Window"));
    MakeForm();
    QCOMPARE(form->size(), designed);
    QVERIFY(!form->Actions()->FindBar()->CaseBox->isChecked());
  }

  // The palette goes dark, light and dark again, so the highlighter must switch scheme in both
  // directions and more than once; each token kind's format and the drawn text of the input pane
  // are checked against HighlightColour.
  void coloursFollowThePalette() {
    auto* highlighter = Ui(*form).Memo1->findChild<TJsonHighlighter*>();
    QVERIFY(highlighter != nullptr);
    struct TCase {
      QPalette Palette;
      TColourScheme Scheme;
    };
    const TCase cases[] = {{DarkPalette(), TColourScheme::Dark},
                           {QPalette(Qt::white), TColourScheme::Light},
                           {DarkPalette(), TColourScheme::Dark}};
    for (const TCase& one : cases) {
      QApplication::setPalette(one.Palette);
      QApplication::processEvents();
      QCOMPARE(highlighter->Scheme(), one.Scheme);
      for (const auto kind :
           {quillmere::app::hkKey, quillmere::app::hkString, quillmere::app::hkNumber,
            quillmere::app::hkLiteral, quillmere::app::hkPunctuation}) {
        QCOMPARE(highlighter->Format(kind).foreground().color(), HighlightColour(kind, one.Scheme));
      }
      // The first line's "{" is drawn in the scheme's punctuation colour.
      const QTextLayout* layout = Ui(*form).Memo1->Editor()->document()->firstBlock().layout();
      // An empty list would mean the first line had no highlighting at all, and constFirst below
      // would fail.
      QVERIFY(!layout->formats().isEmpty());
      QCOMPARE(layout->formats().constFirst().format.foreground().color(),
               HighlightColour(quillmere::app::hkPunctuation, one.Scheme));
    }
  }

  // All items are expanded so the marked rows are drawn; the tree's pixels are then counted
  // against the exact mark backgrounds of both schemes. More than 100 dark-mark pixels and none of
  // the light mark show that the marks use the dark scheme.
  void queryMarksFollowThePalette() {
    QApplication::setPalette(DarkPalette());
    Ui(*form).Button2->click();
    Query(QStringLiteral("$..key"));
    form->ExpandAll();
    QApplication::processEvents();
    const QImage shot = Ui(*form).TreeViewJson->viewport()->grab().toImage();
    const QColor dark_mark = quillmere::app::ToQColor(MarkBackground(TColourScheme::Dark));
    const QColor light_mark = quillmere::app::ToQColor(MarkBackground(TColourScheme::Light));
    int dark = 0;
    int light = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        dark += shot.pixelColor(x, y) == dark_mark ? 1 : 0;
        light += shot.pixelColor(x, y) == light_mark ? 1 : 0;
      }
    }
    QVERIFY2(dark > 100, qPrintable(QStringLiteral("%1 dark, %2 light").arg(dark).arg(light)));
    QCOMPARE(light, 0);
  }

  // Each size is applied in turn and both panes must take it while staying fixed-pitch; the saved
  // font is put back so later tests keep the default size.
  void panesTakeTheApplicationFontSize() {
    const QFont saved = QApplication::font();
    for (const qreal size : {17.0, 8.0}) {
      QFont font = saved;
      font.setPointSizeF(size);
      QApplication::setFont(font);
      QApplication::processEvents();
      for (quillmere::app::TMemo* pane : {Ui(*form).Memo1, Ui(*form).Memo2}) {
        QCOMPARE(pane->Editor()->font().pointSizeF(), size);
        QVERIFY(QFontInfo(pane->Editor()->font()).fixedPitch());
      }
    }
    QApplication::setFont(saved);
  }

  // Parsing and opening the find bar make the tree rows and the bar's controls visible. Every
  // visible widget that accepts Tab focus must expose a non-empty accessible name, and at least 15
  // must have been checked, so an empty loop cannot pass.
  void everyFocusableControlHasAnAccessibleName() {
    Ui(*form).Button2->click();  // a tree with rows
    form->Actions()->FindBar()->Open();
    int checked = 0;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
      if ((widget->focusPolicy() & Qt::TabFocus) == 0 || !widget->isVisibleTo(form.get())) continue;
      QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
      QVERIFY(control != nullptr);
      QVERIFY2(!control->text(QAccessible::Name).isEmpty(),
               qPrintable(QStringLiteral("%1 (%2) has no accessible name")
                              .arg(ControlName(widget), widget->metaObject()->className())));
      ++checked;
    }
    QVERIFY(checked >= 15);
  }

  // The tree must expose a table interface; doItemsLayout lays out the expanded rows at once so
  // the accessible children exist, and among their names are the key foo and the value "bar" with
  // its quotes.
  void treeIsReadableByAScreenReader() {
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(Ui(*form).TreeViewJson);
    QVERIFY(tree != nullptr);
    QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("JSON tree"));
    QVERIFY(tree->tableInterface() != nullptr);
    Ui(*form).Button2->click();
    form->ExpandAll();
    Ui(*form).TreeViewJson->doItemsLayout();
    QVERIFY(tree->childCount() > 0);
    QVERIFY(tree->tableInterface()->rowCount() > 1);
    QStringList names;
    for (int child = 0; child < tree->childCount(); ++child) {
      names << tree->child(child)->text(QAccessible::Name);
    }
    QVERIFY2(names.contains(QStringLiteral("foo")), qPrintable(names.join(u'|')));
    QVERIFY2(names.contains(QStringLiteral("\"bar\"")), qPrintable(names.join(u'|')));
  }

  // The focus chain is followed once round from Memo1's editor, counting only visible, enabled,
  // Tab-focusable widgets of this window; editors are listed under their panes' names, and the cap
  // of 100 ends the loop if the chain never returns to the start.
  void tabOrderRunsFromInputToOutput() {
    QWidget* start = Ui(*form).Memo1->Editor();
    QStringList order;
    QWidget* widget = start;
    do {
      if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isVisible() &&
          widget->isEnabled() && widget->window() == form.get()) {
        order << ControlName(widget);
      }
      widget = widget->nextInFocusChain();
    } while (widget != start && order.size() < 100);
    QCOMPARE(order,
             (QStringList{"Memo1", "Button5", "Button_format", "Button_minify", "Button6",
                          "Button2", "Button3", "Button4", "TreeViewJson", "EditPath", "Memo2"}));
  }

  // Each push button is paired with its Alt letter.
  void buttonsHaveShortcuts_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    const std::pair<const char*, int> rows[] = {
        {"Button5", Qt::Key_I}, {"Button_format", Qt::Key_T}, {"Button_minify", Qt::Key_M},
        {"Button6", Qt::Key_L}, {"Button2", Qt::Key_P},       {"Button3", Qt::Key_E},
        {"Button4", Qt::Key_C}};
    for (const auto& [name, key] : rows) QTest::newRow(name) << QString(name) << key;
  }
  // The window must be active for the shortcut to arrive; the empty file chooser keeps Import from
  // opening anything. QTRY_COMPARE waits because the click follows the shown press, and the
  // tooltip must mention the shortcut.
  void buttonsHaveShortcuts() {
    QFETCH(QString, button);
    QFETCH(int, key);
    auto* control = form->findChild<QPushButton*>(button);
    QVERIFY(control != nullptr);
    QSignalSpy clicks(control, &QPushButton::clicked);
    form->SetFileChooser([] { return QString(); });  // Import cancelled
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    Ui(*form).EditPath->setFocus();
    QTest::keyClick(Ui(*form).EditPath, static_cast<Qt::Key>(key), Qt::AltModifier);
    // A shortcut clicks the button as the mouse would, with the press shown a moment.
    QTRY_COMPARE(clicks.size(), 1);
    QVERIFY(control->toolTip().contains(QStringLiteral("Alt+")));
  }

 private:
  // Replacing the unique_ptr destroys the closed old window before the new one is shown.
  void MakeForm() {
    if (form) form->close();  // writes the window's settings, as at exit
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  // Waiting for Show Only Matches to be enabled means the typed text must give a query outcome
  // with matches; a text that does not fails after the timeout.
  void Query(const QString& typed) {
    Ui(*form).EditPath->setText(typed);
    QTest::keyClick(Ui(*form).EditPath, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!form->BackgroundTask()->IsRunning(), kQueryTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(form->PathBoxResults()->OnlyMatchesAction->isEnabled(), kQueryTimeout);
  }

  std::unique_ptr<TForm1> form;
  QStringList errors;
};

// The offscreen screen is made before the TApplication and the temporary settings after it, and
// both last until qExec returns.
int main(int argc, char** argv) {
  const quillmere::testing::TOffscreenScreen screen(QSize(1280, 800));
  TApplication app(argc, argv);
  const quillmere::testing::TTemporarySettings settings(QStringLiteral("tst_settings_access"));
  TstSettingsAccess test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_access.moc"
