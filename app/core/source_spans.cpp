#include "app/core/source_spans.h"

#include <algorithm>
#include <tuple>

#include "app/core/json_lines.h"
#include "platform/simd_scan.h"

namespace quillmere::app {

namespace {

bool IsDigit(char16_t unit) {
  return unit >= u'0' && unit <= u'9';
}

bool IsLetter(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

bool IsOpener(char16_t unit) {
  return unit == u'{' || unit == u'[';
}

bool IsCloser(char16_t unit) {
  return unit == u'}' || unit == u']';
}

// Reads the text token by token as the document model's UTF-16 reader does. Every step
// returns false where that reader would have failed, so a text it refused yields nothing.
class TStructureScanner {
 public:
  TStructureScanner(std::u16string_view text, std::size_t from, std::size_t to,
                    const TSourceIndex* index)
      : FBegin(text.data()), FP(text.data() + from), FEnd(text.data() + to) {
    if (index != nullptr) FIndex.emplace(*index);
  }

  // The index's look-ups, or null without an index.
  TSourceIndex::TCursor* Index() { return FIndex ? &*FIndex : nullptr; }
  std::size_t Offset() const { return static_cast<std::size_t>(FP - FBegin); }
  // To a place the index recorded in this text, ahead of the scanner.
  void Seek(std::size_t offset) { FP = FBegin + offset; }
  bool AtEnd() const { return FP == FEnd; }
  char16_t Peek() const { return *FP; }
  void Advance() { ++FP; }

  void SkipBlank() {
    while (FP != FEnd && *FP <= u' ') ++FP;
  }

  // A string, a number or a word: a value other than a container, or a member name.
  bool SkipScalar() {
    if (FP == FEnd) return false;
    const char16_t first = *FP;
    if (first == u'"') return SkipString();
    if (first == u'-' || IsDigit(first)) return SkipNumber();
    if (first == u'$' || first == u'_' || IsLetter(first)) {
      ++FP;
      while (FP != FEnd && (IsLetter(*FP) || IsDigit(*FP) || *FP == u'_')) ++FP;
      return true;
    }
    return false;
  }

  // A whole value; a container by its brackets alone, its strings passed over in vector
  // steps.
  bool SkipValue() {
    if (FP == FEnd) return false;
    if (!IsOpener(*FP)) return SkipScalar();
    if (FIndex) {
      if (const std::size_t end = FIndex->ContainerEnd(Offset()); end != 0) {
        FP = FBegin + end;
        return true;
      }
    }
    std::size_t depth = 0;
    for (;;) {
      FP = simd::FindFirstOf(FP, FEnd, u'"', u'{', u'}', u'[', u']');
      if (FP == FEnd) return false;
      if (*FP == u'"') {
        if (!SkipString()) return false;
      } else if (IsOpener(*FP)) {
        ++depth;
        ++FP;
      } else {
        ++FP;
        if (--depth == 0) return true;
      }
    }
  }

  // A member's name and its colon, and the blank after them.
  bool SkipName() {
    if (!SkipScalar()) return false;
    SkipBlank();
    if (FP == FEnd || *FP != u':') return false;
    ++FP;
    SkipBlank();
    return true;
  }

 private:
  // From the opening quote past the closing one. A backslash takes the next unit, whatever
  // it is; a line break ends the string in an error.
  bool SkipString() {
    ++FP;
    for (;;) {
      FP = simd::FindFirstOf(FP, FEnd, u'"', u'\\', u'\n', u'\r');
      if (FP == FEnd) return false;
      if (*FP == u'"') {
        ++FP;
        return true;
      }
      if (*FP != u'\\' || FEnd - FP < 2) return false;
      FP += 2;
    }
  }

  // A sign, "0" or digits, a fraction when a unit follows the full stop, an exponent.
  bool SkipNumber() {
    if (*FP == u'-') ++FP;
    if (FP == FEnd || !IsDigit(*FP)) return false;
    if (*FP == u'0') {
      ++FP;
    } else {
      while (FP != FEnd && IsDigit(*FP)) ++FP;
    }
    if (FP != FEnd && *FP == u'.' && FEnd - FP >= 2) {
      ++FP;
      while (FP != FEnd && IsDigit(*FP)) ++FP;
    }
    if (FP != FEnd && (*FP == u'e' || *FP == u'E')) {
      ++FP;
      if (FP != FEnd && (*FP == u'+' || *FP == u'-')) ++FP;
      if (FP == FEnd || !IsDigit(*FP)) return false;
      while (FP != FEnd && IsDigit(*FP)) ++FP;
    }
    return true;
  }

  const char16_t* FBegin;
  const char16_t* FP;
  const char16_t* FEnd;
  std::optional<TSourceIndex::TCursor> FIndex;
};

// The span of the value at `steps` below the value at the scanner (blank skipped).
std::optional<TSourceSpan> SpanBelow(TStructureScanner& scanner, const int* step, const int* last,
                                     bool with_name) {
  std::size_t entry_start = scanner.Offset();
  std::size_t value_start = entry_start;
  for (; step != last; ++step) {
    if (scanner.AtEnd() || !IsOpener(scanner.Peek()) || *step < 0) return std::nullopt;
    const bool object = scanner.Peek() == u'{';
    const std::size_t container = scanner.Offset();
    scanner.Advance();
    scanner.SkipBlank();
    int first = 0;
    if (scanner.Index() != nullptr) {
      if (const auto* checkpoint = scanner.Index()->CheckpointForEntry(container, *step)) {
        scanner.Seek(checkpoint->Offset);
        first = checkpoint->Entry;
      }
    }
    for (int index = first;; ++index) {
      if (scanner.AtEnd() || IsCloser(scanner.Peek())) return std::nullopt;
      entry_start = scanner.Offset();
      if (object && !scanner.SkipName()) return std::nullopt;
      value_start = scanner.Offset();
      if (index == *step) break;
      if (!scanner.SkipValue()) return std::nullopt;
      scanner.SkipBlank();
      if (scanner.AtEnd() || scanner.Peek() != u',') return std::nullopt;
      scanner.Advance();
      scanner.SkipBlank();
    }
    if (!object) entry_start = value_start;
  }
  if (!scanner.SkipValue()) return std::nullopt;
  return TSourceSpan{with_name ? entry_start : value_start, scanner.Offset()};
}

// Enters the container at the scanner, at its first entry or at the index's last checkpoint
// before `offset`; gives the position of the entry it is at.
int EnterContainer(TStructureScanner& scanner, std::size_t offset) {
  const std::size_t container = scanner.Offset();
  scanner.Advance();
  if (scanner.Index() != nullptr) {
    if (const auto* checkpoint = scanner.Index()->CheckpointForOffset(container, offset)) {
      scanner.Seek(checkpoint->Offset);
      return checkpoint->Entry;
    }
  }
  return 0;
}

// The path of the innermost value holding `offset`, below the value at the scanner, which
// starts at or before `offset` and whose path is `path`. One pass over the entries before
// `offset`, with the open containers on a stack of their own.
std::optional<std::vector<int>> PathWithin(TStructureScanner& scanner, std::size_t offset,
                                           std::vector<int> path) {
  if (scanner.AtEnd()) return std::nullopt;
  if (!IsOpener(scanner.Peek())) {
    if (!scanner.SkipScalar()) return std::nullopt;
    return path;
  }
  std::vector<bool> objects{scanner.Peek() == u'{'};
  int index = EnterContainer(scanner, offset);
  bool after_entry = false;
  for (;;) {
    scanner.SkipBlank();
    if (scanner.AtEnd()) return std::nullopt;
    const char16_t unit = scanner.Peek();
    if (after_entry) {
      after_entry = false;
      if (unit == u',') {
        scanner.Advance();
        ++index;
        continue;
      }
      if (!IsCloser(unit)) return std::nullopt;
    }
    if (IsCloser(unit)) {
      // Nothing inside held the offset: up to right after its closer, the container does.
      if (offset <= scanner.Offset() + 1 || objects.size() == 1) return path;
      scanner.Advance();
      objects.pop_back();
      index = path.back();
      path.pop_back();
      after_entry = true;
      continue;
    }
    if (scanner.Offset() > offset) return path;  // between two entries
    if (objects.back() && !scanner.SkipName()) return std::nullopt;
    if (scanner.AtEnd()) return std::nullopt;
    if (IsOpener(scanner.Peek())) {
      // A container holds the places up to right after its closer.
      if (scanner.Index() != nullptr) {
        const std::size_t end = scanner.Index()->ContainerEnd(scanner.Offset());
        if (end != 0 && offset > end) {
          scanner.Seek(end);
          after_entry = true;
          continue;
        }
      }
      path.push_back(index);
      objects.push_back(scanner.Peek() == u'{');
      index = EnterContainer(scanner, offset);
      continue;
    }
    if (!scanner.SkipScalar()) return std::nullopt;
    if (offset <= scanner.Offset()) {
      path.push_back(index);
      return path;
    }
    after_entry = true;
  }
}

// Where text line `line` (from 1) starts.
std::optional<std::size_t> LineStart(std::u16string_view text, std::int32_t line) {
  const char16_t* p = text.data();
  const char16_t* end = p + text.size();
  for (std::int32_t number = 1; number < line; ++number) {
    p = simd::FindFirstOf(p, end, u'\n');
    if (p == end) return std::nullopt;
    ++p;
  }
  return static_cast<std::size_t>(p - text.data());
}

std::size_t LineEnd(std::u16string_view text, std::size_t from) {
  const char16_t* end = text.data() + text.size();
  return static_cast<std::size_t>(simd::FindFirstOf(text.data() + from, end, u'\n') - text.data());
}

// The row of the JSON Lines array that holds text line `line`, or -1.
int RowOfLine(const TJsonLines& lines, std::int32_t line) {
  int low = 0;
  int high = static_cast<int>(lines.Count());
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (lines.LineOf(middle) < line) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < static_cast<int>(lines.Count()) && lines.LineOf(low) == line ? low : -1;
}

}  // namespace

std::optional<TSourceSpan> FindValueSpan(std::u16string_view text, TSourceShape shape,
                                         const std::vector<int>& path, bool with_name) {
  const int* step = path.data();
  const int* last = path.data() + path.size();
  std::size_t from = 0;
  std::size_t to = text.size();
  if (shape.Lines != nullptr) {
    // The root is the array of lines; each line's value stands on its own in the text.
    if (path.empty()) return TSourceSpan{0, text.size()};
    const int row = *step++;
    if (row < 0 || static_cast<std::size_t>(row) >= shape.Lines->Count() ||
        shape.Lines->IsError(row)) {
      return std::nullopt;
    }
    const std::optional<std::size_t> start = shape.Index != nullptr
                                                 ? shape.Index->RowStart(row)
                                                 : LineStart(text, shape.Lines->LineOf(row));
    if (!start) return std::nullopt;
    from = *start;
    to = LineEnd(text, from);
  }
  TStructureScanner scanner(text, from, to, shape.Index);
  scanner.SkipBlank();
  if (shape.Lines == nullptr && (scanner.AtEnd() || !IsOpener(scanner.Peek()))) {
    return std::nullopt;
  }
  return SpanBelow(scanner, step, last, with_name);
}

std::optional<std::vector<int>> FindPathAt(std::u16string_view text, TSourceShape shape,
                                           std::size_t offset) {
  if (offset > text.size()) return std::nullopt;
  if (shape.Lines == nullptr) {
    TStructureScanner scanner(text, 0, text.size(), shape.Index);
    scanner.SkipBlank();
    if (scanner.AtEnd() || !IsOpener(scanner.Peek())) return std::nullopt;
    if (offset < scanner.Offset()) return std::vector<int>{};
    return PathWithin(scanner, offset, {});
  }
  // The line of the offset, and the entry that stands for it.
  std::size_t start = 0;
  int row = -1;
  if (shape.Index != nullptr) {
    row = shape.Index->RowAtOrBefore(offset);
    if (row < 0) return std::vector<int>{};
    start = shape.Index->RowStart(row);
    if (LineEnd(text, start) < offset) return std::vector<int>{};  // a later line, blank
  } else {
    std::int32_t line = 1;
    for (;;) {
      const std::size_t end = LineEnd(text, start);
      if (end >= offset || end == text.size()) break;
      start = end + 1;
      ++line;
    }
    row = RowOfLine(*shape.Lines, line);
  }
  if (row < 0) return std::vector<int>{};
  if (shape.Lines->IsError(row)) return std::vector<int>{row};
  TStructureScanner scanner(text, start, LineEnd(text, start), shape.Index);
  scanner.SkipBlank();
  if (offset < scanner.Offset()) return std::vector<int>{row};
  return PathWithin(scanner, offset, {row});
}

namespace {

// The one pass that builds a TSourceIndex: strings passed over, brackets and commas
// followed with the open containers on a stack.
class TIndexBuilder {
 public:
  TIndexBuilder(std::u16string_view text, TSourceIndexDensity density, std::stop_token stop,
                std::vector<TSourceIndex::TCheckpoint>& checkpoints,
                std::vector<std::pair<std::size_t, std::size_t>>& containers)
      : FBegin(text.data()),
        FDensity(density),
        FStop(std::move(stop)),
        FCheckpoints(checkpoints),
        FContainers(containers) {}

  // The value in [from, to), which the parser read; false when stopped or when the text
  // does not read so after all.
  bool Scan(std::size_t from, std::size_t to) {
    const char16_t* p = FBegin + from;
    const char16_t* const end = FBegin + to;
    while (p != end && *p <= u' ') ++p;
    if (p == end || !IsOpener(*p)) return true;  // a scalar, or nothing: no containers
    FOpen.clear();
    for (std::size_t steps = 0;; ++steps) {
      if (steps % 4096 == 0 && FStop.stop_requested()) return false;
      p = simd::FindFirstOf(p, end, u'"', u'{', u'}', u'[', u']', u',');
      if (p == end) return false;
      const std::size_t offset = static_cast<std::size_t>(p - FBegin);
      switch (*p++) {
        case u'"':
          for (;;) {
            p = simd::FindFirstOf(p, end, u'"', u'\\');
            if (p == end) return false;
            if (*p++ == u'"') break;
            if (p == end) return false;
            ++p;
          }
          break;
        case u'{':
        case u'[':
          FOpen.push_back({offset, 0, offset});
          break;
        case u',': {
          if (FOpen.empty()) return false;
          TOpen& open = FOpen.back();
          ++open.Entries;
          const char16_t* entry = p;
          while (entry != end && *entry <= u' ') ++entry;
          const std::size_t entry_offset = static_cast<std::size_t>(entry - FBegin);
          if (entry_offset - open.Mark >= FDensity.CheckpointGap) {
            FCheckpoints.push_back({open.Start, open.Entries, entry_offset});
            open.Mark = entry_offset;
          }
          break;
        }
        default: {  // a closer
          if (FOpen.empty()) return false;
          const std::size_t start = FOpen.back().Start;
          FOpen.pop_back();
          if (offset + 1 - start >= FDensity.SkipSpan) FContainers.emplace_back(start, offset + 1);
          if (FOpen.empty()) return true;
        }
      }
    }
  }

 private:
  struct TOpen {
    std::size_t Start;
    int Entries;
    std::size_t Mark;  // where the last checkpoint (or the container) starts
  };
  const char16_t* FBegin;
  TSourceIndexDensity FDensity;
  std::stop_token FStop;
  std::vector<TSourceIndex::TCheckpoint>& FCheckpoints;
  std::vector<std::pair<std::size_t, std::size_t>>& FContainers;
  std::vector<TOpen> FOpen;
};

}  // namespace

std::optional<TSourceIndex> TSourceIndex::Build(std::u16string_view text, const TJsonLines* lines,
                                                TSourceIndexDensity density, std::stop_token stop) {
  TSourceIndex index;
  std::vector<std::pair<std::size_t, std::size_t>> containers;
  TIndexBuilder builder(text, density, stop, index.FCheckpoints, containers);
  if (lines == nullptr) {
    if (!builder.Scan(0, text.size())) return std::nullopt;
  } else {
    // Each row's line, found by counting line breaks once.
    index.FRowStarts.reserve(lines->Count());
    std::int32_t line = 1;
    std::size_t start = 0;
    for (int row = 0; static_cast<std::size_t>(row) < lines->Count(); ++row) {
      for (; line < lines->LineOf(row); ++line) {
        start = LineEnd(text, start);
        if (start == text.size()) return std::nullopt;
        ++start;
      }
      index.FRowStarts.push_back(start);
      if (!lines->IsError(row) && !builder.Scan(start, LineEnd(text, start))) return std::nullopt;
    }
  }
  // Containers close inside out; the look-ups want them by where they open.
  std::sort(containers.begin(), containers.end());
  index.FContainers.reserve(containers.size());
  for (const auto& [start, end] : containers) index.FContainers.push_back({start, end});
  std::sort(index.FCheckpoints.begin(), index.FCheckpoints.end(),
            [](const TCheckpoint& a, const TCheckpoint& b) {
              return std::tie(a.Container, a.Entry) < std::tie(b.Container, b.Entry);
            });
  return index;
}

namespace {

// The first position from `hint` on in `items` (partitioned by `before`) at which `before` is
// false, by steps that double and then a binary search: the cost grows with the logarithm of
// the distance from `hint`. A hint with an item before it for which `before` is false is
// ignored.
template <class T, class Before>
std::size_t Gallop(const std::vector<T>& items, std::size_t hint, Before before) {
  const std::size_t n = items.size();
  std::size_t low = hint <= n && (hint == 0 || before(items[hint - 1])) ? hint : 0;
  std::size_t bound = 1;
  while (low + bound <= n && before(items[low + bound - 1])) {
    low += bound;
    bound *= 2;
  }
  const std::size_t high = std::min(n, low + bound);
  return static_cast<std::size_t>(
      std::partition_point(items.begin() + static_cast<std::ptrdiff_t>(low),
                           items.begin() + static_cast<std::ptrdiff_t>(high), before) -
      items.begin());
}

}  // namespace

std::size_t TSourceIndex::TCursor::ContainerEnd(std::size_t start) {
  const std::vector<TContainer>& containers = FIndex.FContainers;
  FContainer = Gallop(containers, FContainer,
                      [start](const TContainer& container) { return container.Start < start; });
  return FContainer < containers.size() && containers[FContainer].Start == start
             ? containers[FContainer].End
             : 0;
}

const TSourceIndex::TCheckpoint* TSourceIndex::TCursor::CheckpointForEntry(std::size_t container,
                                                                           int entry) {
  return LastCheckpoint(container, static_cast<std::size_t>(std::max(entry, 0)), true);
}

const TSourceIndex::TCheckpoint* TSourceIndex::TCursor::CheckpointForOffset(std::size_t container,
                                                                            std::size_t offset) {
  return LastCheckpoint(container, offset, false);
}

const TSourceIndex::TCheckpoint* TSourceIndex::TCursor::LastCheckpoint(std::size_t container,
                                                                       std::size_t entry_or_offset,
                                                                       bool by_entry) {
  const std::vector<TCheckpoint>& checkpoints = FIndex.FCheckpoints;
  FCheckpoint = Gallop(checkpoints, FCheckpoint, [container](const TCheckpoint& checkpoint) {
    return checkpoint.Container < container;
  });
  // Within one container the checkpoints come by position, and so by place.
  const auto first = checkpoints.begin() + static_cast<std::ptrdiff_t>(FCheckpoint);
  const auto after =
      std::partition_point(first, checkpoints.end(), [&](const TCheckpoint& checkpoint) {
        const std::size_t key =
            by_entry ? static_cast<std::size_t>(checkpoint.Entry) : checkpoint.Offset;
        return checkpoint.Container == container && key <= entry_or_offset;
      });
  return after == first ? nullptr : &*(after - 1);
}

int TSourceIndex::RowAtOrBefore(std::size_t offset) const {
  const auto after = std::upper_bound(FRowStarts.begin(), FRowStarts.end(), offset);
  return static_cast<int>(after - FRowStarts.begin()) - 1;
}

}  // namespace quillmere::app
