/*
 * Runs a JSONPath query typed in the path box and shows its results. Run starts the query as a
 * background task; on the GUI side the result's text goes to the output pane, its marks go to the
 * tree model, and its node list and row filter are kept here. Step walks those nodes and reveals
 * each one in the tree, and the count label shows the total and the current position. Show Only
 * Matches applies the kept filter to the tree and is saved in QSettings. Clear drops everything
 * whenever the tree model's document is about to change.
 */
#include "app/widgets/path_box_results.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QTreeView>
#include <functional>
#include <optional>
#include <utility>

#include <QMainWindow>
#include "app/core/json_tree_model.h"
#include "app/core/path_box_query.h"
#include "app/core/viewer_document.h"
#include "app/widgets/anchored_panel.h"
#include "app/widgets/application.h"
#include "app/widgets/background_task.h"
#include "app/widgets/busy_panel.h"
#include "app/widgets/find_bar.h"
#include "app/widgets/memo.h"
#include "app/widgets/view_settings.h"
#include "app/widgets/viewer_window.h"
#include "model/json_value.h"

namespace quillmere::app {

TPathBoxResults::TPathBoxResults(TViewerWindow& window, QWidget* row)
    : QObject(window.Window()), FWindow(window) {
  setObjectName(QStringLiteral("PathBoxResults"));
  CountLabel = new QLabel(row);
  CountLabel->setObjectName(QStringLiteral("QueryCount"));
  CountLabel->setToolTip(QStringLiteral("Nodes the JSONPath query selects (F3 / Shift+F3)"));
  // The label is anchored to the row's top right only when the row is an anchored panel; otherwise
  // it is just created as a child of the row.
  if (auto* panel = qobject_cast<TAnchoredPanel*>(row)) {
    panel->Place(CountLabel, {375, 12, 120, 17}, akTop | akRight);
  }
  OnlyMatchesAction = new QAction(QStringLiteral("Show Only &Matches"), FWindow.Window());
  OnlyMatchesAction->setObjectName(QStringLiteral("OnlyMatchesAction"));
  OnlyMatchesAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+M")));
  OnlyMatchesAction->setCheckable(true);
  OnlyMatchesAction->setEnabled(false);
  // Adding the action to the window makes its shortcut work anywhere in the window, even without a
  // menu.
  FWindow.Window()->addAction(OnlyMatchesAction);
  // The choice is remembered (also for the next run) and taken by the next query's nodes.
  connect(OnlyMatchesAction, &QAction::toggled, this, [this](bool only) {
    QSettings().setValue(kOnlyMatchesKey, only);
    RunHandler([this, only] { ShowOnlyMatches(only); });
  });
  // The nodes point into the shown document, which may go once it is replaced.
  connect(FWindow.TreeModel(), &TJsonTreeModel::DocumentAboutToChange, this,
          &TPathBoxResults::Clear);
}

TPathBoxResults::~TPathBoxResults() = default;

void TPathBoxResults::Run(query::TJsonPathQuery query, const QString& typed) {
  // The worker gets a shared copy of the query and the current tree root, so the lambda owns what
  // it reads.
  auto shared = std::make_shared<const query::TJsonPathQuery>(std::move(query));
  const json::TJsonBaseObject* root = FWindow.Document().TreeRoot();
  FWindow.Busy()->Describe(tr("Running the query"), false);
  FWindow.BackgroundTask()->Start<TPathBoxResult>(
      [shared, root](TWorkControl& control) {
        return RunPathBoxQueryForPane(*shared, root, &control);
      },
      [this, typed](const std::function<TPathBoxResult()>& take) {
        std::optional<TPathBoxResult> taken;
        try {
          taken.emplace(take());
        } catch (const query::EJsonPathError& error) {
          QLineEdit* box = FWindow.PathBox();
          // The cursor is moved to the error only if the box still holds the text that was run;
          // the error is then rethrown for the background task to handle.
          if (box->text() == typed) {
            box->setCursorPosition(static_cast<int>(QueryErrorCursor(typed, error.Offset())));
          }
          throw;
        }
        TPathBoxResult& result = *taken;
        // Colouring is switched on before the text is set, so the new text is coloured as it is
        // set and not only after it.
        FWindow.OutputPane()->SetColouring(true);
        FWindow.OutputPane()->SetPreparedText(std::move(result.Text));
        FWindow.TreeModel()->SetMarks(std::move(result.Marks));
        FNodes = std::make_unique<query::TJsonPathNodeList>(std::move(result.Nodes));
        FFilter = std::move(result.Filter);
        FCurrent = -1;
        UpdateCount();
        OnlyMatchesAction->setEnabled(true);
        // A checked action re-filters the tree for the new nodes. If the action is unchecked but
        // the saved setting is on, ShowOnlyMatches(true) checks the action, which runs the toggled
        // handler and then filters.
        if (OnlyMatchesAction->isChecked()) {
          ApplyFilter();
        } else if (QSettings().value(kOnlyMatchesKey).toBool()) {
          ShowOnlyMatches(true);
        }
        FWindow.Tree()->viewport()->update();
      });
}

void TPathBoxResults::Clear() {
  FNodes.reset();
  FFilter.reset();
  FCurrent = -1;
  {
    // The signal is blocked so that unchecking here does not overwrite the saved choice with
    // false. The next query then still follows it.
    const QSignalBlocker blocker(OnlyMatchesAction);
    OnlyMatchesAction->setChecked(false);
  }
  OnlyMatchesAction->setEnabled(false);
  TJsonTreeModel* model = FWindow.TreeModel();
  if (model->IsFiltered()) model->SetRowFilter(nullptr);
  if (!model->Marks().empty()) {
    model->SetMarks({});
    FWindow.Tree()->viewport()->update();
  }
  UpdateCount();
}

void TPathBoxResults::ShowOnlyMatches(bool only) {
  if (only && !FFilter) return;  // nothing to show only
  if (OnlyMatchesAction->isChecked() != only) {
    // setChecked emits toggled, whose handler saves the choice and calls this method again. On
    // that pass the states agree, so the work is done there.
    OnlyMatchesAction->setChecked(only);  // toggles back into here
    return;
  }
  if (only) return ApplyFilter();
  FWindow.TreeModel()->SetRowFilter(nullptr);
  // Back in the whole tree, at the node stepped to last.
  if (FCurrent >= 0) {
    RevealTreeItem(FWindow.Tree(), FWindow.TreeModel()->IndexAt(
                                       NodeRows(*FNodes, static_cast<std::size_t>(FCurrent))));
  }
}

void TPathBoxResults::ApplyFilter() {
  if (!FFilter) return;
  QTreeView* tree = FWindow.Tree();
  FWindow.TreeModel()->SetRowFilter(FFilter);
  // The items shown are the nodes and the way to them: open that way, as far as the
  // expansion's row limit allows.
  FWindow.ExpandWithin(FWindow.TreeModel()->index(0, 0), TViewerWindow::kMaxExpandDepth);
  if (FCurrent >= 0) {
    RevealTreeItem(
        tree, FWindow.TreeModel()->IndexAt(NodeRows(*FNodes, static_cast<std::size_t>(FCurrent))));
  }
}

bool TPathBoxResults::HasMatches() const {
  return Count() > 0;
}

std::size_t TPathBoxResults::Count() const {
  return FNodes ? FNodes->Count() : 0;
}

void TPathBoxResults::Step(int direction) {
  const auto size = static_cast<std::ptrdiff_t>(Count());
  if (size == 0) return;
  // The first step goes to the first node, or to the last when stepping back. After that it wraps:
  // with 5 nodes, going forward from 4 gives (4+1+5)%5 = 0, and going back from 0 gives (0-1+5)%5
  // = 4.
  FCurrent = FCurrent < 0 ? (direction > 0 ? 0 : size - 1) : (FCurrent + direction + size) % size;
  // Showing the item (its path and value) leaves the nodes and the count as they are.
  RevealTreeItem(FWindow.Tree(), FWindow.TreeModel()->IndexAt(
                                     NodeRows(*FNodes, static_cast<std::size_t>(FCurrent))));
  UpdateCount();
}

void TPathBoxResults::UpdateCount() {
  if (!FNodes) {
    CountLabel->clear();
    return;
  }
  QString text = MatchCountText(FNodes->Count());
  // With a current node the count reads as its 1-based place before the total; for example,
  // FCurrent 2 gives "3 of " followed by the text for the total.
  if (FCurrent >= 0) text = QStringLiteral("%1 of %2").arg(FCurrent + 1).arg(text);
  CountLabel->setText(text);
}

}  // namespace quillmere::app
