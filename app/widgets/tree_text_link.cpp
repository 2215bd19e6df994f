#include "app/widgets/tree_text_link.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QScopedValueRollback>
#include <QTreeView>
#include <QVBoxLayout>
#include <optional>
#include <string_view>

#include "app/core/json_tree_model.h"
#include "app/core/line_escape.h"
#include "app/core/source_spans.h"
#include "app/core/viewer_document.h"
#include "app/widgets/memo.h"
#include "app/widgets/viewer_window.h"

namespace quillmere::app {

namespace {

// A member name longer than this shows its start and "…".
constexpr qsizetype kShownNameUnits = 40;

std::u16string_view ViewOf(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString StepLabel(const TJsonTreeModel::TPathStep& step) {
  if (!step.Member) return QStringLiteral("[%1]").arg(step.Index);
  QString label;
  AppendLineEscaped(label, ViewOf(step.Name.left(kShownNameUnits)), TLineEscape::Controls);
  if (step.Name.size() > kShownNameUnits) label += u'…';
  return label;
}

}  // namespace

TTreeTextLink::TTreeTextLink(TViewerWindow& window, TTreeText tree_text, QObject* parent)
    : QObject(parent), FWindow(window), FTreeText(std::move(tree_text)) {
  setObjectName(QStringLiteral("TreeTextLink"));
  QTreeView* tree = FWindow.Tree();
  QWidget* top = FWindow.TreeTop();
  FBreadcrumb = new QLabel(top);
  FBreadcrumb->setObjectName(QStringLiteral("Breadcrumb"));
  FBreadcrumb->setTextFormat(Qt::RichText);
  // Out of the tab order: the keyboard moves through the tree itself, whose path this shows.
  FBreadcrumb->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  FBreadcrumb->setFocusPolicy(Qt::NoFocus);
  FBreadcrumb->setAccessibleName(QStringLiteral("Path at the cursor"));
  FBreadcrumb->setContentsMargins(4, 2, 4, 2);
  FBreadcrumb->setMinimumWidth(0);
  FBreadcrumb->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  FBreadcrumb->setToolTip(QStringLiteral("The path of the value at the input's cursor"));
  if (auto* layout = qobject_cast<QVBoxLayout*>(top->layout())) {
    layout->insertWidget(layout->indexOf(tree), FBreadcrumb);
  }
  ClearPath();

  FFollowTimer.setSingleShot(true);
  FFollowTimer.setInterval(kFollowDelayMs);
  connect(&FFollowTimer, &QTimer::timeout, this, &TTreeTextLink::FollowCursor);
  TMemo* pane = FWindow.InputPane();
  connect(pane, &TMemo::CursorMoved, this, [this] {
    if (!FLinking) FFollowTimer.start();
  });
  // Another text in the pane, or another document in the tree: the path shown is gone.
  connect(pane, &TMemo::TextMayHaveChanged, this, [this] {
    if (FTreeText() == nullptr) ClearPath();
  });
  connect(FWindow.TreeModel(), &QAbstractItemModel::modelReset, this, [this] {
    ClearPath();
    // Once the window holds the new tree's text, the index of a large one gets going (and
    // that of the old text goes); a tree that only folded up keeps its index.
    QTimer::singleShot(0, this, [this] { LinkedText(); });
  });
  connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TTreeTextLink::TreeItemChanged);
  connect(FBreadcrumb, &QLabel::linkActivated, this, &TTreeTextLink::BreadcrumbLinkActivated);
}

TTreeTextLink::~TTreeTextLink() = default;

const QString* TTreeTextLink::LinkedText() {
  const QString* text = FTreeText();
  if (text == nullptr) return nullptr;
  const std::shared_ptr<const TJsonLines>& lines = FWindow.Document().Lines();
  if (FIndexedText.constData() != text->constData() || FIndexedText.size() != text->size() ||
      FIndexedLines != lines) {
    DropIndex();
    if (text->size() > FInlineIndexLimit) {
      StartIndex(*text);
      return nullptr;
    }
    FIndexedText = *text;  // a text that does not read is not tried again
    FIndexedLines = lines;
    std::optional<TSourceIndex> index = TSourceIndex::Build(ViewOf(*text), lines.get());
    if (index) FIndex = std::make_shared<const TSourceIndex>(std::move(*index));
  }
  return FIndex != nullptr ? text : nullptr;
}

void TTreeTextLink::StartIndex(const QString& text) {
  FIndexedText = text;
  FIndexedLines = FWindow.Document().Lines();
  const std::uint64_t generation = FIndexGeneration;
  FIndexThread =
      std::jthread([this, text, lines = FIndexedLines, generation](const std::stop_token& stop) {
        std::optional<TSourceIndex> built =
            TSourceIndex::Build(ViewOf(text), lines.get(), {}, stop);
        if (!built) return;
        auto index = std::make_shared<const TSourceIndex>(std::move(*built));
        // The window's thread takes it over, unless a new tree came meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, index = std::move(index), generation]() mutable {
              if (generation != FIndexGeneration) return;
              FIndex = std::move(index);
              // The item chosen while the index was built gets its text now.
              const QModelIndex current = FWindow.Tree()->currentIndex();
              if (current.isValid()) TreeItemChanged(current);
            },
            Qt::QueuedConnection);
      });
}

void TTreeTextLink::DropIndex() {
  ++FIndexGeneration;
  FIndexThread = std::jthread();  // asks a running build to stop, and waits for it
  FIndex.reset();
  FIndexedText = QString();
  FIndexedLines.reset();
}

void TTreeTextLink::TreeItemChanged(const QModelIndex& item) {
  if (FLinking) return;
  const QString* text = LinkedText();
  if (text == nullptr || !item.isValid()) return;
  TJsonTreeModel* model = FWindow.TreeModel();
  std::vector<int> path;
  for (const TJsonTreeModel::TPathStep& step : model->PathSteps(item)) path.push_back(step.Index);
  ShowPath(item);
  const std::optional<TSourceSpan> span =
      FindValueSpan(ViewOf(*text), {FWindow.Document().Lines().get(), FIndex.get()}, path);
  TMemo* pane = FWindow.InputPane();
  const QScopedValueRollback<bool> linking(FLinking, true);
  if (!span) {
    // No text of its own (a JSON Lines line that failed): no other value stays selected.
    const qsizetype cursor = pane->CursorPosition();
    return pane->SelectRange(cursor, cursor);
  }
  pane->SelectRange(static_cast<qsizetype>(span->Start), static_cast<qsizetype>(span->End));
}

void TTreeTextLink::FollowCursorNow() {
  FFollowTimer.stop();
  FollowCursor();
}

void TTreeTextLink::FollowCursor() {
  const QString* text = LinkedText();
  if (text == nullptr) return ClearPath();
  const qsizetype offset = FWindow.InputPane()->CursorPosition();
  std::optional<std::vector<int>> path =
      FindPathAt(ViewOf(*text), {FWindow.Document().Lines().get(), FIndex.get()},
                 static_cast<std::size_t>(offset));
  if (!path) return ClearPath();
  // A filtered tree (Show Only Matches) may not show the value: its nearest shown holder.
  TJsonTreeModel* model = FWindow.TreeModel();
  QModelIndex item = model->IndexAt(*path);
  while (!item.isValid() && !path->empty()) {
    path->pop_back();
    item = model->IndexAt(*path);
  }
  if (!item.isValid()) return ClearPath();
  ShowPath(item);
  QTreeView* tree = FWindow.Tree();
  const QScopedValueRollback<bool> linking(FLinking, true);
  tree->setCurrentIndex(item);
  tree->scrollTo(item);
}

void TTreeTextLink::ShowPath(const QModelIndex& item) {
  FShownPath.clear();
  QString html = QStringLiteral("<a href=\"0\">$</a>");
  const std::vector<TJsonTreeModel::TPathStep> steps = FWindow.TreeModel()->PathSteps(item);
  for (const TJsonTreeModel::TPathStep& step : steps) {
    FShownPath.push_back(step.Index);
    // The last step, the item itself, in bold.
    const bool last = FShownPath.size() == steps.size();
    html += QStringLiteral(" › <a href=\"%1\">%3%2%4</a>")
                .arg(FShownPath.size())
                .arg(StepLabel(step).toHtmlEscaped(), last ? QStringLiteral("<b>") : QString(),
                     last ? QStringLiteral("</b>") : QString());
  }
  FBreadcrumb->setText(html);
}

void TTreeTextLink::ClearPath() {
  FShownPath.clear();
  // One line high even when empty, so that the tree does not move as it fills.
  FBreadcrumb->setText(QStringLiteral("&nbsp;"));
}

void TTreeTextLink::BreadcrumbLinkActivated(const QString& link) {
  bool number = false;
  const qsizetype steps = link.toLongLong(&number);
  if (!number || steps < 0 || steps > static_cast<qsizetype>(FShownPath.size())) return;
  const std::vector<int> path(FShownPath.begin(), FShownPath.begin() + steps);
  const QModelIndex item = FWindow.TreeModel()->IndexAt(path);
  if (!item.isValid()) return;
  QTreeView* tree = FWindow.Tree();
  tree->setCurrentIndex(item);
  tree->scrollTo(item);
}

}  // namespace quillmere::app
