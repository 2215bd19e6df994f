// The main window: the input pane, the tree, the path row and the output pane.
//
// Controls keep their layout names (Memo1, TreeViewJson, EditPath, ...) as object names,
// so tests and the layout agree on what is what. Handlers are named after the control and
// the event; each runs through RunHandler, so an error it raises is shown by the
// application's error report and the window stays usable.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QSplitter;
class QTreeView;

namespace quillmere::app {

class TAnchoredPanel;
class TForm2;
class TJsonTreeModel;
class TMemo;
class TViewerDocument;
class TViewerActions;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Chooses the file that Import reads; an empty result means the user cancelled.
  // The default runs OpenDialog1.
  using TFileChooser = std::function<QString()>;
  void SetFileChooser(TFileChooser chooser) { FFileChooser = std::move(chooser); }

  // Imports `file_name` into Memo1 as Import does after the dialog.
  void ImportFile(const QString& file_name);

  // The About window, created hidden with this window as its owner.
  TForm2* Form2() const { return FForm2; }

  // The menus, node actions, find bar and file drop (app/widgets/viewer_actions.h).
  TViewerActions* Actions() const { return FActions; }

  // The current document (JsonRoot, WrappedArray) and the tree's model.
  const TViewerDocument& Document() const { return *FDocument; }
  TJsonTreeModel* TreeModel() const { return FTreeModel; }

  // Controls, for the handlers of the other windows and for tests.
  TMemo* Memo1;
  TMemo* Memo2;
  QTreeView* TreeViewJson;
  QLineEdit* EditPath;
  QAction* SearchEditButton1;
  QLabel* Label1;
  QPushButton* Button2;  // Parse
  QPushButton* Button3;  // Expand
  QPushButton* Button4;  // Collapse
  QPushButton* Button5;  // Import
  QPushButton* Button6;  // Clear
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

  // Handlers.
  void Button5Click();  // Import
  void Button6Click();  // Clear
  void Button3Click();  // Expand
  void Button4Click();  // Collapse
  void Panel_mainResize();
  void AboutClick();
  void Button2Click();  // Parse
  void ItemClick(const QModelIndex& item);
  void SearchEditButton1Click();
  void EditPathKeyUp(int key);
  void Button_formatClick();
  void Button_minifyClick();

 signals:
  // A file was read into Memo1 (Import, a dropped or a recent file).
  void FileImported(const QString& file_name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void BuildMenu();
  QString RunOpenDialog();

  TFileChooser FFileChooser;
  TForm2* FForm2 = nullptr;
  std::unique_ptr<TViewerDocument> FDocument;
  TJsonTreeModel* FTreeModel = nullptr;
  TViewerActions* FActions = nullptr;
};

}  // namespace quillmere::app
