/*
 * Maps single code points through sorted run tables with a binary search, and walks UTF-16 text
 * one code point at a time for the two text operations. MapByRuns finds the last run that starts
 * at or before the code point. It applies that run's delta only when the code point lies inside
 * the run and on its stride. LowerFirstCharacter and SameTextIgnoreCase decode with NextCodePoint
 * and map each code point; LowerFirstCharacter also re-encodes it with AppendCodePoint.
 */
#include "platform/unicode_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quillmere::unicode {

namespace {

// Every `stride`-th code point from `first` through `last` maps to itself plus `delta`.
struct TCaseRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  // Must be nonzero, since MapByRuns divides by it. With first 0x100, last 0x12F, stride 2 and
  // delta 1, 0x102 maps to 0x103, while 0x103 is off the stride and stays.
  std::uint8_t stride;
};

#include "platform/unicode_case_data.inc"

template <std::size_t N>
char32_t MapByRuns(const TCaseRun (&runs)[N], char32_t code_point) noexcept {
  // The last run that starts at or before the code point (runs do not overlap).
  const TCaseRun* run =
      std::upper_bound(std::begin(runs), std::end(runs), code_point,
                       [](char32_t cp, const TCaseRun& candidate) { return cp < candidate.first; });
  // The code point lies below the first run's start, so no run can cover it.
  if (run == std::begin(runs)) return code_point;
  --run;
  if (code_point > run->last || (code_point - run->first) % run->stride != 0) return code_point;
  // The delta may be negative, so the sum is taken in signed arithmetic.
  return static_cast<char32_t>(static_cast<std::int32_t>(code_point) + run->delta);
}

bool IsHighSurrogate(char16_t unit) noexcept {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) noexcept {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Decodes the code point at `pos` and moves past it; a lone surrogate is its own value.
char32_t NextCodePoint(std::u16string_view text, std::size_t& pos) noexcept {
  const char16_t unit = text[pos++];
  if (IsHighSurrogate(unit) && pos < text.size() && IsLowSurrogate(text[pos])) {
    const char16_t low = text[pos++];
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
  }
  return unit;
}

void AppendCodePoint(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out += static_cast<char16_t>(code_point);
  } else {
    code_point -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code_point >> 10));
    out += static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  }
}

}  // namespace

char32_t ToLowerSimple(char32_t code_point) noexcept {
  return MapByRuns(kLowerCaseRuns, code_point);
}

char32_t FoldCaseSimple(char32_t code_point) noexcept {
  return MapByRuns(kCaseFoldRuns, code_point);
}

std::u16string LowerFirstCharacter(std::u16string_view text) {
  if (text.empty()) return std::u16string();
  std::size_t pos = 0;
  const char32_t first = NextCodePoint(text, pos);
  std::u16string out;
  // Lower-casing may change the first character's unit count, so this is only a capacity hint.
  out.reserve(text.size());
  AppendCodePoint(out, ToLowerSimple(first));
  out.append(text.substr(pos));
  return out;
}

bool SameTextIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    // Each side advances by its own code point's unit count, so the texts stay aligned by code
    // point.
    if (FoldCaseSimple(NextCodePoint(a, i)) != FoldCaseSimple(NextCodePoint(b, j))) return false;
  }
  // Both texts must be used up, so "a" against "ab" is false.
  return i == a.size() && j == b.size();
}

}  // namespace quillmere::unicode
