// The main window's controls as tests reach them: by their object names, which are the
// names of the window's layout (Memo1, TreeViewJson, Button2, ...).
#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QString>
#include <QTreeView>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "app/widgets/busy_panel.h"
#include "app/widgets/main_window.h"
#include "app/widgets/memo.h"

namespace quillmere::testing {

// The child of `form` named `name`; a test that names a control the window lacks stops.
template <class T>
T* Child(const QObject& form, const char* name) {
  // Searches every descendant of the form, not only direct children, and matches on both the
  // object name and the type T, so a control that carries the name but has another type also
  // counts as missing.
  T* child = form.findChild<T*>(QLatin1String(name));
  // Throwing here makes a misnamed or mistyped lookup fail at once with the name in the message,
  // rather than later as a null dereference inside the test.
  if (child == nullptr) throw std::logic_error(std::string("no control named ") + name);
  return child;
}

// Holds plain pointers to controls that belong to the form, so it stays usable only while that
// form lives.
struct TWindowControls {
  // Members are initialized in declaration order, which matches this list, so all 29 controls must
  // exist and a gap throws on the first missing name.
  explicit TWindowControls(const app::TForm1& form)
      : Memo1(Child<app::TMemo>(form, "Memo1")),
        NoticeLabel(Child<QLabel>(form, "NoticeLabel")),
        Memo2(Child<app::TMemo>(form, "Memo2")),
        TreeViewJson(Child<QTreeView>(form, "TreeViewJson")),
        EditPath(Child<QLineEdit>(form, "EditPath")),
        SearchEditButton1(Child<QAction>(form, "SearchEditButton1")),
        Label1(Child<QLabel>(form, "Label1")),
        Button2(Child<QPushButton>(form, "Button2")),
        Button3(Child<QPushButton>(form, "Button3")),
        Button4(Child<QPushButton>(form, "Button4")),
        Button5(Child<QPushButton>(form, "Button5")),
        Button6(Child<QPushButton>(form, "Button6")),
        Button_format(Child<QPushButton>(form, "Button_format")),
        Button_minify(Child<QPushButton>(form, "Button_minify")),
        Panel_main(Child<QWidget>(form, "Panel_main")),
        Panel_left(Child<QWidget>(form, "Panel_left")),
        Panel_right(Child<QWidget>(form, "Panel_right")),
        Panel_right_top(Child<QWidget>(form, "Panel_right_top")),
        Splitter1(Child<QSplitter>(form, "Splitter1")),
        Splitter2(Child<QSplitter>(form, "Splitter2")),
        Menu(Child<QMenu>(form, "Menu")),
        About(Child<QAction>(form, "About")),
        Preferences(Child<QAction>(form, "Preferences")),
        MenuItem5(Child<QMenu>(form, "MenuItem5")),
        UndoAction(Child<QAction>(form, "UndoAction")),
        RedoAction(Child<QAction>(form, "RedoAction")),
        ColouringNotice(Child<QLabel>(form, "ColouringNotice")),
        ChangedNotice(Child<QLabel>(form, "ChangedNotice")),
        BusyPanel(Child<app::TBusyPanel>(form, "BusyPanel")) {}

  app::TMemo* Memo1;
  QLabel* NoticeLabel;
  app::TMemo* Memo2;
  QTreeView* TreeViewJson;
  QLineEdit* EditPath;
  // The search control is fetched as a QAction, so its object must be an action, not a button
  // widget.
  QAction* SearchEditButton1;
  QLabel* Label1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* Button6;
  QPushButton* Button_format;
  QPushButton* Button_minify;
  QWidget* Panel_main;
  QWidget* Panel_left;
  QWidget* Panel_right;
  QWidget* Panel_right_top;
  QSplitter* Splitter1;
  QSplitter* Splitter2;
  QMenu* Menu;
  QAction* About;
  QAction* Preferences;
  QMenu* MenuItem5;
  QAction* UndoAction;
  QAction* RedoAction;
  QLabel* ColouringNotice;
  QLabel* ChangedNotice;
  app::TBusyPanel* BusyPanel;
};

// Each call searches the form again, so a test takes the controls after the form has built them
// and can hold the result while the form lives.
inline TWindowControls Ui(const app::TForm1& form) {
  return TWindowControls(form);
}

}  // namespace quillmere::testing
