// Comparing the window's document with another JSON file, and what the comparison means for
// the rows of the two trees that show it side by side.
//
// A change of the diff names cells of both documents (diff/json_diff.h): a removed value
// lies in the first, an added one in the second, a changed or moved one in both. Each side
// keeps the items of its tree that show a change, and above them the containers that hold
// one, each item by its cell and its row under its parent item, parents before children, so
// that a tree can expand exactly the containers on the way to a change. A change found on
// one side only (an added or a removed value) is also given a place on the other side: the
// container its pointer names there, as far as that side has it, which holds the change
// too. Both documents are walked once, with explicit stacks.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/core/viewer_document.h"
#include "diff/json_diff.h"
#include "model/json_base.h"
#include "model/json_object.h"

namespace quillmere::app {

class TWorkControl;

// What an item of a compared tree shows: no change, a container holding changes, or the
// kind of change of its own value.
enum class TDiffState : std::uint8_t { Same, Holds, Added, Removed, Changed, Moved };

// The items of one side that show a change or hold one.
class TDiffSide {
 public:
  struct TItem {
    const json::TJsonDataValue* Cell = nullptr;  // null for the root item
    int Parent = -1;                             // the parent's item, -1 for the root item
    int Row = -1;                                // the position in the parent's container
    TDiffState State = TDiffState::Same;
  };

  // The state of the item whose value is `cell` (null: the root item); Same for an item that
  // is not listed (which may still lie below a changed value).
  TDiffState State(const json::TJsonDataValue* cell) const;
  // Whether `cell` (null: the root item) is listed.
  bool Contains(const json::TJsonDataValue* cell) const { return FIndex.contains(cell); }
  const std::vector<TItem>& Items() const noexcept { return FItems; }
  // The rows from the root item down to `item` (TJsonTreeModel::IndexAt); empty for the
  // root item.
  std::vector<int> Rows(int item) const;

  // Lists `cell` below `parent` with `state`, or gives its item when it is listed already;
  // a listed item keeps a change of its own over Holds.
  int Add(const json::TJsonDataValue* cell, int parent, int row, TDiffState state);

 private:
  std::vector<TItem> FItems;
  std::unordered_map<const json::TJsonDataValue*, int> FIndex;
};

// One stop of the next/previous difference: the item of one change on each side.
struct TDiffStop {
  int Left = -1;
  int Right = -1;
};

struct TDiffRows {
  TDiffSide Left;   // the first document's tree
  TDiffSide Right;  // the second document's tree
  // One per change, in the order of the change list.
  std::vector<TDiffStop> Stops;
};

// The rows of `result`, the comparison of `left` with `right`. With a `control`, stops at
// its next stopping point once it is cancelled (ECancelled).
TDiffRows MapDiffRows(const json::TJsonBaseObject& left, const json::TJsonBaseObject& right,
                      const diff::TDiffResult& result, TWorkControl* control = nullptr);

// A comparison with everything it refers to: a copy of the window's document (so that a
// new Parse leaves it alone), the other document, the changes and their rows. Moving it
// keeps every cell where it is.
struct TComparison {
  std::unique_ptr<json::TJsonBaseObject> Left;
  TParsedText Right;  // Right.TreeRoot is the document compared
  diff::TDiffResult Result;
  TDiffRows Rows;
};

// Reads and parses the JSON file `file_name` (as Import and Parse do), copies `current`
// and compares the copy with the file's document. Raises the file's and the parser's
// errors, "Nothing to compare: the file is empty." for a blank file, and with a `control`
// ECancelled once it is cancelled (everything built so far is released).
TComparison CompareWithFile(const json::TJsonBaseObject& current, const QString& file_name,
                            TWorkControl* control = nullptr);

// "1 change", "N changes", or "The documents are equal".
QString ChangeCountText(std::size_t count);

}  // namespace quillmere::app
