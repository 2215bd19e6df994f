// The outcome of a JSONPath query typed in the path box: the count beside the box, the
// marked tree items, and stepping through them (F3 / Shift+F3 while the find bar is closed).
//
// A query runs off the user-interface thread on the window's background task, with the
// progress row and Cancel when it takes a while; its outcome (nodes, marks, output text)
// is applied in one step when it has finished, so a cancelled query changes nothing. The
// nodes point into the shown document: they are dropped when the tree model is about to
// replaced (Parse, Clear), before that document may go.
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>

#include "app/core/json_tree_model.h"

class QAction;
class QLabel;
class QTreeView;

namespace quillmere::query {
class TJsonPathNodeList;
class TJsonPathQuery;
}  // namespace quillmere::query

namespace quillmere::app {

class TViewerWindow;

class TPathBoxResults : public QObject {
  Q_OBJECT

 public:
  // Places CountLabel in the path row `row`, right of the path box.
  TPathBoxResults(TViewerWindow& window, QWidget* row);
  ~TPathBoxResults() override;

  // Runs `query` (typed as `typed` in the path box) on the shown document; when it has
  // finished, the output pane shows the nodes' values, CountLabel their number, and the tree
  // marks them. An error of the evaluation (a regular expression too large to run) puts the
  // path box's cursor at its offset as well, while the box still holds `typed`.
  void Run(query::TJsonPathQuery query, const QString& typed);
  // Forgets the nodes, the marks and the count (a path was shown instead).
  void Clear();

  bool HasMatches() const;
  std::size_t Count() const;
  // The position of the item stepped to last among the nodes, or -1.
  std::ptrdiff_t CurrentMatch() const { return FCurrent; }
  // Selects the next (previous) node's item after (before) the last one stepped to, wrapping
  // around; expands its ancestors and scrolls to it. Nothing without nodes.
  void Step(int direction);

  // Checked: the tree shows only the nodes' items and their ancestors (View > Show Only
  // Matches, Ctrl+Shift+M); enabled while there are nodes. Unchecked by Clear.
  void ShowOnlyMatches(bool only);

  QLabel* CountLabel;
  QAction* OnlyMatchesAction;

 private:
  void UpdateCount();
  void ApplyFilter();

  TViewerWindow& FWindow;
  std::unique_ptr<query::TJsonPathNodeList> FNodes;
  std::shared_ptr<const TJsonTreeModel::TRowFilter> FFilter;
  std::ptrdiff_t FCurrent = -1;
};

}  // namespace quillmere::app
