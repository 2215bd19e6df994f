#include "query/iregexp.h"

#include <algorithm>
#include <limits>
#include <string>

#include "query/code_points.h"
#include "query/unicode_category.h"

namespace quillmere::query {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr char32_t kLastCodePoint = 0x10FFFF;
// A count of a range quantifier above this makes the automaton too large whatever the
// atom; it also keeps the arithmetic far from overflow.
constexpr std::uint32_t kMaxCount = TIRegexp::kMaxStates;

// The character a single-character escape (\n, \(, \|, ...) stands for, or 0 for none.
char32_t SingleCharEscape(char32_t c) noexcept {
  if (c == U'n') return U'\n';
  if (c == U'r') return U'\r';
  if (c == U't') return U'\t';
  return std::u32string_view(U"()*+-.?[\\]^{|}").find(c) != std::u32string_view::npos ? c : 0;
}

// Sorts and merges `ranges` into disjoint, non-adjacent ranges.
void Normalize(std::vector<std::pair<char32_t, char32_t>>& ranges) {
  std::sort(ranges.begin(), ranges.end());
  std::size_t kept = 0;
  for (const auto& range : ranges) {
    if (kept > 0 && range.first <= ranges[kept - 1].second + 1) {
      ranges[kept - 1].second = std::max(ranges[kept - 1].second, range.second);
    } else {
      ranges[kept++] = range;
    }
  }
  ranges.resize(kept);
}

// The complement of normalized `ranges` within 0 .. U+10FFFF.
std::vector<std::pair<char32_t, char32_t>> Complement(
    const std::vector<std::pair<char32_t, char32_t>>& ranges) {
  std::vector<std::pair<char32_t, char32_t>> out;
  char32_t next = 0;
  for (const auto& range : ranges) {
    if (range.first > next) out.emplace_back(next, range.first - 1);
    next = range.second + 1;
  }
  if (next <= kLastCodePoint) out.emplace_back(next, kLastCodePoint);
  return out;
}

}  // namespace

// Builds the automaton of one pattern. Thompson's construction with an explicit stack of
// open groups: a fragment is a start state and the list of its exits still to be
// connected ("outs", each a state and which of its two exits). The states of an atom are
// made one after the other, so a finished atom is the tail of the state list, and a range
// quantifier copies that tail.
class TIRegexpCompiler {
 public:
  using TState = TIRegexp::TState;
  using TStatus = TIRegexp::TStatus;

  explicit TIRegexpCompiler(TIRegexp& target) : FTarget(target), FStates(target.FStates) {}

  TStatus Compile(const std::u32string& pattern);

 private:
  struct TFragment {
    std::uint32_t Start = kNone;
    std::uint32_t First = kNone;  // the first of its states; the rest follow it
    std::vector<std::uint32_t> Outs;
  };
  struct TGroup {
    std::vector<TFragment> Branches;  // the finished branches
    TFragment Sequence;               // the current branch so far (Start kNone: empty)
    TFragment Atom;  // the last atom, not yet in Sequence (a quantifier may follow)
    bool Quantified = false;
    std::uint32_t First = 0;
  };
  // Thrown inside the compiler only, turned into a status by Compile.
  struct TStop {
    TStatus Status;
  };

  [[noreturn]] static void Invalid() { throw TStop{TStatus::Invalid}; }
  [[noreturn]] static void TooLarge() { throw TStop{TStatus::TooLarge}; }

  std::uint32_t AddState(TIRegexp::TStateKind kind, std::uint32_t out = kNone,
                         std::uint32_t out1 = kNone, std::uint32_t value = 0) {
    if (FStates.size() >= TIRegexp::kMaxStates) TooLarge();
    FStates.push_back({kind, out, out1, value});
    return static_cast<std::uint32_t>(FStates.size() - 1);
  }
  static std::uint32_t OutOf(std::uint32_t state, bool second) {
    return state << 1 | (second ? 1 : 0);
  }
  void Patch(const std::vector<std::uint32_t>& outs, std::uint32_t target) {
    for (const std::uint32_t out : outs) {
      TState& state = FStates[out >> 1];
      ((out & 1) != 0 ? state.Out1 : state.Out) = target;
    }
  }
  TFragment Single(TIRegexp::TStateKind kind, std::uint32_t value) {
    const std::uint32_t state = AddState(kind, kNone, kNone, value);
    return {state, state, {OutOf(state, false)}};
  }
  TFragment Epsilon() { return Single(TIRegexp::skJump, 0); }
  TFragment ClassFragment(std::vector<std::pair<char32_t, char32_t>> ranges) {
    FTarget.FClasses.push_back(std::move(ranges));
    return Single(TIRegexp::skClass, static_cast<std::uint32_t>(FTarget.FClasses.size() - 1));
  }

  TFragment Concatenate(TFragment first, TFragment second) {
    Patch(first.Outs, second.Start);
    first.Outs = std::move(second.Outs);
    return first;
  }
  // x?: a split into x or past it.
  TFragment Optional(TFragment fragment) {
    const std::uint32_t split = AddState(TIRegexp::skSplit, fragment.Start);
    fragment.Outs.push_back(OutOf(split, true));
    return {split, fragment.First, std::move(fragment.Outs)};
  }
  // x* (`at_least_once` false) or x+.
  TFragment Repeat(TFragment fragment, bool at_least_once) {
    const std::uint32_t split = AddState(TIRegexp::skSplit, fragment.Start);
    Patch(fragment.Outs, split);
    return {at_least_once ? fragment.Start : split, fragment.First, {OutOf(split, true)}};
  }
  // A copy of `fragment`, whose states run from its First to the end of the list.
  TFragment Copy(const TFragment& fragment, std::uint32_t end) {
    const std::uint32_t offset = static_cast<std::uint32_t>(FStates.size()) - fragment.First;
    for (std::uint32_t s = fragment.First; s < end; ++s) {
      TState state = FStates[s];
      if (state.Out != kNone) state.Out += offset;
      if (state.Out1 != kNone) state.Out1 += offset;
      AddState(state.Kind, state.Out, state.Out1, state.Value);
    }
    TFragment copy{fragment.Start + offset, fragment.First + offset, fragment.Outs};
    for (std::uint32_t& out : copy.Outs) out += offset << 1;
    return copy;
  }
  // x{min,max}; `max` kNone for {min,}.
  TFragment Counted(TFragment atom, std::uint32_t min, std::uint32_t max);

  void FlushAtom(TGroup& group) {
    if (group.Atom.Start == kNone) return;
    group.Sequence = group.Sequence.Start == kNone
                         ? std::move(group.Atom)
                         : Concatenate(std::move(group.Sequence), std::move(group.Atom));
    group.Atom = {};
    group.Quantified = false;
  }
  void SetAtom(TGroup& group, TFragment atom) {
    FlushAtom(group);
    group.Atom = std::move(atom);
  }
  void EndBranch(TGroup& group) {
    FlushAtom(group);
    group.Branches.push_back(group.Sequence.Start == kNone ? Epsilon() : std::move(group.Sequence));
    group.Sequence = {};
  }
  // The alternation of the group's branches.
  TFragment FinishGroup(TGroup& group) {
    EndBranch(group);
    TFragment result = std::move(group.Branches.back());
    for (std::size_t k = group.Branches.size() - 1; k-- > 0;) {
      TFragment& branch = group.Branches[k];
      const std::uint32_t split = AddState(TIRegexp::skSplit, branch.Start, result.Start);
      branch.Outs.insert(branch.Outs.end(), result.Outs.begin(), result.Outs.end());
      result = {split, group.First, std::move(branch.Outs)};
    }
    result.First = group.First;
    return result;
  }

  // The code point at `at`, 0 past the end (a pattern may hold U+0000 itself: AtEnd tells).
  char32_t Peek(std::size_t at) const noexcept {
    return at < FPattern->size() ? (*FPattern)[at] : 0;
  }
  bool AtEnd(std::size_t at) const noexcept { return at >= FPattern->size(); }
  // \p{Name} or \P{Name} at FAt (on the "p" / "P"): the class's ranges.
  std::vector<std::pair<char32_t, char32_t>> CategoryEscape();
  // A character of a class expression (CCchar or a single-character escape) at FAt.
  char32_t ClassCharacter();
  // A character class expression at FAt (on the "[").
  std::vector<std::pair<char32_t, char32_t>> ClassExpression();
  // A range quantifier at FAt (on the "{").
  void RangeQuantifier(std::uint32_t& min, std::uint32_t& max);
  std::uint32_t QuantityAt();

  TIRegexp& FTarget;
  std::vector<TState>& FStates;
  const std::u32string* FPattern = nullptr;
  std::size_t FAt = 0;
};

TIRegexpCompiler::TFragment TIRegexpCompiler::Counted(TFragment atom, std::uint32_t min,
                                                      std::uint32_t max) {
  const auto end = static_cast<std::uint32_t>(FStates.size());
  const std::uint32_t count = min + (max == kNone ? 1 : max - min);
  if (count == 0) {
    // x{0}: nothing of the atom remains (no other state refers to it yet).
    FStates.resize(atom.First);
    return Epsilon();
  }
  const std::size_t size = end - atom.First;
  if (size * count + atom.First > TIRegexp::kMaxStates) TooLarge();
  // The copies come from the pristine atom, before any of its exits is connected.
  std::vector<TFragment> parts;
  parts.reserve(count);
  parts.push_back(atom);
  for (std::uint32_t k = 1; k < count; ++k) parts.push_back(Copy(atom, end));
  TFragment result;
  for (std::uint32_t k = 0; k < count; ++k) {
    TFragment part = std::move(parts[k]);
    if (k >= min) part = max == kNone ? Repeat(std::move(part), false) : Optional(std::move(part));
    result =
        result.Start == kNone ? std::move(part) : Concatenate(std::move(result), std::move(part));
  }
  result.First = atom.First;
  return result;
}

std::vector<std::pair<char32_t, char32_t>> TIRegexpCompiler::CategoryEscape() {
  const bool complement = Peek(FAt) == U'P';
  ++FAt;
  if (Peek(FAt) != U'{') Invalid();
  const std::size_t start = ++FAt;
  while (!AtEnd(FAt) && Peek(FAt) != U'}') ++FAt;
  if (AtEnd(FAt)) Invalid();
  const TCategoryMask mask =
      CategoryMask(std::u32string_view(*FPattern).substr(start, FAt - start));
  if (mask == 0) Invalid();
  ++FAt;
  auto ranges = CategoryRanges(mask);
  return complement ? Complement(ranges) : ranges;
}

char32_t TIRegexpCompiler::ClassCharacter() {
  const char32_t c = Peek(FAt);
  if (AtEnd(FAt)) Invalid();
  if (c == U'\\') {
    const char32_t escaped = SingleCharEscape(Peek(FAt + 1));
    if (escaped == 0 || AtEnd(FAt + 1)) Invalid();
    FAt += 2;
    return escaped;
  }
  if (c == U'-' || c == U'[' || c == U']') Invalid();
  ++FAt;
  return c;
}

std::vector<std::pair<char32_t, char32_t>> TIRegexpCompiler::ClassExpression() {
  ++FAt;  // "["
  const bool negated = Peek(FAt) == U'^';
  if (negated) ++FAt;
  std::vector<std::pair<char32_t, char32_t>> ranges;
  // One element: a category escape, or a character with an optional range end.
  const auto element = [&] {
    if (Peek(FAt) == U'\\' && (Peek(FAt + 1) == U'p' || Peek(FAt + 1) == U'P')) {
      ++FAt;
      const auto category = CategoryEscape();
      ranges.insert(ranges.end(), category.begin(), category.end());
      return;
    }
    const char32_t first = ClassCharacter();
    // "-" before "]" ends the expression; anywhere else it makes a range.
    if (Peek(FAt) == U'-' && !AtEnd(FAt + 1) && Peek(FAt + 1) != U']') {
      ++FAt;
      const char32_t last = ClassCharacter();
      if (last < first) Invalid();
      ranges.emplace_back(first, last);
    } else {
      ranges.emplace_back(first, first);
    }
  };
  if (Peek(FAt) == U'-') {
    ranges.emplace_back(U'-', U'-');
    ++FAt;
  } else {
    element();
  }
  for (;;) {
    if (AtEnd(FAt)) Invalid();
    if (Peek(FAt) == U']') {
      ++FAt;
      break;
    }
    if (Peek(FAt) == U'-') {
      if (Peek(FAt + 1) != U']') Invalid();
      ranges.emplace_back(U'-', U'-');
      FAt += 2;
      break;
    }
    element();
  }
  Normalize(ranges);
  return negated ? Complement(ranges) : ranges;
}

std::uint32_t TIRegexpCompiler::QuantityAt() {
  if (AtEnd(FAt) || Peek(FAt) < U'0' || Peek(FAt) > U'9') Invalid();
  std::uint32_t value = 0;
  bool too_large = false;
  while (!AtEnd(FAt) && Peek(FAt) >= U'0' && Peek(FAt) <= U'9') {
    if (value > kMaxCount) too_large = true;
    if (!too_large) value = value * 10 + (Peek(FAt) - U'0');
    ++FAt;
  }
  return too_large ? kMaxCount + 1 : value;
}

void TIRegexpCompiler::RangeQuantifier(std::uint32_t& min, std::uint32_t& max) {
  ++FAt;  // "{"
  min = QuantityAt();
  max = min;
  if (Peek(FAt) == U',') {
    ++FAt;
    max = Peek(FAt) == U'}' ? kNone : QuantityAt();
  }
  if (Peek(FAt) != U'}') Invalid();
  ++FAt;
  if (max != kNone && max < min) Invalid();
  if (min > kMaxCount || (max != kNone && max > kMaxCount)) TooLarge();
}

TIRegexp::TStatus TIRegexpCompiler::Compile(const std::u32string& pattern) {
  FPattern = &pattern;
  std::vector<TGroup> groups(1);
  try {
    while (!AtEnd(FAt)) {
      TGroup& group = groups.back();
      const char32_t c = Peek(FAt);
      switch (c) {
        case U'(': {
          FlushAtom(group);
          TGroup inner;
          inner.First = static_cast<std::uint32_t>(FStates.size());
          groups.push_back(std::move(inner));
          ++FAt;
          break;
        }
        case U')': {
          if (groups.size() == 1) Invalid();
          TFragment fragment = FinishGroup(group);
          groups.pop_back();
          SetAtom(groups.back(), std::move(fragment));
          ++FAt;
          break;
        }
        case U'|':
          EndBranch(group);
          ++FAt;
          break;
        case U'?':
        case U'*':
        case U'+':
        case U'{': {
          if (group.Atom.Start == kNone || group.Quantified) Invalid();
          if (c == U'{') {
            std::uint32_t min = 0;
            std::uint32_t max = 0;
            RangeQuantifier(min, max);
            group.Atom = Counted(std::move(group.Atom), min, max);
          } else {
            group.Atom = c == U'?' ? Optional(std::move(group.Atom))
                                   : Repeat(std::move(group.Atom), c == U'+');
            ++FAt;
          }
          group.Quantified = true;
          break;
        }
        case U'.':
          FlushAtom(group);
          group.Atom = Single(TIRegexp::skAny, 0);
          ++FAt;
          break;
        case U'[': {
          FlushAtom(group);
          auto ranges = ClassExpression();
          group.Atom = ClassFragment(std::move(ranges));
          break;
        }
        case U'\\': {
          FlushAtom(group);
          const char32_t next = Peek(FAt + 1);
          if (AtEnd(FAt + 1)) Invalid();
          if (next == U'p' || next == U'P') {
            ++FAt;
            auto ranges = CategoryEscape();
            group.Atom = ClassFragment(std::move(ranges));
          } else {
            const char32_t escaped = SingleCharEscape(next);
            if (escaped == 0) Invalid();
            group.Atom = Single(TIRegexp::skChar, escaped);
            FAt += 2;
          }
          break;
        }
        case U']':
        case U'}':
          Invalid();
        default:
          FlushAtom(group);
          group.Atom = c == U'^'   ? Single(TIRegexp::skBegin, 0)
                       : c == U'$' ? Single(TIRegexp::skEnd, 0)
                                   : Single(TIRegexp::skChar, c);
          ++FAt;
          break;
      }
    }
    if (groups.size() != 1) Invalid();
    TFragment whole = FinishGroup(groups.back());
    const std::uint32_t match = AddState(TIRegexp::skMatch);
    Patch(whole.Outs, match);
    FTarget.FStart = whole.Start;
  } catch (const TStop& stop) {
    return stop.Status;
  }
  return TStatus::Valid;
}

TIRegexp TIRegexp::Compile(std::u16string_view pattern) {
  TIRegexp regexp;
  std::u32string code_points;
  if (AppendCodePoints(pattern, code_points) != std::u32string::npos) return regexp;
  TIRegexpCompiler compiler(regexp);
  regexp.FStatus = compiler.Compile(code_points);
  if (regexp.FStatus != TStatus::Valid) {
    regexp.FStates.clear();
    regexp.FClasses.clear();
  }
  return regexp;
}

bool TIRegexp::Accepts(const TState& state, char32_t code_point) const noexcept {
  switch (state.Kind) {
    case skChar:
      return code_point == state.Value;
    case skAny:
      return code_point != U'\n' && code_point != U'\r';
    case skClass: {
      const TRanges& ranges = FClasses[state.Value];
      const auto after = std::upper_bound(
          ranges.begin(), ranges.end(), code_point,
          [](char32_t cp, const std::pair<char32_t, char32_t>& range) { return cp < range.first; });
      return after != ranges.begin() && code_point <= std::prev(after)->second;
    }
    default:
      return false;
  }
}

bool TIRegexp::AddClosure(std::uint32_t state, bool at_start, bool at_end,
                          std::vector<std::uint32_t>& list, TIRegexpScratch& scratch) const {
  bool final = false;
  scratch.Stack.push_back(state);
  while (!scratch.Stack.empty()) {
    const std::uint32_t s = scratch.Stack.back();
    scratch.Stack.pop_back();
    if (scratch.Marks[s] == scratch.Generation) continue;
    scratch.Marks[s] = scratch.Generation;
    const TState& st = FStates[s];
    switch (st.Kind) {
      case skSplit:
        scratch.Stack.push_back(st.Out1);
        scratch.Stack.push_back(st.Out);
        break;
      case skJump:
        scratch.Stack.push_back(st.Out);
        break;
      case skBegin:
        if (at_start) scratch.Stack.push_back(st.Out);
        break;
      case skEnd:
        if (at_end) scratch.Stack.push_back(st.Out);
        break;
      case skMatch:
        final = true;
        break;
      default:
        list.push_back(s);
        break;
    }
  }
  return final;
}

bool TIRegexp::Run(std::u16string_view text, bool search, TIRegexpScratch& scratch) const {
  if (FStatus != TStatus::Valid) return false;
  if (scratch.Marks.size() < FStates.size()) scratch.Marks.resize(FStates.size(), 0);
  // A new generation empties the marks; after a wrap-around they are cleared for real.
  const auto next_generation = [&scratch] {
    if (++scratch.Generation == 0) {
      std::fill(scratch.Marks.begin(), scratch.Marks.end(), 0);
      scratch.Generation = 1;
    }
  };
  next_generation();
  scratch.Current.clear();
  bool final = AddClosure(FStart, true, text.empty(), scratch.Current, scratch);
  if (search && final) return true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // No state left: the rest of the text cannot change that.
    if (!search && scratch.Current.empty()) return false;
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    next_generation();
    scratch.Next.clear();
    final = false;
    const bool at_end = i + 1 == text.size();
    for (const std::uint32_t s : scratch.Current) {
      if (Accepts(FStates[s], c)) {
        final |= AddClosure(FStates[s].Out, false, at_end, scratch.Next, scratch);
      }
    }
    // search(): a match may also begin after this character.
    if (search) final |= AddClosure(FStart, false, at_end, scratch.Next, scratch);
    std::swap(scratch.Current, scratch.Next);
    if (search && final) return true;
  }
  return final;
}

bool TIRegexp::Matches(std::u16string_view text, TIRegexpScratch& scratch) const {
  return Run(text, false, scratch);
}

bool TIRegexp::Finds(std::u16string_view text, TIRegexpScratch& scratch) const {
  return Run(text, true, scratch);
}

}  // namespace quillmere::query
