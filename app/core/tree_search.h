// Finding items of the tree: member names, values and paths that match a text or a
// regular expression.
//
// SearchTree walks a document in the tree's order (depth first, members and elements in
// document order, each item before its children) with an explicit stack, and reports each
// matching item by its rows below the root item, which TJsonTreeModel::IndexAt turns back
// into an item. It only reads the document, through reads that touch no shared state
// (cells by position, names by position, string units; not the by-name lookup and its
// cache), so it may run on a worker thread while the user-interface thread reads the same
// document; nobody may change or release the document until it returns.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace quillmere::json {
class TJsonBaseObject;
}

namespace quillmere::app {

struct TSearchOptions {
  QString Text;
  bool RegularExpression = false;
  bool CaseSensitive = false;
  bool Keys = true;    // member names
  bool Values = true;  // scalar values as the output pane shows them (null as "null")
  bool Paths = false;  // the items' paths as shown ("$.array[2].key1")

  friend bool operator==(const TSearchOptions&, const TSearchOptions&) = default;
};

// The compiled test of one search. Not thread-safe; give each thread its own copy.
class TSearchMatcher {
 public:
  explicit TSearchMatcher(const TSearchOptions& options);

  // False for an empty text and for a regular expression that does not compile.
  bool IsValid() const noexcept { return FValid; }
  // Why a regular expression does not compile; empty otherwise.
  const QString& ErrorString() const noexcept { return FError; }
  bool Matches(std::u16string_view text) const;

 private:
  QString FText;
  QRegularExpression FRegex;
  bool FUseRegex = false;
  Qt::CaseSensitivity FCase = Qt::CaseInsensitive;
  bool FValid = false;
  QString FError;
};

// The rows of matches, kept flat: a million matches cost a few bytes each.
class TMatchList {
 public:
  void Add(std::span<const int> rows);
  // Appends every match of `other` in order.
  void Append(const TMatchList& other);
  void Clear() noexcept;
  std::size_t Size() const noexcept { return FStarts.size(); }
  bool Empty() const noexcept { return FStarts.empty(); }
  // The rows of match `i` below the root item; valid until the list changes.
  std::span<const int> Rows(std::size_t i) const noexcept;
  std::vector<int> RowVector(std::size_t i) const;

 private:
  std::vector<int> FRows;
  std::vector<std::size_t> FStarts;
};

// Called for each match with its rows below the root item, in tree order.
using TMatchSink = std::function<void(std::span<const int> rows)>;

// Searches the members and elements under `root` (the root item itself is not a match);
// `root` null searches nothing. Reads `cancel` before every item and returns false as soon
// as it is set, true after the whole document. Raises nothing but out-of-memory and what
// `sink` raises.
bool SearchTree(const json::TJsonBaseObject* root, const TSearchOptions& options,
                const TSearchMatcher& matcher, const std::atomic<bool>& cancel,
                const TMatchSink& sink);

}  // namespace quillmere::app
