/*
 * Builds the comparison window from a TComparison it owns. Two TJsonTreeModel sources show the
 * left and right documents, and each is wrapped by a TDiffTreeModel that gives every row its diff
 * state. TDiffTreeView paints each row's background by that state. Containers holding changes are
 * expanded up to a row limit, and the two vertical scroll bars move together by equal steps. F7
 * and Shift+F7, or the buttons, step through Rows.Stops and select the stop's item on each side.
 * The patch text goes to the clipboard callback.
 */
#include "app/widgets/compare_window.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>
#include <vector>

#include "app/core/diff_tree_model.h"
#include "app/core/json_tree_model.h"
#include "app/core/qt_text.h"
#include "app/widgets/application.h"
#include "app/widgets/json_tree_delegate.h"
#include "diff/json_diff.h"

namespace quillmere::app {

namespace {

// A tree whose rows are tinted whole, indentation included, by their state.
class TDiffTreeView final : public QTreeView {
 public:
  using QTreeView::QTreeView;

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
    // The fill covers the whole option rect, indentation included, and is drawn before the base
    // row so text and branch marks paint over it. Same rows keep the style's own background.
    const auto state = static_cast<TDiffState>(index.data(TDiffTreeModel::kDiffStateRole).toInt());
    if (state != TDiffState::Same) painter->fillRect(option.rect, TCompareWindow::Tint(state));
    QTreeView::drawRow(painter, option, index);
  }
};

// The pointers of the arrays compared position by position, a few of them.
QString PositionalText(const std::vector<std::u16string>& pointers) {
  // With five positional arrays, three are named and the text ends with " and 2 more".
  constexpr std::size_t kShown = 3;
  QStringList shown;
  for (std::size_t i = 0; i < pointers.size() && i < kShown; ++i) {
    // An empty pointer is the document root, so it is named as the whole document.
    shown << (pointers[i].empty() ? QStringLiteral("the document") : ToQString(pointers[i]));
  }
  QString text =
      QStringLiteral("Arrays too different to align were compared position by position: %1")
          .arg(shown.join(QStringLiteral(", ")));
  if (pointers.size() > kShown) {
    text += QStringLiteral(" and %1 more").arg(pointers.size() - kShown);
  }
  return text;
}

}  // namespace

QColor TCompareWindow::Tint(TDiffState state) {
  switch (state) {
    case TDiffState::Added:
      return {190, 236, 190};
    case TDiffState::Removed:
      return {255, 196, 196};
    case TDiffState::Changed:
      return {255, 219, 140};
    case TDiffState::Moved:
      return {196, 218, 255};
    case TDiffState::Holds:
      return {255, 244, 214};
    case TDiffState::Same:
      break;
  }
  // Same, and any value outside the switch, gives an invalid QColor; drawRow never asks for Same.
  return {};
}

TCompareWindow::TCompareWindow(TComparison comparison, const QString& left_name,
                               const QString& right_file, TClipboard clipboard, QWidget* owner)
    : QWidget(owner, Qt::Window),
      FComparison(std::move(comparison)),
      FClipboard(std::move(clipboard)) {
  setObjectName(QStringLiteral("CompareWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  // The title shows only the right file's name; the full path goes to the right caption's tooltip.
  const QString right_name = QFileInfo(right_file).fileName();
  setWindowTitle(QStringLiteral("Compare %1 with %2").arg(left_name, right_name));

  FLeftSource = new TJsonTreeModel(this);
  FRightSource = new TJsonTreeModel(this);
  // The sources show the documents inside FComparison, never the main window's. The destructor
  // clears them before FComparison is destroyed.
  FLeftSource->SetDocument(FComparison.Left.get());
  FRightSource->SetDocument(FComparison.Right.TreeRoot);
  // The diff models keep pointers to FComparison's rows, which live as long as this window.
  FLeftModel = new TDiffTreeModel(FLeftSource, &FComparison.Rows.Left, this);
  FRightModel = new TDiffTreeModel(FRightSource, &FComparison.Rows.Right, this);

  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout();
  CountLabel = new QLabel(ChangeCountText(FComparison.Result.Changes.size()), this);
  CountLabel->setObjectName(QStringLiteral("CountLabel"));
  PositionLabel = new QLabel(this);
  PositionLabel->setObjectName(QStringLiteral("PositionLabel"));
  PreviousButton = new QPushButton(QStringLiteral("Previous"), this);
  PreviousButton->setObjectName(QStringLiteral("PreviousButton"));
  PreviousButton->setToolTip(QStringLiteral("Previous change (Shift+F7)"));
  NextButton = new QPushButton(QStringLiteral("Next"), this);
  NextButton->setObjectName(QStringLiteral("NextButton"));
  NextButton->setToolTip(QStringLiteral("Next change (F7)"));
  CopyPatchButton = new QPushButton(QStringLiteral("Copy as JSON Patch"), this);
  CopyPatchButton->setObjectName(QStringLiteral("CopyPatchButton"));
  // With no changes the buttons are disabled. F7 stays bound, and StepDifference returns at once
  // when there are no stops.
  const bool equal = FComparison.Result.Equal();
  PreviousButton->setEnabled(!equal);
  NextButton->setEnabled(!equal);
  bar->addWidget(CountLabel);
  bar->addStretch();
  bar->addWidget(PositionLabel);
  bar->addWidget(PreviousButton);
  bar->addWidget(NextButton);
  bar->addWidget(CopyPatchButton);
  layout->addLayout(bar);

  PositionalNote = new QLabel(this);
  PositionalNote->setObjectName(QStringLiteral("PositionalNote"));
  PositionalNote->setWordWrap(true);
  // The note shows only when some arrays were compared by position; otherwise it is hidden and
  // takes no space.
  if (!FComparison.Result.PositionalArrays.empty()) {
    PositionalNote->setText(PositionalText(FComparison.Result.PositionalArrays));
  } else {
    PositionalNote->hide();
  }
  layout->addWidget(PositionalNote);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("CompareSplitter"));
  // Neither side can be dragged to zero width and vanish.
  splitter->setChildrenCollapsible(false);
  const auto add_side = [&](const QString& title, const QString& tip, TDiffTreeModel* model,
                            const char* name) {
    auto* side = new QWidget(splitter);
    auto* side_layout = new QVBoxLayout(side);
    side_layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(title, side);
    caption->setTextFormat(Qt::PlainText);
    caption->setToolTip(tip);
    side_layout->addWidget(caption);
    // MakeTree parents the tree to the window; setParent moves it into this side's widget so the
    // side layout owns it.
    QTreeView* tree = MakeTree(model);
    tree->setParent(side);
    tree->setObjectName(QLatin1String(name));
    side_layout->addWidget(tree);
    splitter->addWidget(side);
    return tree;
  };
  LeftTree = add_side(left_name, left_name, FLeftModel, "LeftTree");
  RightTree = add_side(right_name, right_file, FRightModel, "RightTree");
  layout->addWidget(splitter, 1);

  const auto add_action = [this](const QString& text, const char* name, const QKeySequence& keys,
                                 auto handler) {
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    // An empty key sequence sets no shortcut, so Copy as JSON Patch is reached only through its
    // button.
    if (!keys.isEmpty()) action->setShortcut(keys);
    // Each action's handler runs through RunHandler, whether it was fired by a shortcut or by a
    // button.
    connect(action, &QAction::triggered, this, [handler] { RunHandler(handler); });
    addAction(action);
    return action;
  };
  NextAction = add_action(QStringLiteral("Next Change"), "NextDifferenceAction",
                          QKeySequence(Qt::Key_F7), [this] { StepDifference(1); });
  PreviousAction = add_action(QStringLiteral("Previous Change"), "PreviousDifferenceAction",
                              QKeySequence(Qt::SHIFT | Qt::Key_F7), [this] { StepDifference(-1); });
  CopyPatchAction = add_action(QStringLiteral("Copy as JSON Patch"), "CopyPatchAction", {},
                               [this] { CopyPatch(); });
  // The buttons trigger the actions instead of calling the methods directly, so a click and a key
  // take the same path.
  connect(NextButton, &QPushButton::clicked, NextAction, &QAction::trigger);
  connect(PreviousButton, &QPushButton::clicked, PreviousAction, &QAction::trigger);
  connect(CopyPatchButton, &QPushButton::clicked, CopyPatchAction, &QAction::trigger);

  ExpandChanges(LeftTree, *FLeftModel, FComparison.Rows.Left);
  ExpandChanges(RightTree, *FRightModel, FComparison.Rows.Right);
  LinkScrolling();

  // Two trees side by side want width; within the owner's screen.
  QSize size(1000, 640);
  // Example: on an 800x600 available screen the bound is 720x540, which replaces 1000x640; without
  // an owner the size stays 1000x640.
  if (const QScreen* screen = owner != nullptr ? owner->screen() : nullptr) {
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  }
  resize(size);
  // The owner's events are watched so this window can close when the owner is hidden.
  if (owner != nullptr) owner->installEventFilter(this);
}

TCompareWindow::~TCompareWindow() {
  // The models go with the window's children, after the documents they show.
  FLeftSource->Clear();
  FRightSource->Clear();
}

bool TCompareWindow::eventFilter(QObject* watched, QEvent* event) {
  // The main window closed (hidden, not minimised): this one goes with it.
  if (watched == parent() && event->type() == QEvent::Hide && !event->spontaneous()) close();
  return QWidget::eventFilter(watched, event);
}

QTreeView* TCompareWindow::MakeTree(TDiffTreeModel* model) {
  auto* tree = new TDiffTreeView(this);
  tree->setModel(model);
  tree->setItemDelegate(new TJsonTreeDelegate(tree));
  tree->setHeaderHidden(true);
  tree->setUniformRowHeights(true);
  tree->header()->setStretchLastSection(true);
  // The label column fits its contents and the last section takes the remaining width.
  tree->header()->setSectionResizeMode(TJsonTreeModel::kLabelColumn, QHeaderView::ResizeToContents);
  return tree;
}

void TCompareWindow::ExpandChanges(QTreeView* tree, const TDiffTreeModel& model,
                                   const TDiffSide& side) {
  const std::vector<TDiffSide::TItem>& items = side.Items();
  if (items.empty()) return;
  // The items that hold changes (a container a value left or joined holds its change
  // even with no listed child), each with its index once expanded; parents come before
  // their children, so an item is reached after the item above it.
  std::vector<char> holds(items.size(), 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].State == TDiffState::Holds) holds[i] = 1;
    // Marking each item's direct parent marks the whole chain of ancestors, since every parent is
    // itself an item. A change three levels deep marks its parent, that parent's parent and the
    // root.
    if (items[i].Parent >= 0) holds[static_cast<std::size_t>(items[i].Parent)] = 1;
  }
  std::vector<QModelIndex> expanded(items.size());
  qsizetype rows = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!holds[i]) continue;
    const TDiffSide::TItem& item = items[i];
    QModelIndex index;
    if (item.Parent < 0) {
      // The root item has no parent and maps to the model's top row.
      index = model.index(0, 0);
    } else if (const QModelIndex& parent = expanded[static_cast<std::size_t>(item.Parent)];
               parent.isValid()) {
      index = model.index(item.Row, 0, parent);
    }
    if (!index.isValid()) continue;
    // rows counts the children that expanding would show, summed over every expansion so far.
    rows += model.rowCount(index);
    // The item that crosses the limit is not expanded, and neither is any item after it. Example:
    // 60000 rows, then 50000 more, gives 110000; the second container stays collapsed and the loop
    // ends.
    if (rows > kExpandRowLimit) break;
    tree->expand(index);
    expanded[i] = index;
  }
}

void TCompareWindow::LinkScrolling() {
  QScrollBar* left = LeftTree->verticalScrollBar();
  QScrollBar* right = RightTree->verticalScrollBar();
  connect(left, &QScrollBar::valueChanged, this,
          [this, left, right] { Scrolled(left, right, FLeftScroll, FRightScroll); });
  connect(right, &QScrollBar::valueChanged, this,
          [this, left, right] { Scrolled(right, left, FRightScroll, FLeftScroll); });
}

void TCompareWindow::Scrolled(QScrollBar* moved, QScrollBar* other, int& moved_last,
                              int& other_last) {
  // The delta is measured from this bar's last recorded value, not from the other bar's value, so
  // the two trees keep whatever offset they have. Example: left goes from 10 to 13 and right goes
  // from 40 to 43.
  const int delta = moved->value() - moved_last;
  moved_last = moved->value();
  // moved_last is recorded before the guard, so the echo from the other bar's setValue still
  // updates that bar's last value while FSyncing stops it from scrolling back.
  if (FSyncing || delta == 0) return;
  FSyncing = true;
  other->setValue(other->value() + delta);
  // The value is read back because setValue clamps at the bar's range; the recorded value is where
  // the bar actually stopped.
  other_last = other->value();
  FSyncing = false;
}

void TCompareWindow::StepDifference(int delta) {
  const auto count = static_cast<int>(FComparison.Rows.Stops.size());
  if (count == 0) return;
  // The first step goes to the first stop, or the last when stepping back. After that the index
  // wraps; adding count makes a negative remainder positive. Example: count 5, FStop 0, delta -1
  // gives (-1 % 5 + 5) % 5 = 4.
  FStop = FStop < 0 ? (delta > 0 ? 0 : count - 1) : ((FStop + delta) % count + count) % count;
  const TDiffStop& stop = FComparison.Rows.Stops[static_cast<std::size_t>(FStop)];
  // Each side scrolls to its own item; the link then keeps the distance between them.
  FSyncing = true;
  Select(LeftTree, *FLeftModel, stop.Left);
  Select(RightTree, *FRightModel, stop.Right);
  FSyncing = false;
  PositionLabel->setText(QStringLiteral("%1 of %2").arg(FStop + 1).arg(count));
}

void TCompareWindow::Select(QTreeView* tree, const TDiffTreeModel& model, int item) {
  // A negative item leaves that side's selection and scroll as they were.
  if (item < 0) return;
  const QModelIndex index = model.IndexOfItem(item);
  if (!index.isValid()) return;
  tree->setCurrentIndex(index);
  tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TCompareWindow::CopyPatch() {
  // PatchText returns UTF-8 bytes, which are decoded before they reach the clipboard callback.
  const std::string patch = diff::PatchText(FComparison.Result);
  FClipboard(QString::fromUtf8(patch.data(), static_cast<qsizetype>(patch.size())));
}

}  // namespace quillmere::app
