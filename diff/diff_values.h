// The comparison's view of the model's cells: the six JSON kinds, numbers by value, texts,
// the pairing of object members by name, and subtree hashes. Shared by the comparison and
// the patch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "model/json.h"

namespace quillmere::diff::detail {

enum TKind : std::uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };

// A value of either document: a cell, or a document's root container (Cell null).
struct TNode {
  const json::TJsonDataValue* Cell = nullptr;
  const json::TJsonBaseObject* Container = nullptr;  // null for scalars and null arrays

  static TNode Of(const json::TJsonDataValue& cell) noexcept;
  static TNode Root(const json::TJsonBaseObject& root) noexcept { return {nullptr, &root}; }
  TKind Kind() const noexcept;
  std::int32_t Count() const noexcept { return Container != nullptr ? Container->Count() : 0; }
  TNode Child(std::int32_t index) const noexcept { return Of(Container->Cells()[index]); }
};

bool ScalarEqual(const json::TJsonDataValue& a, const json::TJsonDataValue& b,
                 bool numbers_as_text);

// The members of `b` paired with those of `a` by name, in order of occurrence: PairOfA[i] is
// the member of `b` paired with member i of `a`, or -1; PairedB[j] whether member j of `b`
// has a partner. Duplicated: whether a name occurs more than once on either side.
struct TMemberPairs {
  std::vector<std::int32_t> PairOfA;
  std::vector<char> PairedB;
  bool Duplicated = false;
};
void PairMembers(const json::TJsonObject& a, const json::TJsonObject& b, TMemberPairs& pairs);

// Deep equality by the comparison's rules, with an explicit stack.
bool NodesEqual(TNode a, TNode b, bool numbers_as_text);

// Hashes of the subtrees of a document, computed once (post order, explicit stack) and kept
// per container, so that aligning arrays at every level costs no rehashing. Only the
// containers with more than kKeptAbove cells below them are kept: a smaller one is hashed
// again when asked for, at a bounded cost, so documents made of many small containers
// (points, pairs, short records) do not fill the table.
class TSubtreeHashes {
 public:
  static constexpr std::int64_t kKeptAbove = 32;

  TSubtreeHashes(bool numbers_as_text, const std::function<void(std::size_t)>& tick)
      : FNumbersAsText(numbers_as_text), FTick(tick) {}
  void Add(const json::TJsonBaseObject& root);
  std::uint64_t Of(TNode node) const;

 private:
  std::uint64_t ScalarHash(const json::TJsonDataValue& cell) const noexcept;
  // Hashes the subtree of `root`; `kept(container, hash, cells)` sees every container in
  // post order with the number of cells below it, `tick` every cell.
  template <class Kept, class Tick>
  std::uint64_t Walk(const json::TJsonBaseObject& root, Kept&& kept, Tick&& tick) const;
  void Store(const json::TJsonBaseObject* container, std::uint64_t hash);
  // The kept hash of `container`, or false.
  bool Lookup(const json::TJsonBaseObject* container, std::uint64_t& hash) const noexcept;

  bool FNumbersAsText;
  const std::function<void(std::size_t)>& FTick;
  // Open addressing on the container's address; the load stays at most a half.
  struct TSlot {
    const json::TJsonBaseObject* Key = nullptr;
    std::uint64_t Hash = 0;
  };
  std::vector<TSlot> FSlots;
  std::size_t FUsed = 0;
};

}  // namespace quillmere::diff::detail
