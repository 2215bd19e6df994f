#include "platform/float_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quillmere {

namespace detail {

void FifteenDigitsExact(double value, char* digits, int& count, int& exponent) noexcept {
  // to_chars rounds correctly to the requested precision: "d.dddddddddddddde+XX".
  char sci[32];
  const auto result =
      std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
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
  exponent = 0;
  std::from_chars(p, result.ptr, exponent);
  if (negative_exponent) exponent = -exponent;
}

namespace {

constexpr std::array<char, 200> MakeDigitPairs() {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}
constexpr std::array<char, 200> kDigitPairs = MakeDigitPairs();

// The eight decimal digits of `value` (below 10^8), leading zeros included.
void WriteEightDigits(std::uint32_t value, char* out) noexcept {
  for (int i = 3; i >= 0; --i) {
    std::memcpy(out + 2 * i, kDigitPairs.data() + 2 * (value % 100), 2);
    value /= 100;
  }
}

// The seven decimal digits of `value` (below 10^7), leading zeros included.
void WriteSevenDigits(std::uint32_t value, char* out) noexcept {
  for (int i = 2; i >= 0; --i) {
    std::memcpy(out + 1 + 2 * i, kDigitPairs.data() + 2 * (value % 100), 2);
    value /= 100;
  }
  out[0] = static_cast<char>('0' + value);
}

}  // namespace

// The same digits with integer arithmetic for 1e-3 <= value < 2^53, the range of most
// data: value = m x 2^-s exactly (m < 2^53, 0 <= s <= 62), so value x 10^k = m x 10^k /
// 2^s with m x 10^k below 2^110, and the quotient is rounded half to even like to_chars.
bool FifteenDigitsFast(double value, char* digits, int& count, int& exponent) noexcept {
  __extension__ typedef unsigned __int128 Wide;
  static constexpr double kPowers[] = {1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                       1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
  static constexpr std::uint64_t kIntegerPowers[] = {1ULL,
                                                     10ULL,
                                                     100ULL,
                                                     1000ULL,
                                                     10000ULL,
                                                     100000ULL,
                                                     1000000ULL,
                                                     10000000ULL,
                                                     100000000ULL,
                                                     1000000000ULL,
                                                     10000000000ULL,
                                                     100000000000ULL,
                                                     1000000000000ULL,
                                                     10000000000000ULL,
                                                     100000000000000ULL,
                                                     1000000000000000ULL,
                                                     10000000000000000ULL,
                                                     100000000000000000ULL};
  if (!(value >= 1e-3 && value < 1e15)) return false;
  // value = mantissa x 2^-shift exactly; a value from 1e-3 on is a normal number.
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>(bits >> 52);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int shift = 1075 - biased;            // 0 <= shift <= 62 in this range
  const int binary_exponent = biased - 1022;  // value = f x 2^binary_exponent, 0.5 <= f < 1
  // floor(log10(value)) from the binary exponent (log10(2) ~ 1233 / 4096), corrected by
  // one comparison with the table; 1e-3, 1e-2 and 1e-1 lie above their true values, so
  // a value at or above the table entry is at or above the power of ten.
  int p = ((binary_exponent - 1) * 1233) >> 12;
  if (p < -3) p = -3;
  if (value >= kPowers[p + 4]) ++p;
  if (p > 14) return false;

  const int k = 14 - p;  // 0..17
  const Wide scaled = static_cast<Wide>(mantissa) * kIntegerPowers[k];
  std::uint64_t q = static_cast<std::uint64_t>(scaled >> shift);
  if (shift != 0) {
    const Wide remainder = scaled - (static_cast<Wide>(q) << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (remainder > half || (remainder == half && (q & 1) != 0)) ++q;
  }
  // A wrong estimate of p shows as a count of digits other than 15; rounding may carry
  // into a sixteenth digit.
  if (q < 100000000000000ULL) return false;
  if (q >= 1000000000000000ULL) {
    if (q != 1000000000000000ULL) return false;
    q = 100000000000000ULL;
    ++p;
  }
  // Two independent halves of 7 and 8 digits, two digits at a time, written in place
  // (a copy from a scratch array would read across the narrower stores just made, which
  // stalls).
  WriteSevenDigits(static_cast<std::uint32_t>(q / 100000000ULL), digits);
  WriteEightDigits(static_cast<std::uint32_t>(q % 100000000ULL), digits + 7);
  count = 15;
  exponent = p;
  return true;
}

}  // namespace detail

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

  char digits[15];
  int count = 0;
  int exponent = 0;  // value = d1.d2... x 10^exponent
  if (!detail::FifteenDigitsFast(value, digits, count, exponent)) {
    detail::FifteenDigitsExact(value, digits, count, exponent);
  }
  // The doubles from 1.797693134862315E308 up to the largest one round up past the largest
  // double; text that reads back as infinity would lose the value, so they round down.
  if (exponent == 308 && std::memcmp(digits, "179769313486232", 15) == 0) digits[14] = '1';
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
