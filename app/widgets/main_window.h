// The main window: the input pane, the tree, the path row and the output pane.
//
// Controls keep their layout names (Memo1, TreeViewJson, EditPath, ...) as object names,
// so tests and the layout agree on what is what. Handlers are named after the control and
// the event; each runs through RunHandler, so an error it raises is shown by the
// application's error report and the window stays usable.
#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/core/prepared_text.h"
#include "app/core/text_file_form.h"
#include "app/widgets/viewer_window.h"

class QAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QSplitter;
class QTreeView;

namespace quillmere::json {
class EJsonParserException;
class TJsonPathValue;
}  // namespace quillmere::json

namespace quillmere::app {

class TAnchoredPanel;
class TBackgroundRelease;
class TBackgroundTask;
class TBusyPanel;
class TForm2;
struct TParsedText;
enum class TParseAs;
class TJsonTreeModel;
class TMemo;
class TPathBoxResults;
class TViewerDocument;
class TViewerActions;

class TForm1 : public QMainWindow, public TViewerWindow {
  Q_OBJECT

 public:
  // Expand All of more items than this asks first: not all of them may be shown.
  static constexpr std::size_t kExpandAllAsk = 100000;
  // What Expand All does with more than kExpandAllAsk items; FirstLevels expands the
  // first kExpandAllFirstLevels levels below the root item.
  enum class TExpandChoice { All, FirstLevels, Cancel };
  static constexpr int kExpandAllFirstLevels = 2;
  // Asks what to do; the default shows a question box. Tests answer it themselves.
  using TExpandConfirm = std::function<TExpandChoice()>;
  void SetExpandConfirm(TExpandConfirm confirm) { FExpandConfirm = std::move(confirm); }
  // The most rows that one expansion (Expand All, Expand to Level, Expand Subtree) lays
  // out: the tree view lays out all rows shown in one go, so more would hold the window.
  static constexpr std::size_t kExpandRowLimit = 100000;
  // Expands `top` (an invalid index: the top-level items) and the items up to `depth`
  // levels below it, in document order, as far as kExpandRowLimit rows allow; an item
  // whose rows would not fit stays collapsed, and so does all below it. `top` itself is
  // expanded whatever its size, as a click on it would. Returns false, with a note in the
  // status bar, when the limit left items collapsed.
  bool ExpandWithin(const QModelIndex& top, int depth) override;
  void RestoreDefaultLayout() override;

  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Chooses the file that Import reads; an empty result means the user cancelled.
  // The default runs OpenDialog1.
  using TFileChooser = std::function<QString()>;
  void SetFileChooser(TFileChooser chooser) { FFileChooser = std::move(chooser); }
  QString ChooseImportFile() const override { return FFileChooser ? FFileChooser() : QString(); }

  // Imports `file_name` into Memo1 as Import does after the dialog.
  void ImportFile(const QString& file_name);
  // Opens `file_name` as a new document (File > Open, a recent or dropped file, the command
  // line): imports it, empties the path box and the output pane and parses it.
  void OpenFile(const QString& file_name) override;

  // The file that Memo1's text was imported from or saved to last (Save writes there);
  // empty for none. The window's title shows its name, and "*" while Memo1 is modified.
  const QString& CurrentFile() const override { return FCurrentFile; }
  void SetCurrentFile(const QString& file_name) override;

  // After Memo1 got new text: from the file `file_name`, read in `form` (Import), or from
  // elsewhere (an empty name and the default form). Save writes the text in that form, and
  // asks first before it overwrites that file with bytes that differ from the file's;
  // FNoticeLabel tells what the pane could not hold of the file, instead of the notices of
  // the previous text.
  void SetImportedText(const QString& file_name, const TTextFileForm& form) override;
  const QString& ImportedFile() const override { return FImportedFile; }
  const TTextFileForm& ImportedForm() const override { return FImportedForm; }

  // The About window, created hidden with this window as its owner.
  TForm2* Form2() const { return FForm2; }

  // The menus, node actions, find bar and file drop (app/widgets/viewer_actions.h).
  TViewerActions* Actions() const { return FActions; }

  // The current document (JsonRoot, WrappedArray) and the tree's model.
  const TViewerDocument& Document() const override { return *FDocument; }
  TJsonTreeModel* TreeModel() const override { return FTreeModel; }

  // The rest of what the helpers reach (TViewerWindow).
  QMainWindow* Window() override { return this; }
  TMemo* InputPane() override { return Memo1; }
  TMemo* OutputPane() override { return Memo2; }
  QLineEdit* PathBox() override { return EditPath; }
  QTreeView* Tree() override { return TreeViewJson; }
  QWidget* TreeTop() override { return Panel_right_top; }
  QAction* LastMenu() override;
  TBusyPanel* Busy() override { return FBusyPanel; }
  void ExpandAll() override { Button3Click(); }
  void CollapseAll() override { Button4Click(); }

  TBackgroundTask* BackgroundTask() const override { return FTask; }
  // A JSONPath query's count beside the path box, its marks in the tree and its steps.
  TPathBoxResults* PathBoxResults() const override { return FPathBoxResults; }
  // Cancels the running work and waits for its thread (before anything it reads changes).
  void StopBackgroundWork() override;
  // Puts `text` on the clipboard. A copied value can be as large as the document, and the
  // clipboard frees the text it held when it takes the next: the window keeps a reference
  // to what it put there and lets go of it on the release thread instead, once the
  // clipboard holds it no more (the next copy, or another program's).
  void SetClipboardText(QString text) override;
  // Lets go of a (large) text on the release thread.
  void ReleaseText(QString text) override;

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
  void EditPathReturnPressed();
  void Button_formatClick();
  void Button_minifyClick();

 signals:
  // A file was read into Memo1 (Import, a dropped or a recent file).
  void FileImported(const QString& file_name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Remembers the window's size and splitter positions for the next run.
  void closeEvent(QCloseEvent* event) override;

 private:
  // The controls of the window's layout keep the layout's names, which are also their
  // object names, by which tests find them.
  // NOLINTBEGIN(readability-identifier-naming): the layout's names, not ours
  TMemo* Memo1 = nullptr;
  TMemo* Memo2 = nullptr;
  QTreeView* TreeViewJson = nullptr;
  QLineEdit* EditPath = nullptr;
  QAction* SearchEditButton1 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* Button2 = nullptr;  // Parse
  QPushButton* Button3 = nullptr;  // Expand
  QPushButton* Button4 = nullptr;  // Collapse
  QPushButton* Button5 = nullptr;  // Import
  QPushButton* Button6 = nullptr;  // Clear
  QPushButton* Button_format = nullptr;
  QPushButton* Button_minify = nullptr;
  QWidget* Panel_main = nullptr;
  QWidget* Panel_left = nullptr;
  QWidget* Panel_right = nullptr;
  QWidget* Panel_right_top = nullptr;
  QSplitter* Splitter1 = nullptr;
  QSplitter* Splitter2 = nullptr;
  QMenu* Menu = nullptr;
  QAction* About = nullptr;
  QAction* Preferences = nullptr;
  QMenu* MenuItem5 = nullptr;
  // NOLINTEND(readability-identifier-naming)
  // The window's own controls; each has the member's name without F as its object name.
  // Above Memo1, shown while there is something to tell about its text: what Import
  // changed, what Parse did not read. Never modal.
  QLabel* FNoticeLabel = nullptr;
  // Undo and Redo of Memo1 (Format, Minify and Clear included) from anywhere in the window.
  QAction* FUndoAction = nullptr;
  QAction* FRedoAction = nullptr;
  // In the status bar while a pane's JSON text is too long to colour.
  QLabel* FColouringNotice = nullptr;
  // In the status bar while the tree shows an earlier text than Memo1 holds.
  QLabel* FChangedNotice = nullptr;
  // Progress and Cancel of work that runs off the user-interface thread (large input).
  TBusyPanel* FBusyPanel = nullptr;

  // Sizes the window as designed or as it was left last time, fully on its screen.
  void PlaceOnScreen();
  // The window's size with the designed client area.
  QSize DesignedSize() const;
  void BuildLayout();
  void BuildMenu();
  void BuildStatusBar();
  void BuildEditActions();
  void UpdateColouringNotice();
  // The tree now shows (the outcome of parsing) `text`.
  void NoteParsedText(const QString& text);
  void UpdateChangedNotice();
  void StartNewDocument();
  QString RunOpenDialog();
  TExpandChoice AskExpandAll();

  // Large input: Import, Parse and the output pane's text of a large value run off the
  // user-interface thread, with the busy panel's progress and Cancel.
  void SetUpBackgroundWork(QWidget* panel_top);
  void SetBusy(bool busy);
  // Import of a large file. A Parse asked for before it ends (Button2Click) runs on the
  // imported text once it is in Memo1; Cancel drops both.
  void ImportInBackground(const QString& file_name);
  void ParseInBackground(const QString& text, TParseAs as);
  // The steps of every Parse once its text is read, on the user-interface thread: `parse`
  // gives the result (or raises the parser's error, which is marked in Memo1), the tree
  // shows it and the replaced document goes to the release thread.
  void ApplyParse(const QString& text, const std::function<TParsedText()>& parse);
  // Format or Minify of a large text: the new text is made and prepared off this thread
  // and replaces Memo1's in one step; Cancel leaves Memo1 as it was.
  void ReformatInBackground(const QString& text, bool indented);
  // Memo1 gets the reformatted text (one edit that Undo takes back).
  void ApplyReformatted(TPreparedPaneText prepared);
  void ShowValue(const json::TJsonPathValue& value);
  // Shows a failed Parse's position in Memo1.
  void MarkParseError(const QString& text, const json::EJsonParserException& error);
  // After a Parse of `text` that succeeded: tells what was not parsed, and marks where.
  void ShowParseOutcome(const QString& text);
  // FNoticeLabel shows the notices of Import and Parse, hidden when both are empty.
  void ShowNotices();
  void ClearParseNotice();

  TFileChooser FFileChooser;
  TExpandConfirm FExpandConfirm;
  QString FCurrentFile;
  TForm2* FForm2 = nullptr;
  std::unique_ptr<TViewerDocument> FDocument;
  TJsonTreeModel* FTreeModel = nullptr;
  TViewerActions* FActions = nullptr;
  TBackgroundTask* FTask = nullptr;
  TPathBoxResults* FPathBoxResults = nullptr;
  std::unique_ptr<TBackgroundRelease> FRelease;
  // What SetClipboardText put on the clipboard last, and whether the clipboard said that
  // the window owned it then (the platforms that tell).
  QString FClipboardText;
  bool FClipboardOwned = false;
  // The running work is an Import; a Parse asked for meanwhile runs after it.
  bool FImporting = false;
  bool FParseAfterImport = false;
  // ... and it was opened as a new document (OpenFile).
  bool FOpenAfterImport = false;
  // The text the tree was last built from, until Memo1 holds another; then FTreeStale.
  std::optional<QString> FTreeText;
  bool FTreeStale = false;
  // The tree's current item has been shown since the last mouse press on the tree: the
  // click that ends that press shows nothing more.
  bool FShownSincePress = false;
  // Collapse All makes the current item current again, showing nothing anew.
  bool FKeepingCurrent = false;
  QWidget* FTreeViewport = nullptr;
  // The splitters' states of the last run, applied at the first size of Panel_main.
  std::optional<std::pair<QByteArray, QByteArray>> FSavedSplitters;
  QString FImportedFile;
  TTextFileForm FImportedForm;
  QString FImportNotice;
  QString FParseNotice;
};

}  // namespace quillmere::app
