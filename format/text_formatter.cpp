#include "format/text_formatter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/out_of_memory.h"
#include "platform/simd_scan.h"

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

// Inside a string only the quote, the backslash and the two removed characters stop a
// run.
inline bool EndsStringRun(char16_t c) {
  return c == u'"' || c == u'\\' || c == u'\n' || c == u'\t';
}

// ---------------------------------------------------------------------------------------
// Block scans
//
// With SSE2 the runs of characters that are copied unchanged - plain characters outside
// strings, the content of strings - are found eight UTF-16 units at a time, and each block
// is stored to the output while it is tested: the output pointer then moves on by the
// units that belong to the run, and the rest of the stored block is overwritten by what
// follows. Without SSE2 the runs are found one character at a time.
// ---------------------------------------------------------------------------------------

#if QUILLMERE_SSE2
inline __m128i Lanes(char16_t c) {
  return simd::sse2::Splat(c);
}

// Lanes that end a run outside strings: the removed characters, the quote, the colon, the
// backslash, and for FormatJson the brackets and the comma.
template <bool kFormat>
inline unsigned PlainStops(__m128i w) {
  // Most plain runs are numbers: a block of "-", ".", "/" and digits only (one range
  // test) holds no stop.
  const __m128i beyond_number = _mm_subs_epu16(_mm_sub_epi16(w, Lanes(u'-')), Lanes(u'9' - u'-'));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond_number, _mm_setzero_si128())) == 0xFFFF) return 0;
  __m128i hits =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(w, Lanes(u'\n')), _mm_cmpeq_epi16(w, Lanes(u'\t'))),
                   _mm_or_si128(_mm_cmpeq_epi16(w, Lanes(u' ')), _mm_cmpeq_epi16(w, Lanes(u'"'))));
  hits = _mm_or_si128(
      hits, _mm_or_si128(_mm_cmpeq_epi16(w, Lanes(u':')), _mm_cmpeq_epi16(w, Lanes(u'\\'))));
  if constexpr (kFormat) {
    // "[", "\" and "]" are adjacent: one range test covers the brackets.
    const __m128i square = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(w, Lanes(u'[')), Lanes(2)),
                                           _mm_setzero_si128());
    const __m128i curly =
        _mm_or_si128(_mm_cmpeq_epi16(w, Lanes(u'{')), _mm_cmpeq_epi16(w, Lanes(u'}')));
    hits = _mm_or_si128(hits,
                        _mm_or_si128(_mm_or_si128(square, curly), _mm_cmpeq_epi16(w, Lanes(u','))));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// Lanes that end a run inside a string.
inline unsigned StringStops(__m128i w) {
  return simd::sse2::Mask(simd::sse2::EqualAny<char16_t>(w, u'"', u'\\', u'\n', u'\t'));
}

// Copies the run from p to `out` while whole blocks of eight lie before `end` and `room`
// allows; returns the units copied (a stop found, or fewer than eight left: the caller
// goes on one at a time).
template <typename Stops>
inline std::size_t CopyRunBlocks(const char16_t* p, const char16_t* end, char16_t* out,
                                 std::size_t room, Stops stops) {
  std::size_t done = 0;
  while (end - (p + done) >= 8 && room - done >= 8) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + done));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), w);
    const unsigned mask = stops(w);
    if (mask != 0) return done + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
    done += 8;
  }
  return done;
}

#endif

// ---------------------------------------------------------------------------------------
// Output
//
// The scan writes straight into the result through raw pointers, with one bounds check per
// append. The result's capacity is reserved up front (reserving does not fill it); its
// size grows a block at a time ahead of the writes, so the filling of each block happens
// while the block is in the cache and no text is copied twice. Output past the limit
// raises EOutOfMemory.
// ---------------------------------------------------------------------------------------

class TOutput {
 public:
  TOutput(std::size_t expected, std::size_t limit) : FLimit(limit) {
    FResult.reserve(std::min(expected, limit));
  }

  void Put(char16_t c) {
    Reserve(1);
    FData[FLength++] = c;
  }
  void Put(char16_t c1, char16_t c2) {
    Reserve(2);
    FData[FLength++] = c1;
    FData[FLength++] = c2;
  }
  void Append(const char16_t* text, std::size_t count) {
    // Nothing to copy: before the first write the result has no storage to copy into.
    if (count == 0) return;
    Reserve(count);
    std::memcpy(FData + FLength, text, count * sizeof(char16_t));
    FLength += count;
  }
  // Append for short text that is followed by at least seven more readable characters:
  // copied in blocks of eight where the result has the room.
  void AppendPadded(const char16_t* text, std::size_t count) {
    if (count <= 64 && FSize - FLength >= count + 8) {
      simd::CopyPadded(FData + FLength, text, count);
      FLength += count;
      return;
    }
    Append(text, count);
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

  // The free part of the result (grown first when less than `wanted` is free, as far as
  // the limit allows): a caller writes there and then commits what it keeps.
  char16_t* Free(std::size_t wanted, std::size_t& room) {
    if (FSize - FLength < wanted) Grow(wanted, false);
    room = FSize - FLength;
    return FData + FLength;
  }
  void Commit(std::size_t count) noexcept { FLength += count; }

  std::u16string Take() && {
    FResult.resize(FLength);
    return std::move(FResult);
  }

 private:
  static constexpr std::size_t kBlock = 16384;

  void Reserve(std::size_t count) {
    if (FSize - FLength < count) Grow(count, true);
  }
  // Makes room for `count` more characters, and a block more where the limit allows; when
  // the limit leaves less than `count`, raises EOutOfMemory if `required`.
  [[gnu::noinline]] void Grow(std::size_t count, bool required) {
    if (count > FLimit - FLength) {
      if (required) throw EOutOfMemory();
      count = FLimit - FLength;
    }
    const std::size_t size = FLength + std::max(count, std::min(kBlock, FLimit - FLength));
    FResult.resize(size);
    FData = FResult.data();
    FSize = size;
  }

  std::u16string FResult;
  char16_t* FData = nullptr;
  std::size_t FSize = 0;    // characters the result holds, written or not
  std::size_t FLength = 0;  // characters written
  std::size_t FLimit;
};

// Copies the run from p on up to the first character that `is_stop` accepts (or the end
// of the text) to `out`: with SSE2 in blocks that `stops` tests, the rest one at a time.
// Returns the end of the run.
template <typename Stops, typename IsStop>
const char16_t* CopyRun(const char16_t* p, const char16_t* end, TOutput& out,
                        [[maybe_unused]] Stops stops, IsStop is_stop) {
#if QUILLMERE_SSE2
  while (end - p >= 8) {
    std::size_t room = 0;
    char16_t* const free = out.Free(8, room);
    if (room < 8) break;  // at the output limit
    const std::size_t count = CopyRunBlocks(p, end, free, room, stops);
    out.Commit(count);
    p += count;
    if (p != end && is_stop(*p)) return p;
  }
#endif
  const char16_t* const run = p;
  while (p != end && !is_stop(*p)) ++p;
  out.Append(run, static_cast<std::size_t>(p - run));
  return p;
}

// Writes `depth` copies of the indentation unit from a cached run of copies, so deep
// indentation costs one copy instead of one append per level.
class TIndenter {
 public:
  explicit TIndenter(std::u16string_view unit) : FUnit(unit) {}

  void Write(std::int64_t depth, TOutput& out) {
    if (depth <= 0 || FUnit.empty()) return;
    const std::size_t length = static_cast<std::size_t>(depth) * FUnit.size();
    // Eight more than needed, so that the copy may move whole blocks of eight.
    if (FRun.size() < length + 8) Grow(length + 8);
    out.AppendPadded(FRun.data(), length);
  }

 private:
  // Out of line, so that Write is inlined into the scan.
  [[gnu::noinline]] void Grow(std::size_t length) {
    while (FRun.size() < length) FRun.append(FRun.empty() ? std::u16string(FUnit) : FRun);
  }

  std::u16string_view FUnit;
  std::u16string FRun;
};

// The scan shared by FormatJson (kFormat true) and MinifyJson.
template <bool kFormat>
std::u16string Layout(std::u16string_view indent, std::u16string_view text) {
  const char16_t* const begin = text.data();
  const char16_t* const end = begin + text.size();
  // FormatJson's output is typically one to two and a half times the text (documents of
  // small arrays); reserved memory that stays unused is never touched.
  TOutput out(kFormat ? 3 * text.size() + 16 : text.size() + text.size() / 2 + 16,
              TextOutputLimit(text.size()));

  const std::size_t first_brace = text.find(u'{');
  if (first_brace == std::u16string_view::npos) {
    out.AppendWithoutBreaks(begin, end);
    return std::move(out).Take();
  }
  out.AppendWithoutBreaks(begin, begin + first_brace);

  static constexpr const ClassTable& kClasses = kFormat ? kFormatClasses : kMinifyClasses;
  // Lambdas rather than function pointers, so that the run copies inline them.
  const auto is_plain_stop = [](char16_t c) { return ClassOf(kClasses, c) != kPlain; };
  const auto is_string_stop = [](char16_t c) { return EndsStringRun(c); };
  TIndenter indenter(indent);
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
      p = simd::SkipWhileEqual(p + 1, end, u' ');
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
#if QUILLMERE_SSE2
      p = CopyRun(
          p, end, out, [](__m128i w) { return StringStops(w); }, is_string_stop);
#else
      p = CopyRun(p, end, out, nullptr, is_string_stop);
#endif
      continue;
    }
    switch (ClassOf(kClasses, c)) {
      case kPlain:
        for (;;) {
#if QUILLMERE_SSE2
          p = CopyRun(
              p, end, out, [](__m128i w) { return PlainStops<kFormat>(w); }, is_plain_stop);
#else
          p = CopyRun(p, end, out, nullptr, is_plain_stop);
#endif
          // Arrays of numbers: a comma and the next plain run are taken here directly.
          if constexpr (kFormat) {
            if (end - p >= 2 && p[0] == u',' && ClassOf(kClasses, p[1]) == kPlain) {
              out.Put(u',', u'\n');
              after_colon = false;
              ++p;
              continue;
            }
          }
          break;
        }
        continue;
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
