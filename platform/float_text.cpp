#include "platform/float_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace quillmere {

std::size_t FormatGeneralFloat(double value, char* buffer, char decimal_separator) noexcept {
  char* out = buffer;
  if (std::isnan(value)) {
    std::memcpy(out, "NAN", 3);
    return 3;
  }
  if (std::isinf(value)) {
    if (value < 0) *out++ = '-';
    std::memcpy(out, "INF", 3);
    return static_cast<std::size_t>(out - buffer) + 3;
  }
  if (value == 0) {
    *out = '0';
    return 1;
  }
  if (value < 0) {
    *out++ = '-';
    value = -value;
  }

  // to_chars rounds correctly to the requested precision: "d.dddddddddddddde+XX".
  char sci[32];
  const auto result =
      std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
  char digits[15];
  int count = 0;
  const char* p = sci;
  digits[count++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') digits[count++] = *p++;
  }
  ++p;  // 'e'
  const bool negative_exponent = *p == '-';
  ++p;
  int exponent = 0;
  std::from_chars(p, result.ptr, exponent);
  if (negative_exponent) exponent = -exponent;
  while (count > 1 && digits[count - 1] == '0') --count;

  const int e = exponent + 1;  // value = 0.d1d2... x 10^e
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      *out++ = '0';
      *out++ = decimal_separator;
      for (int i = 0; i < -e; ++i) *out++ = '0';
      std::memcpy(out, digits, static_cast<std::size_t>(count));
      out += count;
    } else {
      for (int i = 0; i < e; ++i) *out++ = i < count ? digits[i] : '0';
      if (count > e) {
        *out++ = decimal_separator;
        std::memcpy(out, digits + e, static_cast<std::size_t>(count - e));
        out += count - e;
      }
    }
  } else {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = decimal_separator;
      std::memcpy(out, digits + 1, static_cast<std::size_t>(count - 1));
      out += count - 1;
    }
    *out++ = 'E';
    out = std::to_chars(out, out + 8, e - 1).ptr;
  }
  return static_cast<std::size_t>(out - buffer);
}

std::u16string GeneralFloatText(double value, char16_t decimal_separator) {
  char buffer[kMaxGeneralFloatLength];
  const std::size_t n = FormatGeneralFloat(value, buffer, '.');
  std::u16string text(buffer, buffer + n);
  if (decimal_separator != u'.') {
    for (char16_t& c : text) {
      if (c == u'.') c = decimal_separator;
    }
  }
  return text;
}

}  // namespace quillmere
