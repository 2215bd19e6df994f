// What the main window offers besides its buttons: the File and View menus, the actions on
// a tree item (context menu and shortcuts), the find bar, and opening a dropped file.
//
// Created by the main window (TViewerWindow) as its child; every handler runs on the user-interface
// thread through RunHandler, so an error is shown by the application's error report. The tree item
// actions work on the tree's current item and copy to the clipboard. File dialogs go
// through a replaceable chooser, so tests pick the files.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "app/core/file_actions.h"
#include "app/core/recent_files.h"

class QAction;
class QMenu;
class QModelIndex;

class QTimer;

namespace quillmere::json {
class TJsonBaseObject;
}

namespace quillmere::app {

class TFileDrop;
class TFindBar;
struct TComparison;
class TViewerWindow;
enum class TValueText;

class TViewerActions : public QObject {
  Q_OBJECT

 public:
  // The file dialogs besides Import's, each asking for one file name.
  enum class TFileRequest {
    SaveText,    // Save As (Save without a file): where to write the input pane's text
    ExportBson,  // Export BSON: where to write the document's BSON
    ImportBson,  // Import BSON: which BSON file to read
    Compare,     // Compare With: which JSON file to compare the document with
  };
  // Returns the chosen file name; an empty result means the user cancelled.
  using TFileChooser = std::function<QString(TFileRequest request)>;

  // What a node action copies.
  enum class TCopy {
    Value,
    CompactValue,
    StringText,
    Name,
    Path,
    NormalizedPath,
    JsonPointer,
    BracketPath
  };

  explicit TViewerActions(TViewerWindow& window);
  ~TViewerActions() override;

  void SetFileChooser(TFileChooser chooser) { FFileChooser = std::move(chooser); }
  // Asks the user a yes-or-no question; true for yes. The default shows a message box.
  using TConfirmer = std::function<bool(const QString& question)>;
  void SetConfirmer(TConfirmer confirmer) { FConfirmer = std::move(confirmer); }

  // Handlers.
  // Open asks for a JSON file as Import does and opens it as a new document (TForm1::OpenFile).
  void OpenClick();
  // Save writes the input pane's text back to the window's current file, or asks for one as
  // Save As does; Save As asks and makes the file chosen the current one. Either writes the
  // text in the form of the imported file (byte-order mark, line breaks); before it
  // overwrites that file with bytes that differ from it (the text could not hold all of
  // it), it asks.
  void SaveClick();
  void SaveAsClick();
  void ExportBsonClick();
  void ImportBsonClick();
  // Compare With asks for a JSON file and opens a compare window (TCompareWindow) of the
  // tree's document against it; "Parse the document first" without one. A large file or
  // document is read, parsed and compared off the user-interface thread, with progress and
  // Cancel.
  void CompareClick();
  void CopyCodeClick(TCodeForm form);
  void OpenRecentFile(const QString& file_name);
  // Reset Settings: after the confirmer's yes, forgets the remembered settings (all but the
  // recent files) and gives the window its defaults: designed size, splitters by the
  // resize rule, find options as at first, Show Only Matches off.
  void ResetSettingsClick();
  void ClearRecentFiles();
  // A file dropped onto the window: imported into Memo1 and parsed.
  void DropFile(const QString& file_name);
  // F3 and Shift+F3: the find bar's matches while it is open, else the nodes of the path
  // box's JSONPath query.
  void FindNext();
  void FindPrevious();
  // Expands the tree down to `level` (the root item "$" is level 0, so level 1 shows its
  // children), collapsing what lies deeper.
  void ExpandToLevel(int level);
  void ExpandSubtree();
  void CollapseSubtree();
  // Copies what `what` names of the current tree item to the clipboard; nothing without a
  // current item or, for the root item, without a document. The text of a container that
  // outgrows the background threshold is written off the user-interface thread, with
  // progress and Cancel; one of more than kCopyAskBytes asks before it goes to the
  // clipboard ("Copy N MB to the clipboard?").
  void CopyNode(TCopy what);
  static constexpr qint64 kCopyAskBytes = 50'000'000;
  // Tests ask at a smaller size.
  void SetCopyAskBytes(qint64 bytes) { FCopyAskBytes = bytes; }

  // Puts `file_name` first in the recent files (after it was read into the input pane).
  void RememberFile(const QString& file_name);

  // The context menu of the current tree item (the node actions); the caller owns it.
  std::unique_ptr<QMenu> NodeMenu() const;

  // Stops the find bar's search and waits for it; the owner calls it before the document
  // is released.
  void StopSearch() noexcept;

  TFindBar* FindBar() const { return FFindBar; }
  const TRecentFiles& RecentFiles() const { return FRecent; }

  QMenu* FileMenu;
  QAction* OpenAction;
  QAction* SaveAction;
  QAction* SaveAsAction;
  QAction* QuitAction;
  QAction* ImportBsonAction;
  QAction* ExportBsonAction;
  QAction* CompareAction;
  QMenu* CodeMenu;
  QAction* CodeWriterAction;
  QAction* CodeBuilderAction;
  QAction* CodeStringAction;
  QMenu* RecentMenu;

  QMenu* ViewMenu;
  QAction* FindAction;
  QAction* FindNextAction;
  QAction* FindPreviousAction;
  QMenu* LevelMenu;
  std::array<QAction*, 9> LevelActions{};
  QAction* ResetSettingsAction;

  QAction* CopyValueAction;
  QAction* CopyCompactAction;
  QAction* CopyStringAction;
  QAction* CopyNameAction;
  QAction* CopyPathAction;
  QAction* CopyNormalizedAction;
  QAction* CopyPointerAction;
  QAction* CopyBracketAction;
  QAction* ExpandSubtreeAction;
  QAction* CollapseSubtreeAction;

 private:
  static constexpr int kSaveDelayMs = 500;

  void BuildFileMenu();
  void BuildViewMenu();
  void BuildNodeActions();
  void UpdateNodeActions();
  void RebuildRecentMenu();
  void SaveTo(const QString& file_name);
  // After the text was written to `file_name`: it is the current file, Memo1 unmodified.
  void Saved(const QString& file_name);
  // The text of a container with members or elements (Copy Value, Copy Value Compact).
  void CopyContainerText(const json::TJsonBaseObject& container, bool compact);
  // The recent-files list is written to the settings when the window has been idle for
  // kSaveDelayMs after a change, and when it closes: not on the way from an Import to the
  // Parse that follows it.
  void SaveRecentFilesLater();
  void SaveRecentFiles();
  QString ChooseFile(TFileRequest request);
  QString RunFileDialog(TFileRequest request);
  // Whether Save may write the pane's text to `file_name`: asks when that is the imported
  // file and the text does not give back its bytes.
  bool MaySaveTo(const QString& file_name);
  void OpenCompareWindow(TComparison comparison, const QString& file_name);

  TViewerWindow& FWindow;
  TFileChooser FFileChooser;
  TConfirmer FConfirmer;
  TFindBar* FFindBar;
  TFileDrop* FFileDrop;
  TRecentFiles FRecent;
  QTimer* FSaveRecent;
  qint64 FCopyAskBytes = kCopyAskBytes;
};

}  // namespace quillmere::app
