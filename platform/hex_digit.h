// The value of one hexadecimal digit, shared by the readers of \u escapes, BSON hex
// strings, settings and typed paths.
#pragma once

#include <array>
#include <cstdint>

namespace quillmere {

// 0-15 for 0-9, a-f and A-F; -1 for any other character (of any width).
constexpr int HexDigitValue(char32_t c) noexcept {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}

static_assert(HexDigitValue(U'7') == 7 && HexDigitValue(U'b') == 11 && HexDigitValue(U'F') == 15);
static_assert(HexDigitValue(U'g') == -1 && HexDigitValue(U'/') == -1 &&
              HexDigitValue(0x10030) == -1);

namespace detail {

inline constexpr auto kHexDigitValues = [] {
  std::array<std::int8_t, 256> values{};
  for (char32_t c = 0; c < 256; ++c) values[c] = static_cast<std::int8_t>(HexDigitValue(c));
  return values;
}();

}  // namespace detail

// The value of the four hexadecimal digits at `p` (the digits of a \u escape), or -1 when
// one of them is no digit. The four are looked up at once, with no branch between them.
template <class Unit>
constexpr int HexQuadValue(const Unit* p) noexcept {
  const auto value_of = [](Unit unit) -> int {
    const auto code = static_cast<std::uint32_t>(unit);
    return code < 256 ? detail::kHexDigitValues[code] : -1;
  };
  const int d0 = value_of(p[0]);
  const int d1 = value_of(p[1]);
  const int d2 = value_of(p[2]);
  const int d3 = value_of(p[3]);
  if ((d0 | d1 | d2 | d3) < 0) return -1;
  return d0 << 12 | d1 << 8 | d2 << 4 | d3;
}

static_assert(HexQuadValue(u"00e9") == 0xE9 && HexQuadValue("FfFf") == 0xFFFF &&
              HexQuadValue(u"D83D") == 0xD83D);
// A unit beyond a byte whose low byte is a digit is no digit.
static_assert(HexQuadValue(u"12G4") == -1 && HexQuadValue(u"\u01301234") == -1 &&
              HexQuadValue("-123") == -1);

}  // namespace quillmere
