// Scans and copies over runs of UTF-8 bytes or UTF-16 units, with SSE2 where the target has
// it and in plain C++ otherwise.
//
// Every routine has two versions side by side: `scalar::` (plain C++, eight-byte words
// where that helps) and `sse2::` (sixteen bytes a step, then the scalar version for the
// rest). Both give exactly the same results; the unqualified name in `quillmere::simd` is
// the one this build uses. QUILLMERE_SSE2 tells which (1: sse2); defining QUILLMERE_NO_SIMD
// (the CMake option of the same name) makes it 0 on any target, so that the scalar versions
// run everywhere. Code that needs intrinsics of its own tests QUILLMERE_SSE2 and gets
// <emmintrin.h> from here.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(QUILLMERE_NO_SIMD)
#define QUILLMERE_SSE2 1
#include <emmintrin.h>
#else
#define QUILLMERE_SSE2 0
#endif

namespace quillmere::simd {

// The padded forms write whole blocks of eight units: `count` rounded up to a multiple of
// eight. The room for them must be there (and for CopyPadded that many units readable);
// what lies past `count` is to be overwritten by the caller.
inline constexpr std::size_t PaddedLength(std::size_t count) noexcept {
  return (count + 7) & ~std::size_t{7};
}

namespace scalar {

namespace detail {
// Marks the zero lanes of `v` (lanes of `Lane`, eight bytes in all) in their top bit: the
// lowest mark is exact, those above it may be false.
template <class Lane>
constexpr std::uint64_t ZeroLanes(std::uint64_t v) noexcept {
  constexpr std::uint64_t kOnes =
      ~std::uint64_t{0} / ((std::uint64_t{1} << (8 * sizeof(Lane))) - 1);
  constexpr std::uint64_t kHighs = kOnes << (8 * sizeof(Lane) - 1);
  return (v - kOnes) & ~v & kHighs;
}

template <class Lane>
constexpr std::uint64_t Broadcast(Lane unit) noexcept {
  return ~std::uint64_t{0} / ((std::uint64_t{1} << (8 * sizeof(Lane))) - 1) * unit;
}
}  // namespace detail

// The first unit of [p, end) equal to one of `units`, or `end`. Words of eight bytes whose
// lanes hold none are passed over whole.
template <class Unit, class... Units>
inline const Unit* FindFirstOf(const Unit* p, const Unit* end, Units... units) noexcept {
  constexpr std::size_t kLanes = 8 / sizeof(Unit);
  while (static_cast<std::size_t>(end - p) >= kLanes) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t marks =
        (detail::ZeroLanes<Unit>(word ^ detail::Broadcast<Unit>(static_cast<Unit>(units))) | ...);
    if (marks != 0) {
      // The lowest mark is exact; on a big-endian host it is the last unit of the word.
      if constexpr (std::endian::native == std::endian::little) {
        return p + std::countr_zero(marks) / (8 * sizeof(Unit));
      }
      break;
    }
    p += kLanes;
  }
  while (p != end && ((*p != static_cast<Unit>(units)) && ...)) ++p;
  return p;
}

// The first unit of [p, end) other than `unit`, or `end`.
template <class Unit>
inline const Unit* SkipWhileEqual(const Unit* p, const Unit* end, Unit unit) noexcept {
  constexpr std::size_t kLanes = 8 / sizeof(Unit);
  const std::uint64_t all = detail::Broadcast<Unit>(unit);
  while (static_cast<std::size_t>(end - p) >= kLanes) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word != all) break;
    p += kLanes;
  }
  while (p != end && *p == unit) ++p;
  return p;
}

// The first unit of [p, end) below `bound` or equal to one of `units`, or `end`.
template <class... Units>
inline const char16_t* FindBelowOrAnyOf(const char16_t* p, const char16_t* end, char16_t bound,
                                        Units... units) noexcept {
  while (p != end && *p >= bound && ((*p != static_cast<char16_t>(units)) && ...)) ++p;
  return p;
}

// The first surrogate (D800 to DFFF) of [p, end), or `end`.
inline const char16_t* FindSurrogate(const char16_t* p, const char16_t* end) noexcept {
  while (p != end && (*p & 0xF800) != 0xD800) ++p;
  return p;
}

// Calls `found(i)` for every i below `n` where text[i] is `unit`, in order.
template <class Found>
inline void ForEachEqual(const char16_t* text, std::size_t n, char16_t unit, Found&& found) {
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == unit) found(i);
  }
}

// The length of the leading ASCII run of [p, end).
inline std::size_t AsciiPrefix(const unsigned char* p, const unsigned char* end) noexcept {
  const unsigned char* q = p;
  while (end - q >= 8) {
    std::uint64_t word;
    std::memcpy(&word, q, 8);
    if ((word & 0x8080808080808080ull) != 0) break;
    q += 8;
  }
  while (q < end && *q < 0x80) ++q;
  return static_cast<std::size_t>(q - p);
}

// Widens `n` bytes (ASCII) to as many UTF-16 units.
inline void WidenAscii(const unsigned char* in, std::size_t n, char16_t* out) noexcept {
  for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
}

// Fills PaddedLength(count) units at `out` with `unit`.
inline void FillPadded(char16_t* out, std::size_t count, char16_t unit) noexcept {
  const std::uint64_t four = detail::Broadcast<char16_t>(unit);
  for (std::size_t i = 0; i < PaddedLength(count); i += 4) std::memcpy(out + i, &four, 8);
}

// Copies PaddedLength(count) units from `in` to `out` (the two do not overlap).
inline void CopyPadded(char16_t* out, const char16_t* in, std::size_t count) noexcept {
  std::memcpy(out, in, PaddedLength(count) * sizeof(char16_t));
}

// The vector-granular skips below pass over whole vectors only: they return the first
// vector that holds a unit of interest, or a point less than a vector before `end`, and
// leave the exact search to the caller's own loop, which has to test each unit anyway.
// Without vectors there is nothing to pass over.

// Passes over vectors that hold no surrogate (D800 to DFFF).
inline const char16_t* SkipVectorsWithoutSurrogates(const char16_t* p, const char16_t*) noexcept {
  return p;
}

// Passes over vectors that hold no unit a JSON string may need escaped: one below 32, the
// backslash, `quote`, U+0085, U+2028 or U+2029.
inline const char16_t* SkipVectorsWithoutEscapes(const char16_t* p, const char16_t*,
                                                 char16_t) noexcept {
  return p;
}

// The first byte of [p, end) that a JSON string scan must look at, or `end`: a quote, a
// backslash, a control character (below 32) or a byte of a multi-byte UTF-8 sequence.
inline const unsigned char* FindStringSpecial(const unsigned char* p,
                                              const unsigned char* end) noexcept {
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // Lanes below 32 or at 128 and above have their top bit set after adding 96, or set
    // already; quotes and backslashes are zero lanes of the word xor their value.
    const std::uint64_t low_or_high =
        (((word & 0x7F7F7F7F7F7F7F7Full) + 0x6060606060606060ull) ^ 0x8080808080808080ull) | word;
    const std::uint64_t marks =
        (low_or_high & 0x8080808080808080ull) |
        detail::ZeroLanes<unsigned char>(word ^ detail::Broadcast<unsigned char>('"')) |
        detail::ZeroLanes<unsigned char>(word ^ detail::Broadcast<unsigned char>('\\'));
    if (marks != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return p + std::countr_zero(marks) / 8;
      }
      break;
    }
    p += 8;
  }
  while (p != end && *p >= 32 && *p < 128 && *p != '"' && *p != '\\') ++p;
  return p;
}

// The first byte of [p, end) that is no JSON white space (space, TAB, LF, CR), or `end`.
inline const unsigned char* SkipJsonSpace(const unsigned char* p,
                                          const unsigned char* end) noexcept {
  while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
  return p;
}

// The first q of [p, end - distance) with q[0] == `first` and q[distance] == `last`, or
// `end` when there is none (`distance` below end - p, or any when there is no such q).
inline const unsigned char* FindBytePair(const unsigned char* p, const unsigned char* end,
                                         unsigned char first, unsigned char last,
                                         std::size_t distance) noexcept {
  if (static_cast<std::size_t>(end - p) <= distance) return end;
  const unsigned char* const stop = end - distance;
  while (p != stop) {
    p = FindFirstOf(p, stop, first);
    if (p == stop) break;
    if (p[distance] == last) return p;
    ++p;
  }
  return end;
}

}  // namespace scalar

#if QUILLMERE_SSE2
namespace sse2 {

// Every lane `unit`.
inline __m128i Splat(unsigned char unit) noexcept {
  return _mm_set1_epi8(static_cast<char>(unit));
}
inline __m128i Splat(char16_t unit) noexcept {
  return _mm_set1_epi16(static_cast<short>(unit));
}

inline __m128i Equal(__m128i w, __m128i v, unsigned char) noexcept {
  return _mm_cmpeq_epi8(w, v);
}
inline __m128i Equal(__m128i w, __m128i v, char16_t) noexcept {
  return _mm_cmpeq_epi16(w, v);
}

// The lanes (of `Unit`) of `w` equal to one of `units`, all ones, the others zero.
template <class Unit, class... Units>
inline __m128i EqualAny([[maybe_unused]] __m128i w, Units... units) noexcept {
  // (Or-ing the zero vector costs nothing: it leaves a bound test alone when no unit is given.)
  return (_mm_setzero_si128() | ... | Equal(w, Splat(static_cast<Unit>(units)), Unit{}));
}

// The byte mask of a 16-byte compare result, as an unsigned (two bits per UTF-16 unit).
inline unsigned Mask(__m128i hits) noexcept {
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

inline __m128i Load(const void* p) noexcept {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

// The first unit of [p, end), at least one vector long, whose lanes `hits` marks in its
// byte mask, or `end`. The units short of a whole vector at the end are tested by the
// vector that ends at `end`, less the lanes already tested.
template <class Unit, class Hits>
inline const Unit* FindInVectors(const Unit* p, const Unit* end, Hits hits) noexcept {
  constexpr std::size_t kLanes = 16 / sizeof(Unit);
  while (static_cast<std::size_t>(end - p) >= kLanes) {
    const unsigned mask = hits(Load(p));
    if (mask != 0) return p + std::countr_zero(mask) / sizeof(Unit);
    p += kLanes;
  }
  if (p == end) return end;
  const Unit* const last = end - kLanes;
  const unsigned mask = hits(Load(last)) & (0xFFFFu << ((p - last) * sizeof(Unit)));
  return mask != 0 ? last + std::countr_zero(mask) / sizeof(Unit) : end;
}

template <class Unit, class... Units>
inline const Unit* FindFirstOf(const Unit* p, const Unit* end, Units... units) noexcept {
  if (static_cast<std::size_t>(end - p) < 16 / sizeof(Unit)) {
    return scalar::FindFirstOf(p, end, units...);
  }
  return FindInVectors(p, end, [=](__m128i w) { return Mask(EqualAny<Unit>(w, units...)); });
}

template <class Unit>
inline const Unit* SkipWhileEqual(const Unit* p, const Unit* end, Unit unit) noexcept {
  if (static_cast<std::size_t>(end - p) < 16 / sizeof(Unit)) {
    return scalar::SkipWhileEqual(p, end, unit);
  }
  const __m128i all = Splat(unit);
  return FindInVectors(p, end, [=](__m128i w) { return Mask(Equal(w, all, Unit{})) ^ 0xFFFFu; });
}

template <class... Units>
inline const char16_t* FindBelowOrAnyOf(const char16_t* p, const char16_t* end, char16_t bound,
                                        Units... units) noexcept {
  if (end - p < 8) return scalar::FindBelowOrAnyOf(p, end, bound, units...);
  // A lane below `bound` saturates to zero when `bound` - 1 is taken from it.
  const __m128i below = Splat(static_cast<char16_t>(bound - 1));
  return FindInVectors(p, end, [=](__m128i w) {
    return Mask(_mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(w, below), _mm_setzero_si128()),
                             EqualAny<char16_t>(w, units...)));
  });
}

inline const char16_t* FindSurrogate(const char16_t* p, const char16_t* end) noexcept {
  if (end - p < 8) return scalar::FindSurrogate(p, end);
  const __m128i high_five_bits = Splat(char16_t{0xF800});
  const __m128i surrogates = Splat(char16_t{0xD800});
  return FindInVectors(p, end, [=](__m128i w) {
    return Mask(_mm_cmpeq_epi16(_mm_and_si128(w, high_five_bits), surrogates));
  });
}

template <class Found>
inline void ForEachEqual(const char16_t* text, std::size_t n, char16_t unit, Found&& found) {
  // Sixteen units a step, their compare results packed to one bit per unit.
  const __m128i all = Splat(unit);
  std::size_t i = 0;
  for (; n - i >= 16; i += 16) {
    const __m128i low = _mm_cmpeq_epi16(Load(text + i), all);
    const __m128i high = _mm_cmpeq_epi16(Load(text + i + 8), all);
    for (unsigned mask = Mask(_mm_packs_epi16(low, high)); mask != 0; mask &= mask - 1) {
      found(i + static_cast<std::size_t>(std::countr_zero(mask)));
    }
  }
  scalar::ForEachEqual(text + i, n - i, unit, [&](std::size_t at) { found(i + at); });
}

inline std::size_t AsciiPrefix(const unsigned char* p, const unsigned char* end) noexcept {
  const unsigned char* q = p;
  while (end - q >= 16) {
    const unsigned high = Mask(Load(q));
    if (high != 0) return static_cast<std::size_t>(q - p) + std::countr_zero(high);
    q += 16;
  }
  return static_cast<std::size_t>(q - p) + scalar::AsciiPrefix(q, end);
}

inline void WidenAscii(const unsigned char* in, std::size_t n, char16_t* out) noexcept {
  std::size_t i = 0;
  const __m128i zero = _mm_setzero_si128();
  for (; n - i >= 16; i += 16) {
    const __m128i bytes = Load(in + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
  }
  scalar::WidenAscii(in + i, n - i, out + i);
}

inline void FillPadded(char16_t* out, std::size_t count, char16_t unit) noexcept {
  const __m128i fill = Splat(unit);
  for (std::size_t i = 0; i < count; i += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), fill);
  }
}

inline void CopyPadded(char16_t* out, const char16_t* in, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; i += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Load(in + i));
  }
}

inline const char16_t* SkipVectorsWithoutSurrogates(const char16_t* p,
                                                    const char16_t* end) noexcept {
  const __m128i high_five_bits = Splat(char16_t{0xF800});
  const __m128i surrogates = Splat(char16_t{0xD800});
  while (end - p >= 8) {
    if (Mask(_mm_cmpeq_epi16(_mm_and_si128(Load(p), high_five_bits), surrogates)) != 0) break;
    p += 8;
  }
  return p;
}

inline const char16_t* SkipVectorsWithoutEscapes(const char16_t* p, const char16_t* end,
                                                 char16_t quote) noexcept {
  const __m128i quotes = Splat(quote);
  const __m128i backslashes = Splat(u'\\');
  const __m128i controls = Splat(char16_t{31});
  const __m128i next_line = Splat(char16_t{0x0085});
  const __m128i separators = Splat(char16_t{0x2028});  // and 0x2029, the low bit cleared
  const __m128i not_low_bit = Splat(char16_t{0xFFFE});
  while (end - p >= 8) {
    const __m128i w = Load(p);
    const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(w, controls), _mm_setzero_si128());
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(control, _mm_cmpeq_epi16(w, quotes)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(w, backslashes), _mm_cmpeq_epi16(w, next_line)),
                     _mm_cmpeq_epi16(_mm_and_si128(w, not_low_bit), separators)));
    const unsigned mask = Mask(hits);
    if (mask != 0) return p + std::countr_zero(mask) / 2;
    p += 8;
  }
  return p;
}

inline const unsigned char* FindStringSpecial(const unsigned char* p,
                                              const unsigned char* end) noexcept {
  if (end - p < 16) return scalar::FindStringSpecial(p, end);
  // Signed bytes below 32 are the controls and every byte from 128.
  const __m128i space = Splat(static_cast<unsigned char>(32));
  const __m128i quotes = Splat(static_cast<unsigned char>('"'));
  const __m128i backslashes = Splat(static_cast<unsigned char>('\\'));
  return FindInVectors(p, end, [=](__m128i w) {
    return Mask(
        _mm_or_si128(_mm_cmplt_epi8(w, space),
                     _mm_or_si128(_mm_cmpeq_epi8(w, quotes), _mm_cmpeq_epi8(w, backslashes))));
  });
}

inline const unsigned char* SkipJsonSpace(const unsigned char* p,
                                          const unsigned char* end) noexcept {
  // Most runs are one space or none: the vector step only pays after a line break.
  if (end - p < 16) return scalar::SkipJsonSpace(p, end);
  return FindInVectors(p, end, [](__m128i w) {
    const __m128i blank =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, Splat(static_cast<unsigned char>(' '))),
                                  _mm_cmpeq_epi8(w, Splat(static_cast<unsigned char>('\n')))),
                     _mm_or_si128(_mm_cmpeq_epi8(w, Splat(static_cast<unsigned char>('\r'))),
                                  _mm_cmpeq_epi8(w, Splat(static_cast<unsigned char>('\t')))));
    return Mask(blank) ^ 0xFFFFu;
  });
}

inline const unsigned char* FindBytePair(const unsigned char* p, const unsigned char* end,
                                         unsigned char first, unsigned char last,
                                         std::size_t distance) noexcept {
  if (static_cast<std::size_t>(end - p) <= distance) return end;
  const unsigned char* const stop = end - distance;
  const __m128i firsts = Splat(first);
  const __m128i lasts = Splat(last);
  // Sixteen places a step: the byte at each and the one `distance` after it.
  while (stop - p >= 16) {
    const unsigned mask = Mask(
        _mm_and_si128(_mm_cmpeq_epi8(Load(p), firsts), _mm_cmpeq_epi8(Load(p + distance), lasts)));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
  const unsigned char* const found = scalar::FindBytePair(p, end, first, last, distance);
  return found;
}

}  // namespace sse2

using sse2::AsciiPrefix;
using sse2::CopyPadded;
using sse2::FillPadded;
using sse2::FindBelowOrAnyOf;
using sse2::FindBytePair;
using sse2::FindFirstOf;
using sse2::FindStringSpecial;
using sse2::FindSurrogate;
using sse2::ForEachEqual;
using sse2::SkipJsonSpace;
using sse2::SkipVectorsWithoutEscapes;
using sse2::SkipVectorsWithoutSurrogates;
using sse2::SkipWhileEqual;
using sse2::WidenAscii;
#else
using scalar::AsciiPrefix;
using scalar::CopyPadded;
using scalar::FillPadded;
using scalar::FindBelowOrAnyOf;
using scalar::FindBytePair;
using scalar::FindFirstOf;
using scalar::FindStringSpecial;
using scalar::FindSurrogate;
using scalar::ForEachEqual;
using scalar::SkipJsonSpace;
using scalar::SkipVectorsWithoutEscapes;
using scalar::SkipVectorsWithoutSurrogates;
using scalar::SkipWhileEqual;
using scalar::WidenAscii;
#endif

}  // namespace quillmere::simd
