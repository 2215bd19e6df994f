#include "app/core/source_spans.h"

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
  TStructureScanner(std::u16string_view text, std::size_t from, std::size_t to)
      : FBegin(text.data()), FP(text.data() + from), FEnd(text.data() + to) {}

  std::size_t Offset() const { return static_cast<std::size_t>(FP - FBegin); }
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
};

// The span of the value at `steps` below the value at the scanner (blank skipped).
std::optional<TSourceSpan> SpanBelow(TStructureScanner& scanner, const int* step, const int* last,
                                     bool with_name) {
  std::size_t entry_start = scanner.Offset();
  std::size_t value_start = entry_start;
  for (; step != last; ++step) {
    if (scanner.AtEnd() || !IsOpener(scanner.Peek()) || *step < 0) return std::nullopt;
    const bool object = scanner.Peek() == u'{';
    scanner.Advance();
    scanner.SkipBlank();
    for (int index = 0;; ++index) {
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
  scanner.Advance();
  int index = 0;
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
      path.push_back(index);
      objects.push_back(scanner.Peek() == u'{');
      scanner.Advance();
      index = 0;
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
    const std::optional<std::size_t> start = LineStart(text, shape.Lines->LineOf(row));
    if (!start) return std::nullopt;
    from = *start;
    to = LineEnd(text, from);
  }
  TStructureScanner scanner(text, from, to);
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
    TStructureScanner scanner(text, 0, text.size());
    scanner.SkipBlank();
    if (scanner.AtEnd() || !IsOpener(scanner.Peek())) return std::nullopt;
    if (offset < scanner.Offset()) return std::vector<int>{};
    return PathWithin(scanner, offset, {});
  }
  // The line of the offset, and the entry that stands for it.
  std::int32_t line = 1;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = LineEnd(text, start);
    if (end >= offset || end == text.size()) break;
    start = end + 1;
    ++line;
  }
  const int row = RowOfLine(*shape.Lines, line);
  if (row < 0) return std::vector<int>{};
  if (shape.Lines->IsError(row)) return std::vector<int>{row};
  TStructureScanner scanner(text, start, LineEnd(text, start));
  scanner.SkipBlank();
  if (offset < scanner.Offset()) return std::vector<int>{row};
  return PathWithin(scanner, offset, {row});
}

}  // namespace quillmere::app
