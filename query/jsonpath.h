// JSONPath (RFC 9535): queries over the document model, with normalized paths for every
// node found.
//
// A TJsonPathQuery is compiled once from the query text (Parse, ParseUtf8) and evaluated
// against any number of documents. Everything RFC 9535 defines is there: the root and
// current node identifiers, name, wildcard, index, slice and filter selectors, child and
// descendant segments, comparisons and logical expressions with the standard's treatment of
// absent values (Nothing), and the functions length, count, match, search and value, whose
// types (ValueType, LogicalType, NodesType) are checked when the query is compiled. match()
// and search() use I-Regexp (query/iregexp.h).
//
// Errors: a query that is not well-formed or not valid raises EJsonPathError, whose
// message names the reason and the offset of the offending character in code points from
// the start of the query ("Expected \"]\" at offset 4"); nothing about a query is
// checked later, against a document. Evaluation raises only for resources (a regular
// expression too large to run: EJsonPathError "Regular expression too large at offset n",
// the offset of the match() or search() call; the caller's budget of steps:
// EJsonPathBudgetError; memory), what the caller's progress callback raises (a
// cancellation), and where the model raises (a local date-time in a
// daylight-saving gap, ELocalTimeInvalid, as the serializer does). Nodelists keep
// duplicates, so a short query may select far more nodes than the document holds
// ($..*..*..*, $[0,0,0][0,0,0]...): a caller that runs queries it does not control sets a
// budget.
//
// The document model as JSON values (the kinds of json_value.h):
// - jdtNone and a jdtObject without object are null; a jdtArray without array is [];
// - jdtInt, jdtLong, jdtULong and jdtFloat are numbers, compared by their exact values
//   across kinds (2^63 as ULong equals 9223372036854775808.0 and is above
//   9223372036854775807 as Long); NaN compares unequal to everything, INF above every
//   finite number;
// - jdtDateTime and jdtUtcDateTime are the strings the serializer writes for them (local
//   ones as UTC text while JsonSerializationConfig.UseUtcTime holds);
// - strings compare by their Unicode scalar values (UTF-16 order is not that order);
// - an object with duplicate names: the name selector takes the first member of the name,
//   the wildcard every member, and the object equals no object.
//
// Evaluation never copies the document and never recurses: segments, filters and the
// queries inside them run on explicit stacks, a descendant segment visits each node below
// each of its input nodes once, and deep equality walks with a stack too. A node list holds
// a cell pointer and a location (container, position) per node; normalized paths are
// written only when asked for (Path). Number literals of the query are exact integers when
// they are integral and within the 64-bit range, else the nearest double.
//
// Ownership and lifetime: a node list points into the document it came from and is valid
// until that document changes structurally or goes. A compiled query is immutable: it may
// be evaluated by several threads at once (each evaluation keeps its own working memory),
// against documents no thread changes meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

namespace quillmere::json {
struct TJsonDataValue;
class TJsonBaseObject;
}  // namespace quillmere::json

namespace quillmere::query {

class TJsonPathQuery;

namespace detail {
struct TProgram;
class TEvaluator;
}  // namespace detail

// A query that is not well-formed or not valid, or a resource that ran out while it ran.
// The message is Reason() followed by " at offset " and Offset().
class EJsonPathError : public Exception {
 public:
  EJsonPathError(std::u16string_view reason, std::size_t offset);

  const std::u16string& Reason() const noexcept { return FReason; }
  // The offending character's position in code points (the query's length: its end).
  std::size_t Offset() const noexcept { return FOffset; }

 private:
  std::u16string FReason;
  std::size_t FOffset;
};

namespace detail {

// An append-only list in blocks of 2^kShift entries: growing never moves what it holds, so
// a list of millions of nodes is written once rather than copied at every doubling.
template <class T>
class TBlockList {
 public:
  static constexpr std::size_t kShift = 12;
  static constexpr std::size_t kBlock = std::size_t{1} << kShift;

  std::size_t Size() const noexcept { return FSize; }
  const T& operator[](std::size_t index) const noexcept {
    return FBlocks[index >> kShift][index & (kBlock - 1)];
  }
  T& operator[](std::size_t index) noexcept {
    return FBlocks[index >> kShift][index & (kBlock - 1)];
  }
  void PushBack(const T& value) {
    if ((FSize & (kBlock - 1)) == 0 && (FSize >> kShift) == FBlocks.size()) {
      FBlocks.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
    }
    (*this)[FSize++] = value;
  }

 private:
  std::vector<std::unique_ptr<T[]>> FBlocks;
  std::size_t FSize = 0;
};

}  // namespace detail

// An evaluation that would take more steps than its budget (TJsonPathLimits::Steps):
// "The query needs more than <n> steps".
class EJsonPathBudgetError : public Exception {
 public:
  explicit EJsonPathBudgetError(std::uint64_t budget);
};

// The bounds of one evaluation.
struct TJsonPathLimits {
  // The most nodes of the result: the evaluation stops at the node that reaches it.
  std::size_t Nodes = std::numeric_limits<std::size_t>::max();
  // The most steps of work, past which the evaluation raises EJsonPathBudgetError. A step
  // is a container a segment or filter looks into, a node it selects, a child a filter
  // tests, a segment of a singular query, 16 members a name is looked for among, or 64
  // state visits of a regular expression's automaton.
  std::uint64_t Steps = std::numeric_limits<std::uint64_t>::max();
  // Called on the evaluating thread after every kProgressSteps steps of work, with the
  // steps so far; what it raises ends the evaluation and passes through (a caller that
  // cancels raises its own error here).
  static constexpr std::uint64_t kProgressSteps = std::uint64_t{1} << 16;
  std::function<void(std::uint64_t steps)> Progress = nullptr;
};

// The nodes a query selected, in the query's order (an object's members in their
// document order), duplicates kept.
class TJsonPathNodeList {
 public:
  TJsonPathNodeList() = default;
  TJsonPathNodeList(TJsonPathNodeList&&) noexcept = default;
  TJsonPathNodeList& operator=(TJsonPathNodeList&&) noexcept = default;
  ~TJsonPathNodeList() = default;

  std::size_t Count() const noexcept { return FCells.Size(); }
  bool Empty() const noexcept { return FCells.Size() == 0; }
  // The node's value. `Index` < Count() (not checked).
  const json::TJsonDataValue& Value(std::size_t index) const noexcept { return *FCells[index]; }
  // The container holding the node and its position there; null and -1 for the root.
  const json::TJsonBaseObject* Container(std::size_t index) const noexcept;
  std::int32_t Position(std::size_t index) const noexcept;
  // The node's normalized path ("$['store']['book'][0]"), written now.
  std::u16string Path(std::size_t index) const;
  // The positions from the root down to the node (a member's position in its object, an
  // element's index), root first; empty for the root.
  std::vector<std::int32_t> Positions(std::size_t index) const;

 private:
  friend class detail::TEvaluator;
  friend class TJsonPathQuery;

  // One step from the root: child `Position` of `Container`, below link `Parent`.
  struct TLink {
    const json::TJsonBaseObject* Container;
    std::uint32_t Parent;
    std::int32_t Position;
  };

  detail::TBlockList<const json::TJsonDataValue*> FCells;
  detail::TBlockList<std::uint32_t> FLinkOfNode;
  detail::TBlockList<TLink> FLinks;  // [0] the root
  // The cell standing for a root container given without one (never owns it).
  std::unique_ptr<json::TJsonDataValue> FRootCell;
};

namespace detail {
// Evaluate with every filter on the evaluator's general stack machine, none in the direct
// form of the common shapes: the same nodes, paths and errors, for the tests and the fuzz
// target that compare the two.
TJsonPathNodeList EvaluateGeneral(const TJsonPathQuery& query, const json::TJsonDataValue& root,
                                  const TJsonPathLimits& limits = {});
TJsonPathNodeList EvaluateGeneral(const TJsonPathQuery& query, const json::TJsonBaseObject& root,
                                  const TJsonPathLimits& limits = {});
}  // namespace detail

class TJsonPathQuery {
 public:
  // Compiles a query. Raises EJsonPathError.
  static TJsonPathQuery Parse(std::u16string_view query);
  // The same for UTF-8 text; malformed UTF-8 is an error at the offending byte's offset.
  static TJsonPathQuery ParseUtf8(std::string_view query);

  TJsonPathQuery(TJsonPathQuery&&) noexcept;
  TJsonPathQuery& operator=(TJsonPathQuery&&) noexcept;
  ~TJsonPathQuery();

  // The nodes the query selects from `Root` (the query argument), within `Limits`.
  TJsonPathNodeList Evaluate(const json::TJsonDataValue& root,
                             const TJsonPathLimits& limits = {}) const;
  TJsonPathNodeList Evaluate(const json::TJsonBaseObject& root,
                             const TJsonPathLimits& limits = {}) const;

 private:
  friend TJsonPathNodeList detail::EvaluateGeneral(const TJsonPathQuery&,
                                                   const json::TJsonDataValue&,
                                                   const TJsonPathLimits&);
  friend TJsonPathNodeList detail::EvaluateGeneral(const TJsonPathQuery&,
                                                   const json::TJsonBaseObject&,
                                                   const TJsonPathLimits&);

  explicit TJsonPathQuery(std::unique_ptr<detail::TProgram> program) noexcept;
  // Evaluate from the cell `Root`, or from `Container` when it is given, with the direct
  // forms of filters or without them.
  TJsonPathNodeList Run(const json::TJsonDataValue* root, const json::TJsonBaseObject* container,
                        const TJsonPathLimits& limits, bool direct) const;

  std::unique_ptr<detail::TProgram> FProgram;
};

// Appends the normalized-path form of a member name (without the quotes) to `Out`: the
// apostrophe and the backslash escaped, BS, HT, LF, FF and CR as \b \t \n \f \r, the other
// controls below U+0020 as \u00xx (lower-case hexadecimal), everything else as it is. A
// lone surrogate, which no normalized path can hold, is written as \udxxx.
void AppendNormalizedName(std::u16string_view name, std::u16string& out);

}  // namespace quillmere::query
