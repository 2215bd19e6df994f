#include "platform/float_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace quillmere {

namespace {

// The digits and decimal exponent of to_chars' scientific form ("d.ddde+XX") of a finite
// positive value; precision -1 asks for the shortest form that reads back exactly.
void SplitScientific(double value, int precision, char* digits, int& count, int& exponent) {
  char sci[40];
  const auto result =
      precision < 0
          ? std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific)
          : std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, precision);
  count = 0;
  const char* p = sci;
  digits[count++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') digits[count++] = *p++;
  }
  ++p;  // 'e'
  const bool negative_exponent = *p == '-';
  ++p;
  std::from_chars(p, result.ptr, exponent);
  if (negative_exponent) exponent = -exponent;
}

// The 15 significant digits of the value, correctly rounded, taken from its shortest
// exact form, which to_chars produces much faster than a fixed precision. This is exact:
// a rounding boundary of 15 digits (16 digits ending in 5) strictly between the value and
// its shortest form S would itself read back as the value, and be shorter than S or as
// short and nearer, so S would not be the shortest form. Only when S is such a boundary
// itself does the rounding need the exact value: then false is returned.
bool RoundedShortestDigits(double value, char* digits, int& count, int& exponent) {
  // A shortest form of 15 digits or fewer is the rounded value only while one unit in the
  // last place stays below the spacing of 15-digit decimals: not so for subnormals.
  if (value < std::numeric_limits<double>::min()) return false;
  SplitScientific(value, -1, digits, count, exponent);
  if (count <= 15) return true;
  if (count == 16 && digits[15] == '5') return false;
  const bool up = digits[15] >= '5';
  count = 15;
  if (up) {
    int i = 14;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';  // 9.99...95 became 10.0...
      ++exponent;
    }
  }
  return true;
}

}  // namespace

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

  char digits[17];
  int count = 0;
  int exponent = 0;
  if (!RoundedShortestDigits(value, digits, count, exponent)) {
    // to_chars rounds correctly to the requested precision: "d.dddddddddddddde+XX".
    SplitScientific(value, 14, digits, count, exponent);
  }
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
