#include "format/text_formatter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/out_of_memory.h"

namespace quillmere::format {

namespace {

// ---------------------------------------------------------------------------------------
// Character classes
//
// The scan outside strings looks each character up in a table instead of a chain of
// comparisons, and copies runs of plain characters (digits, letters, ...) in one go.
// Characters from 128 on are always plain.
// ---------------------------------------------------------------------------------------

enum CharClass : unsigned char {
  kPlain,      // copied unchanged
  kBreak,      // line feed or tab: removed everywhere
  kSpace,      // dropped outside strings
  kOpen,       // "{" or "[" (FormatJson only)
  kClose,      // "}" or "]" (FormatJson only)
  kQuote,      // toggles the string state
  kComma,      // "," (FormatJson only)
  kColon,      // written as ": "
  kBackslash,  // escapes the next character
};

using ClassTable = std::array<CharClass, 128>;

constexpr ClassTable MakeClassTable(bool format) {
  ClassTable table{};
  table[u'\n'] = kBreak;
  table[u'\t'] = kBreak;
  table[u' '] = kSpace;
  table[u'"'] = kQuote;
  table[u':'] = kColon;
  table[u'\\'] = kBackslash;
  if (format) {
    table[u'{'] = kOpen;
    table[u'['] = kOpen;
    table[u'}'] = kClose;
    table[u']'] = kClose;
    table[u','] = kComma;
  }
  return table;
}

constexpr ClassTable kFormatClasses = MakeClassTable(true);
constexpr ClassTable kMinifyClasses = MakeClassTable(false);

inline CharClass ClassOf(const ClassTable& table, char16_t c) {
  return c < 128 ? table[c] : kPlain;
}

const char16_t* SkipPlain(const ClassTable& table, const char16_t* p, const char16_t* end) {
  while (p != end && ClassOf(table, *p) == kPlain) ++p;
  return p;
}

// Inside a string only the quote, the backslash and the two removed characters stop a
// run. Strings are the long runs of typical documents, so they are searched four UTF-16
// units at a time: a lane of x ^ pattern is zero where x holds the character, and
// (v - 1) & ~v & 0x8000 marks zero lanes; the lowest mark is always exact.
constexpr std::uint64_t kLaneOnes = 0x0001000100010001ULL;
constexpr std::uint64_t kLaneHighs = 0x8000800080008000ULL;

inline std::uint64_t ZeroLanes(std::uint64_t v) {
  return (v - kLaneOnes) & ~v & kLaneHighs;
}

inline bool EndsStringRun(char16_t c) {
  return c == u'"' || c == u'\\' || c == u'\n' || c == u'\t';
}

const char16_t* SkipStringRun(const char16_t* p, const char16_t* end) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 4) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      const std::uint64_t marks =
          ZeroLanes(w ^ (kLaneOnes * u'"')) | ZeroLanes(w ^ (kLaneOnes * u'\\')) |
          ZeroLanes(w ^ (kLaneOnes * u'\n')) | ZeroLanes(w ^ (kLaneOnes * u'\t'));
      if (marks != 0) return p + std::countr_zero(marks) / 16;
      p += 4;
    }
  }
  while (p != end && !EndsStringRun(*p)) ++p;
  return p;
}

// ---------------------------------------------------------------------------------------
// Output
//
// A growable buffer written through raw pointers: the scan appends one or two
// characters per structural token, and a capacity check per append is all it pays.
// Growth past the output limit raises EOutOfMemory.
// ---------------------------------------------------------------------------------------

class Output {
 public:
  Output(std::size_t expected, std::size_t limit) : limit_(limit) {
    buffer_.resize(std::min(expected, limit));
  }

  void Put(char16_t c) {
    Reserve(1);
    buffer_[length_++] = c;
  }
  void Put(char16_t c1, char16_t c2) {
    Reserve(2);
    buffer_[length_++] = c1;
    buffer_[length_++] = c2;
  }
  void Append(const char16_t* text, std::size_t count) {
    Reserve(count);
    std::memcpy(buffer_.data() + length_, text, count * sizeof(char16_t));
    length_ += count;
  }
  // Appends `text` less its line feeds and tabs.
  void AppendWithoutBreaks(const char16_t* p, const char16_t* end) {
    while (p != end) {
      const char16_t* run = p;
      while (p != end && *p != u'\n' && *p != u'\t') ++p;
      Append(run, static_cast<std::size_t>(p - run));
      if (p != end) ++p;
    }
  }

  std::u16string Take() && {
    buffer_.resize(length_);
    return std::move(buffer_);
  }

 private:
  void Reserve(std::size_t count) {
    if (buffer_.size() - length_ < count) {
      if (count > limit_ - length_) throw EOutOfMemory();
      buffer_.resize(std::min(std::max(buffer_.size() * 2, length_ + count), limit_));
    }
  }

  std::u16string buffer_;
  std::size_t length_ = 0;
  std::size_t limit_;
};

// Writes `depth` copies of the indentation unit from a cached run of copies, so deep
// indentation costs one copy instead of one append per level.
class Indenter {
 public:
  explicit Indenter(std::u16string_view unit) : unit_(unit) {}

  void Write(std::int64_t depth, Output& out) {
    if (depth <= 0 || unit_.empty()) return;
    const std::size_t length = static_cast<std::size_t>(depth) * unit_.size();
    while (run_.size() < length) run_.append(run_.empty() ? std::u16string(unit_) : run_);
    out.Append(run_.data(), length);
  }

 private:
  std::u16string_view unit_;
  std::u16string run_;
};

// The scan shared by FormatJson (kFormat true) and MinifyJson.
template <bool kFormat>
std::u16string Layout(std::u16string_view indent, std::u16string_view text) {
  const char16_t* const begin = text.data();
  const char16_t* const end = begin + text.size();
  Output out(text.size() + text.size() / 2 + 16, TextOutputLimit(text.size()));

  const std::size_t first_brace = text.find(u'{');
  if (first_brace == std::u16string_view::npos) {
    out.AppendWithoutBreaks(begin, end);
    return std::move(out).Take();
  }
  out.AppendWithoutBreaks(begin, begin + first_brace);

  const ClassTable& classes = kFormat ? kFormatClasses : kMinifyClasses;
  Indenter indenter(indent);
  bool in_string = false;
  bool escape = false;
  bool after_colon = false;
  std::int64_t depth = 0;  // may go below zero on surplus closers

  const char16_t* p = begin + first_brace;
  while (p != end) {
    const char16_t c = *p;
    if (c == u'\n' || c == u'\t') {
      ++p;
      continue;
    }
    if (c == u' ' && !in_string && !escape) {
      ++p;
      if constexpr (std::endian::native == std::endian::little) {
        // Indentation comes in runs of spaces: drop four at a time.
        std::uint64_t w;
        while (end - p >= 4 && (std::memcpy(&w, p, sizeof w), w == kLaneOnes * u' ')) p += 4;
      }
      continue;
    }
    if (escape) {
      // The escaped character is copied as it is, except that a space is dropped.
      escape = false;
      if (c != u' ') out.Put(c);
      ++p;
      continue;
    }
    if (in_string && c != u'"' && c != u'\\') {
      const char16_t* run_end = SkipStringRun(p, end);
      out.Append(p, static_cast<std::size_t>(run_end - p));
      p = run_end;
      continue;
    }
    switch (ClassOf(classes, c)) {
      case kPlain: {
        const char16_t* run_end = SkipPlain(classes, p, end);
        out.Append(p, static_cast<std::size_t>(run_end - p));
        p = run_end;
        continue;
      }
      case kBreak:
      case kSpace:
        break;
      case kOpen:
        if (!after_colon) indenter.Write(depth, out);
        out.Put(c, u'\n');
        ++depth;
        after_colon = false;
        break;
      case kClose:
        out.Put(u'\n');
        indenter.Write(depth - 1, out);
        out.Put(c);
        --depth;
        break;
      case kQuote:
        in_string = !in_string;
        if constexpr (kFormat) {
          if (in_string && !after_colon) indenter.Write(depth, out);
          after_colon = false;
        }
        out.Put(c);
        break;
      case kComma:
        out.Put(c, u'\n');
        after_colon = false;
        break;
      case kColon:
        out.Put(c, u' ');
        if constexpr (kFormat) after_colon = true;
        break;
      case kBackslash:
        escape = true;
        out.Put(c);
        break;
    }
    ++p;
  }
  return std::move(out).Take();
}

}  // namespace

std::u16string RepeatString(std::u16string_view text, std::int32_t count) {
  std::u16string result;
  if (count <= 0 || text.empty()) return result;
  result.reserve(text.size() * static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) result.append(text);
  return result;
}

std::u16string FormatJson(std::u16string_view indent, std::u16string_view text) {
  return Layout<true>(indent, text);
}

std::u16string MinifyJson(std::u16string_view text) {
  return Layout<false>({}, text);
}

}  // namespace quillmere::format
