/*
 * Serves the document as a tree of items made lazily. `index` creates each item through
 * `ChildNode` the first time a view asks for it, converting the view's row into a position in the
 * container through the optional row filter. `parent` and `RowOf` convert positions back into
 * rows. Labels and paths are appended unit by unit from the container and position each item
 * records. `SetDocument`, `Clear` and `ForgetItems` wrap the release of all items in a model
 * reset. The marks and the JSON Lines record are only read, in `data`.
 */
#include "app/core/json_tree_model.h"

#include <QStringList>
#include <algorithm>
#include <iterator>

#include "app/core/json_lines.h"
#include "app/core/path_query.h"
#include "app/core/qt_text.h"
#include "app/core/value_summary.h"
#include "model/json_array.h"
#include "model/json_object.h"
#include "model/json_value.h"

namespace quillmere::app {

using json::TJsonArray;
using json::TJsonBaseObject;
using json::TJsonDataValue;
using json::TJsonObject;

// One item. Children are made when first asked for and live as long as their parent.
struct TJsonTreeModel::TNode {
  // Null only for the root item "$", which stands for the whole document and has no entry of its
  // own.
  TNode* Parent = nullptr;
  // The position of its entry in the parent's container: its row, unless a filter hides
  // entries before it.
  int Row = 0;
  // The container whose members or elements are this item's children, or null.
  TJsonBaseObject* Container = nullptr;
  // Empty until a child is first asked for. Then it is sized to the container's Count, and
  // `ChildNode` fills its null slots one by one; it is indexed by position, not by shown row.
  std::vector<std::unique_ptr<TNode>> Children;
};

namespace {

// Only a non-empty array or object counts as a container, so an empty one gets no children and
// `hasChildren` is false for it.
TJsonBaseObject* ContainerOf(const TJsonDataValue& cell) {
  if (cell.FTyp != json::jdtArray && cell.FTyp != json::jdtObject) return nullptr;
  TJsonBaseObject* container = cell.Container();
  return container != nullptr && container->Count() > 0 ? container : nullptr;
}

void AppendUnits(QString& out, std::u16string_view units) {
  out.append(QStringView(units.data(), static_cast<qsizetype>(units.size())));
}

void AppendUnits(std::u16string& out, std::u16string_view units) {
  out.append(units);
}

// Appends `row` in decimal without a string of its own (a tree walk writes one per item).
template <class Text>
void AppendRow(Text& out, int row) {
  // Twelve units hold the ten digits of an int and a sign; digits are written from the end
  // backwards, so 305 is written 5, 0, 3.
  char16_t digits[12];
  char16_t* start = std::end(digits);
  auto value = static_cast<unsigned>(row);
  do {
    *--start = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (row < 0) *--start = u'-';
  AppendUnits(out, std::u16string_view(start, std::end(digits)));
}

// `row` is a position in the container, never a filtered row.
const TJsonDataValue& CellIn(const TJsonBaseObject* container, int row) {
  if (container->ContainerKind() == json::jdtObject) {
    return *static_cast<const TJsonObject*>(container)->GetItem(row);
  }
  return static_cast<const TJsonArray*>(container)->Cell(row);
}

}  // namespace

// Items are released one by one from an explicit list: a tree as deep as the document
// must not unwind through nested destructors.
void TJsonTreeModel::ReleaseItems(std::unique_ptr<TNode> root) noexcept {
  // Each node is moved out of the list and loses its children to the list before it is destroyed
  // at the end of its iteration, so no destructor ever runs another item's destructor.
  std::vector<std::unique_ptr<TNode>> pending;
  if (root) pending.push_back(std::move(root));
  while (!pending.empty()) {
    std::unique_ptr<TNode> node = std::move(pending.back());
    pending.pop_back();
    for (std::unique_ptr<TNode>& child : node->Children) {
      if (child) pending.push_back(std::move(child));
    }
  }
}

TJsonTreeModel::TJsonTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TJsonTreeModel::~TJsonTreeModel() {
  ReleaseItems(std::move(FRoot));
}

// The signal comes before `beginResetModel` so holders of the old document let go before the views
// see the reset. An empty root gets no children while `FDocumentRoot` still serves the root's kind
// and summary.
void TJsonTreeModel::SetDocument(TJsonBaseObject* root, std::shared_ptr<const TJsonLines> lines) {
  emit DocumentAboutToChange();
  beginResetModel();
  ReleaseItems(std::move(FRoot));
  FRoot = std::make_unique<TNode>();
  FRoot->Container = root != nullptr && root->Count() > 0 ? root : nullptr;
  FDocumentRoot = root;
  // Lines without a document are dropped.
  FLines = root != nullptr ? std::move(lines) : nullptr;
  FMarks.clear();
  FFilter.reset();
  endResetModel();
}

void TJsonTreeModel::Clear() {
  emit DocumentAboutToChange();
  beginResetModel();
  ReleaseItems(std::move(FRoot));
  FDocumentRoot = nullptr;
  FLines.reset();
  FMarks.clear();
  FFilter.reset();
  endResetModel();
}

// Does nothing after `Clear`, when there is no root item; the document, lines, marks and filter
// are kept.
void TJsonTreeModel::ForgetItems() {
  if (!FRoot) return;
  beginResetModel();
  ReleaseItems(std::move(FRoot));
  FRoot = std::make_unique<TNode>();
  FRoot->Container =
      FDocumentRoot != nullptr && FDocumentRoot->Count() > 0 ? FDocumentRoot : nullptr;
  endResetModel();
}

void TJsonTreeModel::SetRowFilter(std::shared_ptr<const TRowFilter> filter) {
  beginResetModel();
  // The items keep their positions; only their rows change, and the view forgets them all.
  FFilter = std::move(filter);
  endResetModel();
}

// A container the filter does not name shows no entries.
int TJsonTreeModel::ShownCount(const TJsonBaseObject* holder) const {
  if (holder == nullptr) return 0;
  if (!FFilter) return holder->Count();
  const auto found = FFilter->find(holder);
  return found == FFilter->end() ? 0 : static_cast<int>(found->second.size());
}

// `at` would throw for a holder the filter does not name, but `index` asks only for rows below
// `ShownCount`, which is zero for such a holder. With shown positions {1, 4, 7}, row 2 is position
// 7.
int TJsonTreeModel::PositionOfRow(const TJsonBaseObject* holder, int row) const {
  if (!FFilter) return row;
  return FFilter->at(holder)[static_cast<std::size_t>(row)];
}

// A binary search over the ascending positions: with {1, 4, 7}, position 4 is row 1 and position 5
// gives -1.
int TJsonTreeModel::RowOfPosition(const TJsonBaseObject* holder, int position) const {
  if (!FFilter) return position >= 0 && position < holder->Count() ? position : -1;
  const auto found = FFilter->find(holder);
  if (found == FFilter->end()) return -1;
  const std::vector<int>& shown = found->second;
  const auto at = std::lower_bound(shown.begin(), shown.end(), position);
  return at != shown.end() && *at == position ? static_cast<int>(at - shown.begin()) : -1;
}

// The root item is always row 0; an item whose entry the filter hides gives -1.
int TJsonTreeModel::RowOf(const TNode* node) const {
  return node->Parent == nullptr ? 0 : RowOfPosition(node->Parent->Container, node->Row);
}

void TJsonTreeModel::SetMarks(TItemKeys marks) {
  FMarks = std::move(marks);
}

// Keys hold positions, not rows, so marks stay right whether or not a filter holds.
bool TJsonTreeModel::IsMarked(const QModelIndex& index) const {
  const TNode* node = NodeOf(index);
  if (node == nullptr || FMarks.empty()) return false;
  if (node->Parent == nullptr) return FMarks.contains({nullptr, -1});
  return FMarks.contains({node->Parent->Container, node->Row});
}

TJsonTreeModel::TNode* TJsonTreeModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : nullptr;
}

// `row` is a position. A node without a container never gets here, because `ShownCount` gives it
// no rows, so `Count` is above zero and the vector is sized only once.
TJsonTreeModel::TNode* TJsonTreeModel::ChildNode(TNode* parent, int row) const {
  if (parent->Children.empty())
    parent->Children.resize(static_cast<std::size_t>(parent->Container->Count()));
  std::unique_ptr<TNode>& child = parent->Children[static_cast<std::size_t>(row)];
  if (!child) {
    child = std::make_unique<TNode>();
    child->Parent = parent;
    child->Row = row;
    child->Container = ContainerOf(CellIn(parent->Container, row));
  }
  return child.get();
}

// Moving the slot out leaves it null, so `ChildNode` makes the item anew when it is asked for
// again.
void TJsonTreeModel::ForgetItem(const QModelIndex& index) const {
  TNode* node = NodeOf(index);
  if (node == nullptr || node->Parent == nullptr) return;
  ReleaseItems(std::move(node->Parent->Children[static_cast<std::size_t>(node->Row)]));
}

const TJsonDataValue* TJsonTreeModel::Cell(const QModelIndex& index) const {
  const TNode* node = NodeOf(index);
  if (node == nullptr || node->Parent == nullptr) return nullptr;
  return &CellIn(node->Parent->Container, node->Row);
}

namespace {

// A null is typed as an object. In an object it shows the bare name, in an array the suffix: a
// member "a" holding null gives "a", element 2 holding null gives "Array[2] : {}".
template <class Text>
void AppendLabelTo(Text& out, const TJsonBaseObject& holder, int row) {
  const TJsonDataValue& cell = CellIn(&holder, row);
  const bool object_holder = holder.ContainerKind() == json::jdtObject;
  if (object_holder) {
    AppendUnits(out, static_cast<const TJsonObject&>(holder).NameView(row));
  } else {
    AppendUnits(out, u"Array[");
    AppendRow(out, row);
    AppendUnits(out, u"]");
  }
  if (cell.FTyp == json::jdtArray) {
    AppendUnits(out, u" : []");
  } else if (cell.FTyp == json::jdtObject && (!object_holder || !cell.IsNull())) {
    AppendUnits(out, u" : {}");
  }
}

// An element step is "[3]"; a member step is written by `AppendMemberStep`.
template <class Text>
void AppendPathStepTo(Text& out, const TJsonBaseObject& holder, int row) {
  if (holder.ContainerKind() == json::jdtObject) {
    AppendMemberStep(out, static_cast<const TJsonObject&>(holder).NameView(row));
  } else {
    AppendUnits(out, u"[");
    AppendRow(out, row);
    AppendUnits(out, u"]");
  }
}

}  // namespace

void TJsonTreeModel::AppendLabel(QString& out, const TJsonBaseObject& holder, int row) {
  AppendLabelTo(out, holder, row);
}

void TJsonTreeModel::AppendLabel(std::u16string& out, const TJsonBaseObject& holder, int row) {
  AppendLabelTo(out, holder, row);
}

const TJsonBaseObject* TJsonTreeModel::ChildContainer(const TJsonBaseObject& holder, int row) {
  return ContainerOf(CellIn(&holder, row));
}

void TJsonTreeModel::AppendPathStep(QString& out, const TJsonBaseObject& holder, int row) {
  AppendPathStepTo(out, holder, row);
}

void TJsonTreeModel::AppendPathStep(std::u16string& out, const TJsonBaseObject& holder, int row) {
  AppendPathStepTo(out, holder, row);
}

QString TJsonTreeModel::Label(const QModelIndex& index) const {
  const TNode* node = NodeOf(index);
  if (node == nullptr) return {};
  if (node->Parent == nullptr) return QStringLiteral("$");
  QString label;
  AppendLabel(label, *node->Parent->Container, node->Row);
  if (FLines != nullptr && node->Parent == FRoot.get()) {
    label += ToQString(LineLabelSuffix(FLines->LineOf(node->Row)));
  }
  return label;
}

// Steps use positions, so an item's path is the same whether or not a filter holds.
QString TJsonTreeModel::Path(const QModelIndex& index) const {
  const TNode* node = NodeOf(index);
  if (node == nullptr) return {};
  // Collect the steps from the item up to the root, then write them root first.
  std::vector<const TNode*> chain;
  for (const TNode* n = node; n->Parent != nullptr; n = n->Parent) chain.push_back(n);
  QString path = QStringLiteral("$");
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    AppendPathStep(path, *(*it)->Parent->Container, (*it)->Row);
  }
  return path;
}

// Index is the position in the holder, so a member's Index is its place among its object's members
// even when a filter hides some.
std::vector<TJsonTreeModel::TPathStep> TJsonTreeModel::PathSteps(const QModelIndex& index) const {
  std::vector<TPathStep> steps;
  for (const TNode* n = NodeOf(index); n != nullptr && n->Parent != nullptr; n = n->Parent) {
    TPathStep step;
    step.Index = n->Row;
    TJsonBaseObject* holder = n->Parent->Container;
    if (holder->ContainerKind() == json::jdtObject) {
      step.Member = true;
      step.Name = ToQString(static_cast<const TJsonObject*>(holder)->NameView(n->Row));
    }
    steps.push_back(std::move(step));
  }
  std::reverse(steps.begin(), steps.end());
  return steps;
}

// Entries are positions, converted to rows under the filter. A hidden or out-of-range position
// makes the item invalid, and the walk stops there; `index` makes the items passed on the way.
QModelIndex TJsonTreeModel::IndexAt(const std::vector<int>& rows) const {
  QModelIndex item = index(0, 0);
  for (const int position : rows) {
    if (!item.isValid()) break;
    const TJsonBaseObject* holder = NodeOf(item)->Container;
    const int row = holder != nullptr ? RowOfPosition(holder, position) : -1;
    item = row >= 0 ? index(row, 0, item) : QModelIndex();
  }
  return item;
}

// Children are stored by position and filter positions ascend, so this order is row order; unmade
// and hidden children are skipped.
std::vector<QModelIndex> TJsonTreeModel::MadeChildren(const QModelIndex& parent) const {
  std::vector<QModelIndex> children;
  const TNode* node = NodeOf(parent);
  if (node == nullptr) return children;
  for (const std::unique_ptr<TNode>& child : node->Children) {
    if (!child) continue;
    if (const int row = RowOf(child.get()); row >= 0) {
      children.push_back(createIndex(row, 0, child.get()));
    }
  }
  return children;
}

// Both columns of an entry share one node; `parent.column() != 0` keeps children under column 0
// only.
QModelIndex TJsonTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column > kValueColumn) return {};
  if (!parent.isValid()) {
    // The invisible root has the one child "$", at row 0.
    return FRoot != nullptr && row == 0 ? createIndex(0, column, FRoot.get()) : QModelIndex();
  }
  if (parent.column() != 0) return {};
  TNode* node = NodeOf(parent);
  if (row >= ShownCount(node->Container)) return {};
  return createIndex(row, column, ChildNode(node, PositionOfRow(node->Container, row)));
}

QModelIndex TJsonTreeModel::parent(const QModelIndex& child) const {
  const TNode* node = NodeOf(child);
  if (node == nullptr || node->Parent == nullptr) return {};
  return createIndex(RowOf(node->Parent), 0, node->Parent);
}

// An item of column 1 has no rows, and the invisible root has one.
int TJsonTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  if (!parent.isValid()) return FRoot != nullptr ? 1 : 0;
  return ShownCount(NodeOf(parent)->Container);
}

int TJsonTreeModel::columnCount(const QModelIndex&) const {
  return 2;
}

bool TJsonTreeModel::hasChildren(const QModelIndex& parent) const {
  return rowCount(parent) > 0;
}

QVariant TJsonTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The marked and kind roles answer in either column.
  if (role == kMarkedRole) return IsMarked(index);
  if (role == kKindRole) {
    const TNode* node = NodeOf(index);
    if (node->Parent != nullptr) {
      return static_cast<int>(ValueKindOf(CellIn(node->Parent->Container, node->Row)));
    }
    // Without a document the root item reports Object.
    const bool array = FDocumentRoot != nullptr && FDocumentRoot->ContainerKind() == json::jdtArray;
    return static_cast<int>(array ? TValueKind::Array : TValueKind::Object);
  }
  if (index.column() == kValueColumn) {
    const TNode* node = NodeOf(index);
    // Error elements exist only among the root's children, where Row indexes the lines record.
    if (FLines != nullptr && node->Parent == FRoot.get() && FLines->IsError(node->Row)) {
      // The element is the error's text: shown as it is, the whole of it as the tooltip.
      if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
      return ToQString(CellIn(node->Parent->Container, node->Row).ReadString().View());
    }
    if (role == Qt::ToolTipRole && node->Parent != nullptr) {
      return ValueToolTip(CellIn(node->Parent->Container, node->Row));
    }
    if (role != Qt::DisplayRole) return {};
    // The root's summary comes from `FDocumentRoot`, which is kept even when it is empty.
    if (node->Parent == nullptr) return ContainerSummary(FDocumentRoot);
    return ValueSummary(CellIn(node->Parent->Container, node->Row));
  }
  if (role == Qt::DisplayRole) return Label(index);
  if (role == kPathRole) return Path(index);
  return {};
}

Qt::ItemFlags TJsonTreeModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace quillmere::app
