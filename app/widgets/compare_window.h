// The comparison of the main window's document with another file: two trees side by side
// (left the document as it was compared, right the other file), scrolled together, each
// row tinted by its state (compare_rows.h): added green on the right, removed red on the
// left, changed amber on both, moved blue on both, and containers holding changes lightly;
// those containers are expanded, everything else stays collapsed. F7 and Shift+F7 select
// the next and previous change on both sides; "Copy as JSON Patch" puts the RFC 6902 patch
// on the clipboard.
//
// The window owns its comparison: the copy of the document, the other file's document and
// the changes, so nothing it shows belongs to the main window, whose next Parse leaves it
// alone. It is a top-level window of its own, owned by the main window: it closes when the
// main window closes and is deleted when it is closed.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/core/compare_rows.h"

class QAction;
class QLabel;
class QPushButton;
class QScrollBar;
class QTreeView;

namespace quillmere::app {

class TDiffTreeModel;
class TJsonTreeModel;

class TCompareWindow final : public QWidget {
  Q_OBJECT

 public:
  // The containers holding changes are expanded in document order only as far as this
  // many rows (the tree view lays out every row shown).
  static constexpr int kExpandRowLimit = 100000;

  using TClipboard = std::function<void(QString text)>;

  // Shows `comparison` of the document named `left_name` with the file `right_file`;
  // `clipboard` takes the copied patch.
  TCompareWindow(TComparison comparison, const QString& left_name, const QString& right_file,
                 TClipboard clipboard, QWidget* owner);
  ~TCompareWindow() override;

  // Selects the next (delta 1) or previous (-1) change on both sides, wrapping around.
  void StepDifference(int delta);
  void CopyPatch();

  // The background of a row in `state`; none for Same.
  static QColor Tint(TDiffState state);

  const TComparison& Comparison() const noexcept { return FComparison; }
  // The change selected by the last step; -1 before the first.
  int CurrentStop() const noexcept { return FStop; }

  QTreeView* LeftTree;
  QTreeView* RightTree;
  QLabel* CountLabel;
  QLabel* PositionLabel;  // which change the last step selected
  QLabel* PositionalNote;
  QPushButton* PreviousButton;
  QPushButton* NextButton;
  QPushButton* CopyPatchButton;
  QAction* NextAction;
  QAction* PreviousAction;
  QAction* CopyPatchAction;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeView* MakeTree(TDiffTreeModel* model);
  void ExpandChanges(QTreeView* tree, const TDiffTreeModel& model, const TDiffSide& side);
  // Scrolls both trees by the same number of rows when either is scrolled.
  void LinkScrolling();
  void Scrolled(QScrollBar* moved, QScrollBar* other, int& moved_last, int& other_last);
  void Select(QTreeView* tree, const TDiffTreeModel& model, int item);

  TComparison FComparison;
  TClipboard FClipboard;
  TJsonTreeModel* FLeftSource;
  TJsonTreeModel* FRightSource;
  TDiffTreeModel* FLeftModel;
  TDiffTreeModel* FRightModel;
  int FStop = -1;
  bool FSyncing = false;
  int FLeftScroll = 0;
  int FRightScroll = 0;
};

}  // namespace quillmere::app
