// The find bar above the tree: searches member names, values and paths of the document the
// tree shows, shows the number of matches and moves through them.
//
// The search runs on a worker thread (TTreeFinder); matches arrive while it runs, and the
// count and next/previous work with those that have arrived. Changing the text or an
// option starts a new search; so does a new document in the tree while the bar is open.
// The bar cancels its search, waiting for the worker, whenever the tree model is about to
// be reset (Parse, Clear), which is before the shown document may be released.
#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>

class QCheckBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QToolButton;
class QTreeView;

namespace quillmere::app {

class TJsonTreeModel;
class TTreeFinder;
struct TSearchOptions;

// Makes `item` the current item of `tree`, expanding its ancestors and scrolling it into
// view; nothing for an invalid item.
void RevealTreeItem(QTreeView* tree, const QModelIndex& item);

class TFindBar : public QWidget {
  Q_OBJECT

 public:
  // Searches what `model` shows and selects matches in `tree` (which shows `model`).
  TFindBar(QTreeView* tree, TJsonTreeModel* model, QWidget* parent = nullptr);
  ~TFindBar() override;

  // Shows the bar, puts the focus in the text box and selects its text.
  void Open();
  // Hides the bar, stops the search and gives the focus back to the tree.
  void Close();

  // Selects the next (previous) match after (before) the current one, wrapping around;
  // expands the tree down to it and scrolls it into view. Nothing without matches.
  void FindNext();
  void FindPrevious();

  TSearchOptions Options() const;
  // Checks the options as at the first run (their choices are remembered across runs).
  void ResetOptions();
  TTreeFinder* Finder() const { return FFinder; }
  // The position of the selected match among the matches, or -1.
  std::ptrdiff_t CurrentMatch() const { return FCurrent; }

  QLineEdit* FindEdit;
  QCheckBox* RegexBox;
  QCheckBox* CaseBox;
  QCheckBox* KeysBox;
  QCheckBox* ValuesBox;
  QCheckBox* PathsBox;
  QLabel* CountLabel;
  QToolButton* PreviousButton;
  QToolButton* NextButton;
  QToolButton* CloseButton;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Restart();
  void Step(int direction);
  void UpdateCount();

  QTreeView* FTree;
  TJsonTreeModel* FModel;
  TTreeFinder* FFinder;
  std::ptrdiff_t FCurrent = -1;
};

}  // namespace quillmere::app
