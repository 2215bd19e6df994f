/*
 * Decides whether two JSON value trees are equal for the diff, and hashes subtrees in a way that
 * agrees with that equality. Numbers compare by value across integer, unsigned and float cells;
 * date-times compare as the text they serialize to; object members pair by name, whatever their
 * order. NodesEqual walks both trees with an explicit stack. TSubtreeHashes walks a tree once in
 * post-order, storing the hashes of large containers under their addresses, and recomputes the
 * hashes of smaller containers on demand.
 */
#include "diff/diff_values.h"

#include <cmath>
#include <cstring>
#include <random>
#include <unordered_map>
#include <utility>

#include "model/string_intern.h"

namespace quillmere::diff::detail {

namespace {

// Scrambles x with shifts and multiplications; it is used on tags and container addresses, and
// inside Combine.
std::uint64_t Fmix(std::uint64_t x) noexcept {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// Folds v into the running hash h; arrays chain their elements through it in order.
std::uint64_t Combine(std::uint64_t h, std::uint64_t v) noexcept {
  return Fmix(h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)));
}

// Drawn once per process, so that nobody can craft values whose hashes collide.
std::uint64_t HashKey() {
  // The first draw fills the upper 32 bits.
  static const std::uint64_t key = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  return key;
}

// A number by value: an integer of at most 64 bits of magnitude, or another double.
struct TNumber {
  // When Integral is set, Negative and Magnitude hold the value; otherwise Double does. FloatCell
  // marks a float source and matters only when numbers are compared as text.
  bool Integral = true;
  bool Negative = false;
  bool FloatCell = false;
  std::uint64_t Magnitude = 0;
  double Double = 0;
};

// A float cell with an integral value below 2^64 becomes sign and magnitude, so float 3.0 and int
// 3 differ only in FloatCell. Negative stays false for zero, so -0.0 matches 0.
TNumber NumberOf(const json::TJsonDataValue& cell) noexcept {
  TNumber n;
  std::int64_t signed_value = 0;
  switch (cell.FTyp) {
    case json::jdtInt:
      signed_value = cell.IntValue();
      break;
    case json::jdtLong:
      signed_value = cell.LongValue();
      break;
    case json::jdtULong:
      n.Magnitude = cell.ULongValue();
      return n;
    default: {
      n.FloatCell = true;
      const double d = cell.FloatValue();
      // 2^64: integral doubles below it in magnitude are exact integers of 64 bits.
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 18446744073709551616.0) {
        n.Magnitude = static_cast<std::uint64_t>(std::fabs(d));
        n.Negative = d < 0 && n.Magnitude != 0;
      } else {
        n.Integral = false;
        n.Double = d;
      }
      return n;
    }
  }
  n.Negative = signed_value < 0;
  // Negating as unsigned keeps the minimum 64-bit integer exact: its magnitude, 2^63, has no
  // signed form.
  n.Magnitude = n.Negative ? 0 - static_cast<std::uint64_t>(signed_value)
                           : static_cast<std::uint64_t>(signed_value);
  return n;
}

bool NumbersEqual(const TNumber& a, const TNumber& b, bool numbers_as_text) noexcept {
  // With numbers compared as text, a float cell never equals an integer cell, even for 1.0 and 1.
  if (numbers_as_text && a.FloatCell != b.FloatCell) return false;
  if (a.Integral != b.Integral) return false;
  if (a.Integral) return a.Negative == b.Negative && a.Magnitude == b.Magnitude;
  return a.Double == b.Double || (std::isnan(a.Double) && std::isnan(b.Double));
}

// The text of a string or date-time cell (the serializer's text for a date-time).
json::TJsonString DateTimeText(const json::TJsonDataValue& cell) {
  // Plain date-times follow the serializer's UTC setting; UTC date-time cells are always written
  // as UTC.
  const TDateTime value(cell.FloatValue());
  return cell.FTyp == json::jdtDateTime ? json::TJsonBaseObject::DateTimeToJSON(
                                              value, json::JsonSerializationConfig.UseUtcTime)
                                        : json::TJsonBaseObject::UtcDateTimeToJSON(value);
}

template <class Use>
auto WithText(const json::TJsonDataValue& cell, const Use& use) {
  if (cell.FTyp == json::jdtString) return use(cell.StringView());
  const json::TJsonString text = DateTimeText(cell);
  return use(text.View());
}

struct TNameHash {
  std::size_t operator()(std::u16string_view name) const noexcept {
    return static_cast<std::size_t>(json::TStringIntern::KeyedHashOf(name));
  }
};

constexpr std::uint64_t kArrayTag = 0x61727261792d2d31ULL;
constexpr std::uint64_t kObjectTag = 0x6f626a6563742d32ULL;

}  // namespace

TNode TNode::Of(const json::TJsonDataValue& cell) noexcept {
  TNode node{&cell, nullptr};
  if (cell.FTyp == json::jdtArray) node.Container = cell.ArrayValue();
  if (cell.FTyp == json::jdtObject) node.Container = cell.ObjectValue();
  return node;
}

// A node without a cell is a bare container. Date-times count as strings, an object cell without
// an object counts as null, and every type not listed counts as a number.
TKind TNode::Kind() const noexcept {
  if (Cell == nullptr) return Container->ContainerKind() == json::jdtArray ? kArray : kObject;
  switch (Cell->FTyp) {
    case json::jdtNone:
      return kNull;
    case json::jdtString:
    case json::jdtDateTime:
    case json::jdtUtcDateTime:
      return kString;
    case json::jdtBool:
      return kBool;
    case json::jdtArray:
      return kArray;
    case json::jdtObject:
      return Container != nullptr ? kObject : kNull;
    default:
      return kNumber;
  }
}

bool ScalarEqual(const json::TJsonDataValue& a, const json::TJsonDataValue& b,
                 bool numbers_as_text) {
  const TKind kind = TNode::Of(a).Kind();
  if (kind != TNode::Of(b).Kind()) return false;
  switch (kind) {
    case kNull:
      return true;
    case kBool:
      return a.BoolValue() == b.BoolValue();
    case kNumber:
      return NumbersEqual(NumberOf(a), NumberOf(b), numbers_as_text);
    case kString:
      // Two plain strings compare directly; otherwise their texts compare, so a date-time equals
      // the string it serializes to.
      if (a.FTyp == json::jdtString && b.FTyp == json::jdtString) {
        return a.StringView() == b.StringView();
      }
      return WithText(a, [&b](std::u16string_view x) {
        return WithText(b, [x](std::u16string_view y) { return x == y; });
      });
    default:
      return false;
  }
}

// Pairs each member of `a` with the first still-unpaired member of `b` that has the same name;
// PairOfA[i] stays -1 when no partner is left. Duplicated is set when a name repeats within either
// object. Example: with b names x, y, x and a names x, x, a0 pairs with b0 and a1 with b2.
void PairMembers(const json::TJsonObject& a, const json::TJsonObject& b, TMemberPairs& pairs) {
  const std::int32_t count_a = a.Count();
  const std::int32_t count_b = b.Count();
  pairs.PairOfA.assign(static_cast<std::size_t>(count_a), -1);
  pairs.PairedB.assign(static_cast<std::size_t>(count_b), 0);
  pairs.Duplicated = false;
  // Per name: the next unpaired member of `b` (a chain through `next`, in order).
  struct TSlot {
    std::int32_t Head = -1;
    bool SeenInA = false;
  };
  std::unordered_map<std::u16string_view, TSlot, TNameHash> names;
  names.reserve(static_cast<std::size_t>(count_b));
  std::vector<std::int32_t> next(static_cast<std::size_t>(count_b), -1);
  for (std::int32_t j = count_b - 1; j >= 0; --j) {
    TSlot& slot = names[b.NameView(j)];
    if (slot.Head >= 0) pairs.Duplicated = true;
    next[static_cast<std::size_t>(j)] = slot.Head;
    slot.Head = j;
  }
  for (std::int32_t i = 0; i < count_a; ++i) {
    const auto found = names.find(a.NameView(i));
    if (found == names.end()) {
      // Names only in `a` may repeat too.
      const auto [it, fresh] = names.try_emplace(a.NameView(i));
      it->second.SeenInA = true;
      if (!fresh) pairs.Duplicated = true;
      continue;
    }
    TSlot& slot = found->second;
    if (slot.SeenInA) pairs.Duplicated = true;
    slot.SeenInA = true;
    if (slot.Head >= 0) {
      pairs.PairOfA[static_cast<std::size_t>(i)] = slot.Head;
      pairs.PairedB[static_cast<std::size_t>(slot.Head)] = 1;
      // The chain advances, so the next member of `a` with that name takes the next member of `b`.
      slot.Head = next[static_cast<std::size_t>(slot.Head)];
    }
  }
}

// Children are pushed in reverse so that they are compared in order, and the first difference
// returns false; the explicit stack keeps deep trees off the call stack.
bool NodesEqual(TNode a, TNode b, bool numbers_as_text) {
  std::vector<std::pair<TNode, TNode>> pending{{a, b}};
  TMemberPairs pairs;
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    const TKind kind = x.Kind();
    if (kind != y.Kind()) return false;
    if (kind != kArray && kind != kObject) {
      if (!ScalarEqual(*x.Cell, *y.Cell, numbers_as_text)) return false;
      continue;
    }
    const std::int32_t count = x.Count();
    if (count != y.Count()) return false;
    if (x.Container == y.Container) continue;
    if (kind == kArray) {
      for (std::int32_t i = count - 1; i >= 0; --i) pending.emplace_back(x.Child(i), y.Child(i));
      continue;
    }
    const auto& ox = static_cast<const json::TJsonObject&>(*x.Container);
    const auto& oy = static_cast<const json::TJsonObject&>(*y.Container);
    // Members in the same order (the usual case) pair by position, duplicates included.
    bool same_order = true;
    for (std::int32_t i = 0; i < count && same_order; ++i) {
      same_order = ox.NameView(i) == oy.NameView(i);
    }
    if (same_order) {
      for (std::int32_t i = count - 1; i >= 0; --i) pending.emplace_back(x.Child(i), y.Child(i));
      continue;
    }
    // Counts match and each member of `oy` is paired at most once, so if every member of `ox` has
    // a partner, every member of `oy` has one too.
    PairMembers(ox, oy, pairs);
    for (std::int32_t i = count - 1; i >= 0; --i) {
      const std::int32_t j = pairs.PairOfA[static_cast<std::size_t>(i)];
      if (j < 0) return false;
      pending.emplace_back(x.Child(i), y.Child(j));
    }
  }
  return true;
}

// Scalars that ScalarEqual calls equal (with FNumbersAsText as its flag) hash equal: numbers hash
// by their TNumber, NaN is made canonical because NaNs with different bits compare equal, and
// date-times hash by their text. Small tags separate null, the two booleans, the two signs, float
// cells under numbers-as-text, non-integral numbers and strings.
std::uint64_t TSubtreeHashes::ScalarHash(const json::TJsonDataValue& cell) const noexcept {
  const std::uint64_t key = HashKey();
  const TNode node = TNode::Of(cell);
  switch (node.Kind()) {
    case kNull:
      return Fmix(key ^ 1);
    case kBool:
      return Fmix(key ^ (cell.BoolValue() ? 2 : 3));
    case kNumber: {
      const TNumber n = NumberOf(cell);
      std::uint64_t tag = (n.Negative ? 4 : 5) + (FNumbersAsText && n.FloatCell ? 8 : 0);
      std::uint64_t bits = n.Magnitude;
      if (!n.Integral) {
        tag = 6;
        const double d = std::isnan(n.Double) ? std::nan("") : n.Double;
        std::memcpy(&bits, &d, sizeof bits);
      }
      return Combine(Fmix(key ^ tag), bits ^ key);
    }
    case kString:
      return WithText(cell, [key](std::u16string_view text) noexcept {
        return Combine(key ^ 7, json::TStringIntern::KeyedHashOf(text));
      });
    case kArray:  // an array cell without array: the empty array
      return Combine(kArrayTag ^ key, 0);
    case kObject:
      break;
  }
  return 0;
}

void TSubtreeHashes::Store(const json::TJsonBaseObject* container, std::uint64_t hash) {
  // Grows to keep at most half the slots used, so every probe meets an empty slot: 64 slots hold
  // 32 entries, and the 33rd doubles the table to 128. Sizes stay powers of two so the mask works.
  if (2 * (FUsed + 1) > FSlots.size()) {
    std::vector<TSlot> old = std::move(FSlots);
    FSlots.assign(std::max<std::size_t>(64, old.size() * 2), TSlot{});
    FUsed = 0;
    for (const TSlot& slot : old) {
      if (slot.Key != nullptr) Store(slot.Key, slot.Hash);
    }
  }
  const std::size_t mask = FSlots.size() - 1;
  std::size_t i = Fmix(reinterpret_cast<std::uintptr_t>(container)) & mask;
  while (FSlots[i].Key != nullptr && FSlots[i].Key != container) i = (i + 1) & mask;
  if (FSlots[i].Key == nullptr) ++FUsed;
  FSlots[i] = {container, hash};
}

bool TSubtreeHashes::Lookup(const json::TJsonBaseObject* container,
                            std::uint64_t& hash) const noexcept {
  if (FSlots.empty()) return false;
  const std::size_t mask = FSlots.size() - 1;
  std::size_t i = Fmix(reinterpret_cast<std::uintptr_t>(container)) & mask;
  // Probes linearly as Store does; an empty slot ends the search, and Store's half-full rule keeps
  // one free.
  while (FSlots[i].Key != container) {
    if (FSlots[i].Key == nullptr) return false;
    i = (i + 1) & mask;
  }
  hash = FSlots[i].Hash;
  return true;
}

std::uint64_t TSubtreeHashes::Of(TNode node) const {
  if (node.Container == nullptr) return ScalarHash(*node.Cell);
  std::uint64_t hash = 0;
  if (Lookup(node.Container, hash)) return hash;
  // Not kept: at most kKeptAbove cells to walk.
  return Walk(
      *node.Container, [](const json::TJsonBaseObject*, std::uint64_t, std::int64_t) {}, [] {});
}

// Keeps each container that has more than kKeptAbove cells below it, and calls FTick with the
// running count once every 65536 cells.
void TSubtreeHashes::Add(const json::TJsonBaseObject& root) {
  std::size_t ticks = 0;
  Walk(
      root,
      [this](const json::TJsonBaseObject* container, std::uint64_t hash, std::int64_t cells) {
        if (cells > kKeptAbove) Store(container, hash);
      },
      [this, &ticks] {
        if ((++ticks & 0xFFFF) == 0) FTick(ticks);
      });
}

// Hashes in post-order without recursion, one frame per open container. Scalars are hashed at
// once; a finished container is hashed, passed to `kept` and folded into its parent. Example: for
// [1, [2, 3]] the inner array has 2 cells below it and the outer array 4, since the inner array
// counts itself.
template <class Kept, class Tick>
std::uint64_t TSubtreeHashes::Walk(const json::TJsonBaseObject& root, Kept&& kept,
                                   Tick&& tick) const {
  const std::uint64_t key = HashKey();
  struct TFrame {
    const json::TJsonBaseObject* Container;
    std::int32_t Next;
    std::uint64_t Sum;
    std::int64_t Cells;  // below the container, so far
  };
  const auto start = [key](const json::TJsonBaseObject* c) {
    // Arrays start from their tag; objects start at 0 and get their tag at the end, after the
    // order-free sum.
    return TFrame{c, 0, c->ContainerKind() == json::jdtArray ? kArrayTag ^ key : 0, 0};
  };
  std::vector<TFrame> stack{start(&root)};
  for (;;) {
    TFrame& top = stack.back();
    const bool is_object = top.Container->ContainerKind() == json::jdtObject;
    std::uint64_t child = 0;
    std::int64_t child_cells = 1;
    if (top.Next < top.Container->Count()) {
      const json::TJsonDataValue& cell = top.Container->Cells()[top.Next];
      tick();
      const TNode node = TNode::Of(cell);
      if (node.Container != nullptr) {
        stack.push_back(start(node.Container));
        continue;
      }
      child = ScalarHash(cell);
    } else {
      // Arrays chain their elements in order; objects add up their members, whatever the
      // order (a hash only proposes equality, which is then checked).
      const std::uint64_t hash = Combine(is_object ? kObjectTag ^ key ^ Fmix(top.Sum) : top.Sum,
                                         static_cast<std::uint64_t>(top.Container->Count()));
      kept(top.Container, hash, top.Cells);
      child_cells += top.Cells;
      stack.pop_back();
      if (stack.empty()) return hash;
      child = hash;
    }
    TFrame& parent = stack.back();
    if (parent.Container->ContainerKind() == json::jdtObject) {
      const auto& object = static_cast<const json::TJsonObject&>(*parent.Container);
      // Each member adds the mix of its name hash and its value hash, so the sum is the same in
      // any member order and every duplicate counts.
      parent.Sum += Combine(json::TStringIntern::KeyedHashOf(object.NameView(parent.Next)), child);
    } else {
      parent.Sum = Combine(parent.Sum, child);
    }
    parent.Cells += child_cells;
    ++parent.Next;
  }
}

}  // namespace quillmere::diff::detail
