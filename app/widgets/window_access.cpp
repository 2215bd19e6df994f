/*
 * Gives each control of the main window, found by object name from a fixed table, an accessible
 * name, an optional button shortcut shown in its tooltip, and a place in the tab order. The
 * table's order is the tab order, and each control is linked after the previous one through
 * FocusTaker, so Tab lands on the widget that really takes the focus.
 */
#include "app/widgets/window_access.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <string>

#include "app/widgets/memo.h"
#include "platform/exception.h"

namespace quillmere::app {

namespace {

// One row of kControls; Shortcut is text that QKeySequence parses, such as "Alt+I".
struct TControl {
  const char* Name;        // object name
  const char* Accessible;  // accessible name
  const char* Shortcut;    // a button's shortcut, or null
};

// In tab order.
constexpr TControl kControls[] = {
    {"Memo1", "Input JSON", nullptr},
    {"Button5", "Import", "Alt+I"},
    {"Button_format", "Format", "Alt+T"},
    {"Button_minify", "Minify", "Alt+M"},
    {"Button6", "Clear", "Alt+L"},
    {"Button2", "Parse", "Alt+P"},
    {"Button3", "Expand all", "Alt+E"},
    {"Button4", "Collapse all", "Alt+C"},
    {"ButtonCancel", "Cancel the running work", nullptr},
    {"FindEdit", "Find text", nullptr},
    {"FindPrevious", "Previous match", nullptr},
    {"FindNext", "Next match", nullptr},
    {"FindClose", "Close the find bar", nullptr},
    {"FindRegex", "Regular expression", nullptr},
    {"FindCase", "Case sensitive", nullptr},
    {"FindKeys", "Search keys", nullptr},
    {"FindValues", "Search values", nullptr},
    {"FindPaths", "Search paths", nullptr},
    {"TreeViewJson", "JSON tree", nullptr},
    {"EditPath", "JSON path", nullptr},
    {"Memo2", "Output JSON", nullptr},
};

// The widget that takes the focus for `widget` (a pane's editor).
QWidget* FocusTaker(QWidget* widget) {
  // Follows the focus-proxy chain to its end, so a pane whose editor is its proxy yields the
  // editor.
  QWidget* taker = widget;
  while (taker->focusProxy() != nullptr) taker = taker->focusProxy();
  return taker;
}

}  // namespace

void SetUpKeyboardAccess(QMainWindow& window) {
  QWidget* previous = nullptr;
  for (const TControl& control : kControls) {
    auto* widget = window.findChild<QWidget*>(QLatin1String(control.Name));
    // A control missing from the window stops the set-up with an Exception naming it, and the
    // controls after it are left untouched.
    if (widget == nullptr) {
      throw Exception(std::u16string(u"The window has no control named ") +
                      QString::fromLatin1(control.Name).toStdU16String());
    }
    const QString name = QString::fromLatin1(control.Accessible);
    widget->setAccessibleName(name);
    // A TMemo's inner editor gets the same name, because the editor, not the pane, is what takes
    // the focus.
    if (auto* pane = qobject_cast<TMemo*>(widget)) pane->Editor()->setAccessibleName(name);
    if (control.Shortcut != nullptr) {
      auto* button = qobject_cast<QAbstractButton*>(widget);
      const QKeySequence keys(QLatin1String(control.Shortcut));
      button->setShortcut(keys);
      // The tooltip is the button's text followed by the keys in the platform's own notation, for
      // example a button reading "Import" with "Alt+I" shows "Import (Alt+I)" where that notation
      // is "Alt+I".
      button->setToolTip(
          QStringLiteral("%1 (%2)").arg(button->text(), keys.toString(QKeySequence::NativeText)));
    }
    // Both ends of each tab-order link are focus takers, so the link from the input pane to Import
    // starts at the pane's editor.
    if (previous != nullptr) QWidget::setTabOrder(previous, FocusTaker(widget));
    previous = FocusTaker(widget);
  }
}

}  // namespace quillmere::app
