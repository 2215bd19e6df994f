// What the main window's helpers (TViewerActions: the menus, node actions, find bar and
// file drop; TPathBoxResults: the path box's query results) need of the window, and all
// they may reach of it. TForm1 implements it; its controls stay its own.
#pragma once

#include <QString>

class QAction;
class QLineEdit;
class QMainWindow;
class QModelIndex;
class QTreeView;
class QWidget;

namespace quillmere::app {

class TBackgroundTask;
class TBusyPanel;
class TJsonTreeModel;
class TPathBoxResults;
class TMemo;
class TViewerDocument;
struct TTextFileForm;

class TViewerWindow {
 public:
  // Expanding stops this many levels below the item expanded: the tree view lays out
  // expanded items recursively, one stack frame per level, so deeper levels stay collapsed.
  static constexpr int kMaxExpandDepth = 1000;

  // The window: the owner of the helpers' dialogs, menus and shortcuts.
  virtual QMainWindow* Window() = 0;

  // The input pane, the output pane, the path box and the tree with its model.
  virtual TMemo* InputPane() = 0;
  virtual TMemo* OutputPane() = 0;
  virtual QLineEdit* PathBox() = 0;
  virtual QTreeView* Tree() = 0;
  virtual TJsonTreeModel* TreeModel() const = 0;
  virtual const TViewerDocument& Document() const = 0;
  // The panel above the tree, where the find bar goes.
  virtual QWidget* TreeTop() = 0;
  // The menu bar's entry that new menus are put before.
  virtual QAction* LastMenu() = 0;
  // The path box's query: its count, its marks in the tree and its steps.
  virtual TPathBoxResults* PathBoxResults() const = 0;

  // Work beside the user-interface thread, shown in the busy panel; one at a time.
  virtual TBusyPanel* Busy() = 0;
  virtual TBackgroundTask* BackgroundTask() const = 0;
  virtual void StopBackgroundWork() = 0;
  // The clipboard, and letting go of a large text elsewhere.
  virtual void SetClipboardText(QString text) = 0;
  virtual void ReleaseText(QString text) = 0;

  // Files: the dialog of Import, opening one as a new document, the file that Save
  // writes to, and the file (and its form) that the input pane's text came from.
  virtual QString ChooseImportFile() const = 0;
  virtual void OpenFile(const QString& file_name) = 0;
  virtual const QString& CurrentFile() const = 0;
  virtual void SetCurrentFile(const QString& file_name) = 0;
  virtual const QString& ImportedFile() const = 0;
  virtual const TTextFileForm& ImportedForm() const = 0;
  virtual void SetImportedText(const QString& file_name, const TTextFileForm& form) = 0;

  // The tree's expansion (TForm1::ExpandWithin).
  virtual void ExpandAll() = 0;
  virtual void CollapseAll() = 0;
  virtual bool ExpandWithin(const QModelIndex& top, int depth) = 0;

  // Gives the window its designed size and the splitters their places by the resize rule.
  virtual void RestoreDefaultLayout() = 0;

 protected:
  ~TViewerWindow() = default;
};

}  // namespace quillmere::app
