#include "diff/json_diff.h"

#include <algorithm>
#include <utility>

#include "diff/diff_values.h"
#include "model/json_writer.h"
#include "platform/utf.h"

namespace quillmere::diff {

using detail::TKind;
using detail::TNode;

namespace {

using TMatches = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A stretch of both arrays still to align: A[I0, I1) against B[J0, J1).
struct TGap {
  std::int32_t I0, I1, J0, J1;
  int Level;
};

// The elements occurring once in each side of the gap, paired, and of those the longest
// chain increasing on both sides (patience alignment). Sorting keeps it n log n whatever
// the hashes.
void PatienceAnchors(const std::vector<std::uint64_t>& ha, const std::vector<std::uint64_t>& hb,
                     const TGap& g, TMatches& anchors) {
  struct TEntry {
    std::uint64_t Hash;
    std::int32_t Index;
    bool InB;
  };
  std::vector<TEntry> entries;
  entries.reserve(static_cast<std::size_t>(g.I1 - g.I0 + g.J1 - g.J0));
  for (std::int32_t i = g.I0; i < g.I1; ++i) entries.push_back({ha[i], i, false});
  for (std::int32_t j = g.J0; j < g.J1; ++j) entries.push_back({hb[j], j, true});
  std::sort(entries.begin(), entries.end(), [](const TEntry& x, const TEntry& y) {
    return x.Hash != y.Hash ? x.Hash < y.Hash : x.InB < y.InB;
  });
  TMatches unique;
  for (std::size_t k = 0; k < entries.size();) {
    std::size_t end = k;
    while (end < entries.size() && entries[end].Hash == entries[k].Hash) ++end;
    if (end - k == 2 && !entries[k].InB && entries[k + 1].InB) {
      unique.emplace_back(entries[k].Index, entries[k + 1].Index);
    }
    k = end;
  }
  std::sort(unique.begin(), unique.end());
  // Longest increasing run of B positions: piles by binary search, links back.
  std::vector<std::int32_t> tops;  // index into `unique` of each pile's top
  std::vector<std::int32_t> back(unique.size(), -1);
  for (std::size_t k = 0; k < unique.size(); ++k) {
    const auto pile =
        std::lower_bound(tops.begin(), tops.end(), unique[k].second,
                         [&unique](std::int32_t top, std::int32_t value) {
                           return unique[static_cast<std::size_t>(top)].second < value;
                         });
    if (pile != tops.begin()) back[k] = *(pile - 1);
    if (pile == tops.end()) {
      tops.push_back(static_cast<std::int32_t>(k));
    } else {
      *pile = static_cast<std::int32_t>(k);
    }
  }
  anchors.clear();
  for (std::int32_t k = tops.empty() ? -1 : tops.back(); k >= 0;
       k = back[static_cast<std::size_t>(k)]) {
    anchors.push_back(unique[static_cast<std::size_t>(k)]);
  }
  std::reverse(anchors.begin(), anchors.end());
}

// The shortest edit script of the gap (Myers' greedy algorithm), its matches appended to
// `matches`. Gives up (false, nothing appended) when the edit distance passes kMaxEdits or
// the work passes a bound linear in the gap's length.
bool MyersMatches(const std::vector<std::uint64_t>& ha, const std::vector<std::uint64_t>& hb,
                  const TGap& g, TMatches& matches) {
  constexpr std::int64_t kMaxEdits = 2048;
  const std::int64_t n = g.I1 - g.I0;
  const std::int64_t m = g.J1 - g.J0;
  const std::int64_t max_d = std::min<std::int64_t>(n + m, kMaxEdits);
  std::int64_t budget = 64 * (n + m) + 65536;
  std::vector<std::int64_t> v(static_cast<std::size_t>(2 * max_d + 3), 0);
  const std::int64_t offset = max_d + 1;
  const auto at = [&v, offset](std::int64_t k) -> std::int64_t& {
    return v[static_cast<std::size_t>(k + offset)];
  };
  std::vector<std::vector<std::int64_t>> trace;  // V[-d..d] after step d
  std::int64_t found = -1;
  for (std::int64_t d = 0; d <= max_d && found < 0; ++d) {
    for (std::int64_t k = -d; k <= d; k += 2) {
      std::int64_t x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      std::int64_t y = x - k;
      while (x < n && y < m && ha[g.I0 + x] == hb[g.J0 + y]) {
        ++x;
        ++y;
        --budget;
      }
      at(k) = x;
      --budget;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
    budget -= 2 * d + 1;
    if (budget < 0) return false;
    trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
  }
  if (found < 0) return false;
  std::int64_t x = n;
  std::int64_t y = m;
  const std::size_t first = matches.size();
  for (std::int64_t d = found; d > 0; --d) {
    const std::vector<std::int64_t>& prev = trace[static_cast<std::size_t>(d - 1)];
    const auto prev_at = [&prev, d](std::int64_t k) {
      return prev[static_cast<std::size_t>(k + d - 1)];
    };
    const std::int64_t k = x - y;
    const std::int64_t prev_k =
        (k == -d || (k != d && prev_at(k - 1) < prev_at(k + 1))) ? k + 1 : k - 1;
    const std::int64_t prev_x = prev_at(prev_k);
    const std::int64_t prev_y = prev_x - prev_k;
    const std::int64_t snake_x = prev_k == k + 1 ? prev_x : prev_x + 1;
    while (x > snake_x) {
      --x;
      --y;
      matches.emplace_back(static_cast<std::int32_t>(g.I0 + x),
                           static_cast<std::int32_t>(g.J0 + y));
    }
    x = prev_x;
    y = prev_y;
  }
  while (x > 0 && y > 0) {
    --x;
    --y;
    matches.emplace_back(static_cast<std::int32_t>(g.I0 + x), static_cast<std::int32_t>(g.J0 + y));
  }
  std::reverse(matches.begin() + static_cast<std::ptrdiff_t>(first), matches.end());
  return true;
}

// The pairs of equal elements of two arrays, in order; `positional` is set when a part of
// the middle passed the alignment bound and was left unmatched (paired position by position).
TMatches AlignArrays(const std::vector<std::uint64_t>& ha, const std::vector<std::uint64_t>& hb,
                     bool& positional) {
  TMatches matches;
  TMatches anchors;
  std::vector<TGap> gaps{
      {0, static_cast<std::int32_t>(ha.size()), 0, static_cast<std::int32_t>(hb.size()), 0}};
  while (!gaps.empty()) {
    TGap g = gaps.back();
    gaps.pop_back();
    while (g.I0 < g.I1 && g.J0 < g.J1 && ha[g.I0] == hb[g.J0]) matches.emplace_back(g.I0++, g.J0++);
    while (g.I0 < g.I1 && g.J0 < g.J1 && ha[g.I1 - 1] == hb[g.J1 - 1]) {
      matches.emplace_back(--g.I1, --g.J1);
    }
    if (g.I0 == g.I1 || g.J0 == g.J1) continue;
    // Patience twice at most: each level may find new unique elements inside its gaps,
    // but repeating it without end could cost the square of the length.
    if (g.Level < 2) {
      PatienceAnchors(ha, hb, g, anchors);
      if (!anchors.empty()) {
        std::int32_t i = g.I0;
        std::int32_t j = g.J0;
        for (const auto& [ai, bj] : anchors) {
          gaps.push_back({i, ai, j, bj, g.Level + 1});
          matches.emplace_back(ai, bj);
          i = ai + 1;
          j = bj + 1;
        }
        gaps.push_back({i, g.I1, j, g.J1, g.Level + 1});
        continue;
      }
    }
    if (!MyersMatches(ha, hb, g, matches)) positional = true;
  }
  std::sort(matches.begin(), matches.end());
  return matches;
}

// One step of an array's edit script: the slots of the array as it is while the patch is
// applied. The index of a slot is the weight of the slots before it.
enum TEventKind : std::uint8_t { evMatched, evChanged, evRemoved, evAdded, evMoveFrom, evMoveTo };

struct TEvent {
  TEventKind Kind;
  bool Done = false;
  std::int32_t A = -1;
  std::int32_t B = -1;
  std::int32_t Partner = -1;  // the other end of a move
  std::int32_t Weight = 0;    // a run of matched elements
};

// Prefix sums of slot weights that change as the patch goes (Fenwick tree).
class TSlotIndex {
 public:
  void Reset(const std::vector<TEvent>& events) {
    FTree.assign(events.size() + 1, 0);
    for (std::size_t k = 0; k < events.size(); ++k) {
      const TEvent& e = events[k];
      const std::int64_t w = e.Kind == evMatched                         ? e.Weight
                             : (e.Kind == evAdded || e.Kind == evMoveTo) ? 0
                                                                         : 1;
      if (w != 0) Add(k, w);
    }
  }
  void Add(std::size_t slot, std::int64_t delta) {
    for (std::size_t i = slot + 1; i < FTree.size(); i += i & (~i + 1)) FTree[i] += delta;
  }
  std::int64_t Before(std::size_t slot) const {
    std::int64_t sum = 0;
    for (std::size_t i = slot; i > 0; i -= i & (~i + 1)) sum += FTree[i];
    return sum;
  }

 private:
  std::vector<std::int64_t> FTree;
};

struct TArrayFrame {
  TNode A;
  TNode B;
  std::size_t PathLength = 0;
  std::vector<TEvent> Events;
  TSlotIndex Slots;
  std::size_t Next = 0;
};

// A pair still to compare: its path is the frame's path cut to `Base` plus the step.
struct TPending {
  TNode A;
  TNode B;
  std::size_t Base = 0;
  std::u16string_view Name;
  std::int64_t Index = -1;  // -1: the step is Name
  bool ArrayFrame = false;  // resumes the innermost array frame instead
};

class TDiffer {
 public:
  TDiffer(const json::TJsonBaseObject& a, const json::TJsonBaseObject& b,
          const TDiffOptions& options)
      : FOptions(options),
        FTick([this](std::size_t) { CheckProgress(); }),
        FHashes(options.NumbersAsText, FTick),
        FRootA(a),
        FRootB(b) {}

  TDiffResult Run() {
    FHashes.Add(FRootA);
    FHashes.Add(FRootB);
    std::vector<TPending> stack{{TNode::Root(FRootA), TNode::Root(FRootB), 0, {}, -2, false}};
    while (!stack.empty()) {
      TPending item = stack.back();
      stack.pop_back();
      if (item.ArrayFrame) {
        if (ResumeArray(stack)) {
          FArrays.pop_back();
        } else {
          stack.push_back(item);
          std::swap(stack.back(), stack[stack.size() - 2]);
        }
        continue;
      }
      FPath.resize(item.Base);
      if (item.Index >= 0) {
        FPath += u'/';
        FPath += utf::Utf8ToUtf16(std::to_string(item.Index));
      } else if (item.Index == -1) {
        AppendPointerStep(FPath, item.Name);
      }
      ComparePair(item.A, item.B, stack);
    }
    return std::move(FResult);
  }

 private:
  void CheckProgress() {
    if (FOptions.Progress && !FOptions.Progress(FDone)) throw EDiffCancelled();
  }
  void Tick() {
    if ((++FDone & 0xFFFF) == 0) CheckProgress();
  }

  void Emit(TChangeKind kind, TNode from, TNode to) {
    TJsonChange change;
    change.Kind = kind;
    change.Path = FPath;
    change.OldValue = from.Cell;
    change.NewValue = to.Cell;
    if (from.Cell == nullptr) change.OldRoot = from.Container;
    if (to.Cell == nullptr) change.NewRoot = to.Container;
    FResult.Changes.push_back(std::move(change));
  }

  bool Equal(TNode a, TNode b) {
    if (a.Container != nullptr && b.Container != nullptr && FHashes.Of(a) != FHashes.Of(b)) {
      return false;
    }
    return detail::NodesEqual(a, b, FOptions.NumbersAsText);
  }

  // Compares a pair at FPath: a change, nothing, or the comparison of its entries.
  void ComparePair(TNode a, TNode b, std::vector<TPending>& stack) {
    Tick();
    const TKind kind = a.Kind();
    if (kind != b.Kind()) return Emit(ckChanged, a, b);
    if (kind != detail::kArray && kind != detail::kObject) {
      if (!detail::ScalarEqual(*a.Cell, *b.Cell, FOptions.NumbersAsText)) Emit(ckChanged, a, b);
      return;
    }
    if (Equal(a, b)) return;
    if (a.Container == nullptr || b.Container == nullptr) return Emit(ckChanged, a, b);
    if (kind == detail::kObject) return CompareObjects(a, b, stack);
    StartArray(a, b, stack);
  }

  void CompareObjects(TNode a, TNode b, std::vector<TPending>& stack) {
    const auto& oa = static_cast<const json::TJsonObject&>(*a.Container);
    const auto& ob = static_cast<const json::TJsonObject&>(*b.Container);
    detail::PairMembers(oa, ob, FPairs);
    // A pointer reaches the first member of a name only: an object whose names repeat is
    // replaced whole.
    if (FPairs.Duplicated) return Emit(ckChanged, a, b);
    const std::size_t base = FPath.size();
    std::vector<TPending> children;
    for (std::int32_t i = 0; i < oa.Count(); ++i) {
      const std::int32_t j = FPairs.PairOfA[static_cast<std::size_t>(i)];
      if (j >= 0) {
        children.push_back({a.Child(i), b.Child(j), base, oa.NameView(i), -1, false});
        continue;
      }
      AppendPointerStep(FPath, oa.NameView(i));
      Emit(ckRemoved, a.Child(i), {});
      FPath.resize(base);
    }
    for (std::int32_t j = 0; j < ob.Count(); ++j) {
      if (FPairs.PairedB[static_cast<std::size_t>(j)] != 0) continue;
      AppendPointerStep(FPath, ob.NameView(j));
      Emit(ckAdded, {}, b.Child(j));
      FPath.resize(base);
    }
    // Members compared in their order: the first ends up on top.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }

  void StartArray(TNode a, TNode b, std::vector<TPending>& stack) {
    const std::int32_t n = a.Count();
    const std::int32_t m = b.Count();
    std::vector<std::uint64_t> ha(static_cast<std::size_t>(n));
    std::vector<std::uint64_t> hb(static_cast<std::size_t>(m));
    for (std::int32_t i = 0; i < n; ++i) ha[static_cast<std::size_t>(i)] = FHashes.Of(a.Child(i));
    for (std::int32_t j = 0; j < m; ++j) hb[static_cast<std::size_t>(j)] = FHashes.Of(b.Child(j));
    bool positional = false;
    const TMatches matches = AlignArrays(ha, hb, positional);
    if (positional) FResult.PositionalArrays.push_back(FPath);

    TArrayFrame frame;
    frame.A = a;
    frame.B = b;
    frame.PathLength = FPath.size();
    std::vector<TEvent>& events = frame.Events;
    std::vector<std::int32_t> removed;
    std::vector<std::int32_t> added;
    // The elements of a gap: first the moves found later, then pairs position by
    // position, then what is left of the longer side.
    const auto gap = [&](std::int32_t i0, std::int32_t i1, std::int32_t j0, std::int32_t j1) {
      const std::int32_t paired = std::min(i1 - i0, j1 - j0);
      for (std::int32_t k = 0; k < paired; ++k) {
        events.push_back({evChanged, false, i0 + k, j0 + k, -1, 0});
      }
      for (std::int32_t i = i0 + paired; i < i1; ++i) {
        removed.push_back(static_cast<std::int32_t>(events.size()));
        events.push_back({evRemoved, false, i, -1, -1, 0});
      }
      for (std::int32_t j = j0 + paired; j < j1; ++j) {
        added.push_back(static_cast<std::int32_t>(events.size()));
        events.push_back({evAdded, false, -1, j, -1, 0});
      }
    };
    std::int32_t i = 0;
    std::int32_t j = 0;
    for (const auto& [mi, mj] : matches) {
      gap(i, mi, j, mj);
      Tick();
      if (!Equal(a.Child(mi), b.Child(mj))) {
        // Equal hashes of values that differ: compared as a change.
        events.push_back({evChanged, false, mi, mj, -1, 0});
      } else if (!events.empty() && events.back().Kind == evMatched) {
        ++events.back().Weight;
      } else {
        events.push_back({evMatched, false, mi, mj, -1, 1});
      }
      i = mi + 1;
      j = mj + 1;
    }
    gap(i, n, j, m);
    FindMoves(frame, ha, hb, removed, added);
    frame.Slots.Reset(events);
    FArrays.push_back(std::move(frame));
    stack.push_back({a, b, 0, {}, -2, true});
  }

  // An element removed at one place and an equal one added at another become one move.
  void FindMoves(TArrayFrame& frame, const std::vector<std::uint64_t>& ha,
                 const std::vector<std::uint64_t>& hb, const std::vector<std::int32_t>& removed,
                 const std::vector<std::int32_t>& added) {
    if (removed.empty() || added.empty()) return;
    std::vector<TEvent>& events = frame.Events;
    std::vector<std::pair<std::uint64_t, std::int32_t>> by_hash;  // hash, event
    by_hash.reserve(removed.size());
    for (const std::int32_t e : removed) {
      by_hash.emplace_back(ha[static_cast<std::size_t>(events[static_cast<std::size_t>(e)].A)], e);
    }
    std::sort(by_hash.begin(), by_hash.end());
    std::vector<char> used(by_hash.size(), 0);
    for (const std::int32_t e : added) {
      TEvent& to = events[static_cast<std::size_t>(e)];
      const std::uint64_t h = hb[static_cast<std::size_t>(to.B)];
      auto k = static_cast<std::size_t>(
          std::lower_bound(by_hash.begin(), by_hash.end(), std::make_pair(h, std::int32_t{-1})) -
          by_hash.begin());
      // The first unused one of that hash; tried once, so equal hashes of unequal values
      // cost no more than one comparison per added element.
      while (k < by_hash.size() && by_hash[k].first == h && used[k] != 0) ++k;
      if (k == by_hash.size() || by_hash[k].first != h) continue;
      TEvent& from = events[static_cast<std::size_t>(by_hash[k].second)];
      Tick();
      if (!Equal(frame.A.Child(from.A), frame.B.Child(to.B))) continue;
      used[k] = 1;
      from.Kind = evMoveFrom;
      from.Partner = e;
      to.Kind = evMoveTo;
      to.Partner = by_hash[k].second;
    }
  }

  // Goes on with the innermost array frame; true when it is done.
  bool ResumeArray(std::vector<TPending>& stack) {
    TArrayFrame& frame = FArrays.back();
    while (frame.Next < frame.Events.size()) {
      const std::size_t slot = frame.Next++;
      TEvent& e = frame.Events[slot];
      FPath.resize(frame.PathLength);
      const auto index_step = [this, &frame](std::size_t at) {
        FPath.resize(frame.PathLength);
        FPath += u'/';
        FPath += utf::Utf8ToUtf16(std::to_string(frame.Slots.Before(at)));
      };
      switch (e.Kind) {
        case evMatched:
          break;
        case evChanged:
          Tick();
          // The pair is compared before the frame goes on, at its index now.
          stack.push_back({frame.A.Child(e.A),
                           frame.B.Child(e.B),
                           frame.PathLength,
                           {},
                           frame.Slots.Before(slot),
                           false});
          return false;
        case evRemoved:
          index_step(slot);
          Emit(ckRemoved, frame.A.Child(e.A), {});
          frame.Slots.Add(slot, -1);
          break;
        case evAdded:
          index_step(slot);
          Emit(ckAdded, {}, frame.B.Child(e.B));
          frame.Slots.Add(slot, 1);
          break;
        case evMoveFrom:
          // Stays where it is until its destination comes.
          break;
        case evMoveTo: {
          const auto from_slot = static_cast<std::size_t>(e.Partner);
          index_step(from_slot);
          std::u16string from = FPath;
          frame.Slots.Add(from_slot, -1);
          index_step(slot);
          frame.Slots.Add(slot, 1);
          Emit(ckMoved, frame.A.Child(frame.Events[from_slot].A), frame.B.Child(e.B));
          FResult.Changes.back().From = std::move(from);
          break;
        }
      }
    }
    return true;
  }

  const TDiffOptions& FOptions;
  std::size_t FDone = 0;
  std::function<void(std::size_t)> FTick;
  detail::TSubtreeHashes FHashes;
  const json::TJsonBaseObject& FRootA;
  const json::TJsonBaseObject& FRootB;
  std::u16string FPath;
  std::vector<TArrayFrame> FArrays;
  detail::TMemberPairs FPairs;
  TDiffResult FResult;
};

std::string_view OpName(TChangeKind kind) {
  switch (kind) {
    case ckAdded:
      return "add";
    case ckRemoved:
      return "remove";
    case ckChanged:
      return "replace";
    case ckMoved:
      return "move";
  }
  return "";
}

}  // namespace

void AppendPointerStep(std::u16string& pointer, std::u16string_view name) {
  pointer += u'/';
  for (const char16_t c : name) {
    if (c == u'~') {
      pointer += u"~0";
    } else if (c == u'/') {
      pointer += u"~1";
    } else {
      pointer += c;
    }
  }
}

TDiffResult Diff(const json::TJsonBaseObject& a, const json::TJsonBaseObject& b,
                 const TDiffOptions& options) {
  return TDiffer(a, b, options).Run();
}

bool JsonEqual(const json::TJsonDataValue& a, const json::TJsonDataValue& b, bool numbers_as_text) {
  return detail::NodesEqual(TNode::Of(a), TNode::Of(b), numbers_as_text);
}

bool JsonEqual(const json::TJsonBaseObject& a, const json::TJsonBaseObject& b,
               bool numbers_as_text) {
  return detail::NodesEqual(TNode::Root(a), TNode::Root(b), numbers_as_text);
}

void WritePatch(const TDiffResult& result, const std::function<void(std::string_view)>& sink) {
  json::TCompactUtf8Writer writer(sink);
  const auto string = [&writer](std::u16string_view text) {
    writer.WriteBytes("\"");
    writer.WriteBytes(utf::Utf16ToUtf8(json::EscapeJsonText(text)));
    writer.WriteBytes("\"");
  };
  writer.WriteBytes("[");
  bool first = true;
  for (const TJsonChange& change : result.Changes) {
    writer.WriteBytes(first ? "{\"op\":\"" : ",{\"op\":\"");
    first = false;
    writer.WriteBytes(OpName(change.Kind));
    writer.WriteBytes("\",");
    if (change.Kind == ckMoved) {
      writer.WriteBytes("\"from\":");
      string(change.From);
      writer.WriteBytes(",");
    }
    writer.WriteBytes("\"path\":");
    string(change.Path);
    if (change.Kind != ckRemoved && change.Kind != ckMoved) {
      writer.WriteBytes(",\"value\":");
      if (change.NewRoot != nullptr) {
        writer.WriteBytes(change.NewRoot->ToUtf8JSON(true));
      } else {
        writer.Write(*change.NewValue);
      }
    }
    writer.WriteBytes("}");
  }
  writer.WriteBytes("]");
  writer.Flush();
}

std::string PatchText(const TDiffResult& result) {
  std::string text;
  WritePatch(result, [&text](std::string_view piece) { text.append(piece); });
  return text;
}

}  // namespace quillmere::diff
