// The tree of the current document, as a QAbstractItemModel for QTreeView.
//
// One root item "$" (path "$"), then one item per object member and array element, in
// document order. Labels: a member shows its name, followed by " : []" for an array and
// " : {}" for an object (a null member shows its bare name); an element shows "Array[i]",
// followed by " : []" for an array and " : {}" for an object or a null. Paths: a member's
// is its parent's path and ".name", or ["name"] for a name that is not identifier-like
// (AppendMemberStep, path_query.h); an element's is its parent's path and "[i]". Typed
// into the path box, a path shows its own item (of members with one name, the first).
//
// Items are made on demand: nothing is built for a value until the view asks for its
// rows, so showing the root of a document of any size costs nothing, and each item refers
// to its value by its position in the document (the container that holds it and the
// index), never by re-reading its path. Two members of the same name are two items, each
// with its own value and children.
//
// Column 0 holds the label; column 1 the value in short (ValueSummary), computed only when
// the view asks for a visible item, with the whole of a long string as its tooltip. Only
// column 0 has children.
//
// A JSON Lines document (json_lines.h) shows its lines as the items under the root: each
// label ends in " (line N)", and a line that failed to parse shows "error: " and the
// parser's message in column 1, unquoted.
//
// The model does not own the document. The caller keeps it alive and unchanged while it
// is shown, and calls SetDocument or Clear before releasing it.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillmere::json {
class TJsonBaseObject;
struct TJsonDataValue;
}  // namespace quillmere::json

namespace quillmere::app {

class TJsonLines;

class TJsonTreeModel final : public QAbstractItemModel {
  Q_OBJECT

 public:
  // The item's path (a QString) under this role; its label is the display role.
  static constexpr int kPathRole = Qt::UserRole + 1;
  static constexpr int kLabelColumn = 0;
  static constexpr int kValueColumn = 1;

  // True under this role for the marked items (the nodes of a path box query).
  static constexpr int kMarkedRole = Qt::UserRole + 2;
  // The item's TValueKind (value_summary.h), as an int, in both columns; the root item's
  // is its container's. The value column's tooltip is ValueToolTip.
  static constexpr int kKindRole = Qt::UserRole + 3;

  // An item by where its value lies: entry `Row` of `Holder`; the root item is (null, -1).
  struct TItemKey {
    const json::TJsonBaseObject* Holder = nullptr;
    int Row = -1;
    friend bool operator==(const TItemKey&, const TItemKey&) = default;
  };
  struct TItemKeyHash {
    std::size_t operator()(const TItemKey& key) const noexcept {
      return std::hash<const void*>()(key.Holder) ^
             (std::hash<int>()(key.Row) * 0x9E3779B97F4A7C15ull);
    }
  };
  using TItemKeys = std::unordered_set<TItemKey, TItemKeyHash>;

  // The rows a filtered tree shows: per container, the positions of its entries that stay,
  // ascending. A container it does not name shows none of its entries.
  using TRowFilter = std::unordered_map<const json::TJsonBaseObject*, std::vector<int>>;

  // One step of an item's path below the root: a member by name or an element by index.
  struct TPathStep {
    bool Member = false;
    QString Name;   // the member's name as stored (members only)
    int Index = 0;  // the element's index, or the member's position in its object
  };

  explicit TJsonTreeModel(QObject* parent = nullptr);
  ~TJsonTreeModel() override;

  // Shows the root item "$" with the members or elements of `root` under it; a null
  // `root` shows the root item alone. With `lines`, `root` is the array of a JSON Lines
  // text and `lines` tells where its elements came from.
  void SetDocument(json::TJsonBaseObject* root, std::shared_ptr<const TJsonLines> lines = nullptr);
  // Removes every item, the root included.
  void Clear();
  // Forgets every item made below the root item, which the views take as a reset: the
  // document, the marks and the row filter stay. Collapsing all this way costs nothing per
  // item the view had open.
  void ForgetItems();
  bool HasRootItem() const noexcept { return FRoot != nullptr; }
  // Marks the items of `marks` (of the document shown) and unmarks every other; SetDocument
  // and Clear unmark all. The views repaint themselves: no item's data signals a change.
  void SetMarks(TItemKeys marks);
  const TItemKeys& Marks() const noexcept { return FMarks; }
  bool IsMarked(const QModelIndex& index) const;
  // Shows only the entries `filter` names (the root item always), or every entry again for
  // none; resets the model. SetDocument and Clear drop the filter. While it holds, a row of
  // an item is its place among the entries shown, and IndexAt takes positions in the
  // document as ever (an entry not shown gives an invalid item).
  void SetRowFilter(std::shared_ptr<const TRowFilter> filter);
  bool IsFiltered() const noexcept { return FFilter != nullptr; }
  // The container shown under the root item (as given to SetDocument), or null.
  json::TJsonBaseObject* DocumentRoot() const noexcept { return FDocumentRoot; }

  QString Label(const QModelIndex& index) const;
  QString Path(const QModelIndex& index) const;
  // The label of the item of entry `row` of `holder` (not the root item's "$"), and the step
  // its path adds to its parent's, appended to `out`: what Label and Path are made of.
  static void AppendLabel(QString& out, const json::TJsonBaseObject& holder, int row);
  static void AppendLabel(std::u16string& out, const json::TJsonBaseObject& holder, int row);
  static void AppendPathStep(QString& out, const json::TJsonBaseObject& holder, int row);
  static void AppendPathStep(std::u16string& out, const json::TJsonBaseObject& holder, int row);
  // The container whose entries are that item's children; null when it has none.
  static const json::TJsonBaseObject* ChildContainer(const json::TJsonBaseObject& holder, int row);
  // The cell of the member or element an item stands for; null for the root item.
  // Valid while the document is shown.
  const json::TJsonDataValue* Cell(const QModelIndex& index) const;
  // The steps from the root item down to the item, root first; empty for the root item.
  std::vector<TPathStep> PathSteps(const QModelIndex& index) const;
  // The item at `rows` below the root item (each entry a row under the previous item),
  // made on demand; invalid when a row is out of range or there is no root item.
  QModelIndex IndexAt(const std::vector<int>& rows) const;
  // The children of `parent` that have been made so far (every item a view has shown or
  // expanded was made), in row order; makes none.
  std::vector<QModelIndex> MadeChildren(const QModelIndex& parent) const;
  // Releases the item made for `index` (not the root item) and every item made below it;
  // asked for again, they are made anew. Only for a model that no view shows, by a caller
  // that keeps no index of those items: a walk over a large document that must not keep
  // every item it has visited.
  void ForgetItem(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The document shown is about to be replaced or dropped (SetDocument, Clear), before the
  // model resets: whoever holds on to the old document lets go of it here.
  void DocumentAboutToChange();

 private:
  // The entries of `holder` shown, and between positions in `holder` and rows.
  int ShownCount(const json::TJsonBaseObject* holder) const;
  int PositionOfRow(const json::TJsonBaseObject* holder, int row) const;
  int RowOfPosition(const json::TJsonBaseObject* holder, int position) const;

  struct TNode;
  TNode* NodeOf(const QModelIndex& index) const;
  int RowOf(const TNode* node) const;
  TNode* ChildNode(TNode* parent, int row) const;
  static void ReleaseItems(std::unique_ptr<TNode> root) noexcept;

  std::unique_ptr<TNode> FRoot;
  json::TJsonBaseObject* FDocumentRoot = nullptr;
  std::shared_ptr<const TJsonLines> FLines;
  TItemKeys FMarks;
  std::shared_ptr<const TRowFilter> FFilter;
};

}  // namespace quillmere::app
