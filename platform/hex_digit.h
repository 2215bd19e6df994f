// The value of one hexadecimal digit, shared by the readers of \u escapes, BSON hex
// strings, settings and typed paths.
#pragma once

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

}  // namespace quillmere
