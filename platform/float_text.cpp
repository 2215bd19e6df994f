#include "platform/float_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/powers_of_ten.h"
#include "platform/simd_scan.h"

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

// The eight decimal digits of `value` (below 10^8), leading zeros included, as a word of
// chars that reads in order when stored little-endian. Computed in parallel lanes: split
// into two halves of four digits (32-bit lanes), those into pairs (16-bit lanes), those
// into digits (bytes); the divisions by 100 and by 10 are exact for these ranges as a
// multiply and a shift.
std::uint64_t EightDigits(std::uint32_t value) noexcept {
  const std::uint64_t halves = (value / 10000) | (std::uint64_t{value % 10000} << 32);
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
  std::uint64_t text = digits + 0x3030303030303030ULL;
  if constexpr (std::endian::native == std::endian::big) text = __builtin_bswap64(text);
  return text;
}

// The 15 digits of FifteenDigitsFast as two words of digit chars in reading order when
// stored little-endian: `high` holds a '0' and then d1..d7, `low` d8..d15.
struct TDigitWords {
  std::uint64_t High;
  std::uint64_t Low;
};

// The same digits with integer arithmetic for 1e-3 <= value < 2^53, the range of most
// data: value = m x 2^-s exactly (m < 2^53, 0 <= s <= 62), so value x 10^k = m x 10^k /
// 2^s with m x 10^k below 2^110, and the quotient is rounded half to even like to_chars.
bool FifteenDigitWords(double value, TDigitWords& words, int& exponent) noexcept {
  __extension__ typedef unsigned __int128 Wide;
  static constexpr double kPowers[] = {1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                       1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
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
  const Wide scaled = static_cast<Wide>(mantissa) * kPowersOfTen[k];
  std::uint64_t q = static_cast<std::uint64_t>(scaled >> shift);
  if (shift != 0) {
    // Rounding goes either way at random in real data: decided without a branch.
    const Wide remainder = scaled - (static_cast<Wide>(q) << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    q += static_cast<std::uint64_t>((remainder > half) | ((remainder == half) & (q & 1)));
  }
  // A wrong estimate of p shows as a count of digits other than 15; rounding may carry
  // into a sixteenth digit.
  if (q < 100000000000000ULL) return false;
  if (q >= 1000000000000000ULL) {
    if (q != 1000000000000000ULL) return false;
    q = 100000000000000ULL;
    ++p;
  }
  // Two independent halves of 7 and 8 digits.
  words.High = EightDigits(static_cast<std::uint32_t>(q / 100000000ULL));
  words.Low = EightDigits(static_cast<std::uint32_t>(q % 100000000ULL));
  exponent = p;
  return true;
}

}  // namespace

bool FifteenDigitsFast(double value, char* digits, int& count, int& exponent) noexcept {
  TDigitWords words;
  if (!FifteenDigitWords(value, words, exponent)) return false;
  char high[8];
  std::memcpy(high, &words.High, 8);
  std::memcpy(digits, high + 1, 7);
  std::memcpy(digits + 7, &words.Low, 8);
  count = 15;
  return true;
}

}  // namespace detail

namespace {

// Writes the general text of the digits d1..dcount (count >= 1, digits[count..15) are '0')
// with value = 0.d1d2... x 10^e, all forms byte by byte.
char* WriteDigits(const char* digits, int count, int e, char decimal_separator,
                  char* out) noexcept {
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      *out++ = '0';
      *out++ = decimal_separator;
      for (int i = 0; i < -e; ++i) *out++ = '0';
      std::memcpy(out, digits, static_cast<std::size_t>(count));
      return out + count;
    }
    for (int i = 0; i < e; ++i) *out++ = i < count ? digits[i] : '0';
    if (count > e) {
      *out++ = decimal_separator;
      std::memcpy(out, digits + e, static_cast<std::size_t>(count - e));
      out += count - e;
    }
    return out;
  }
  *out++ = digits[0];
  if (count > 1) {
    *out++ = decimal_separator;
    std::memcpy(out, digits + 1, static_cast<std::size_t>(count - 1));
    out += count - 1;
  }
  *out++ = 'E';
  return std::to_chars(out, out + 8, e - 1).ptr;
}

__extension__ typedef unsigned __int128 TWide;

// Fixed text of up to 24 chars held in registers: chars 0..15 in the bytes of `Head`,
// 16..23 in those of `Tail` (little-endian order), `Length` of them used.
struct TFixedText {
  TWide Head;
  std::uint64_t Tail;
  int Length;
};

// Fixed notation (-3 <= e <= 15) straight from the digit words on a little-endian machine.
// The text is composed in registers and stored in whole runs, so no byte is read back from
// memory just written (such reloads wait for the stores to drain), and the count of
// significant digits comes from the words too.
TFixedText FixedFromWords(const detail::TDigitWords& words, int e,
                          char decimal_separator) noexcept {
  constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
  // d1..d15 in bytes 0..14, '0' in byte 15.
  const TWide digits = static_cast<TWide>(words.High >> 8) | (static_cast<TWide>(words.Low) << 56) |
                       (static_cast<TWide>('0') << 120);
  // The digits up to the last that is not zero: a byte of a word xor '0's is zero for a
  // '0'; d1 is never zero.
  const std::uint64_t low = words.Low ^ kZeros;
  const int low_count = 7 + (71 - std::countl_zero(low)) / 8;
  const int high_count = (71 - std::countl_zero(words.High ^ kZeros)) / 8 - 1;
  const int count = low != 0 ? low_count : high_count;
  const auto separator = static_cast<TWide>(static_cast<unsigned char>(decimal_separator));
  if (e >= 1) {
    // An integer: the digits past `count` are the zeros it needs.
    if (count <= e) return {digits, 0, e};
    const TWide head = (static_cast<TWide>(1) << (8 * e)) - 1;  // e <= 14 here
    return {(digits & head) | (separator << (8 * e)) | ((digits & ~head) << 8), 0, count + 1};
  }
  // "0", the separator, -e zeros, then the digits; 20 chars at the most.
  const int prefix = 2 - e;  // 2..5
  const TWide lead = (static_cast<TWide>(kZeros) & ((static_cast<TWide>(1) << (8 * prefix)) - 1) &
                      ~static_cast<TWide>(0xFF00)) |
                     (separator << 8);
  return {lead | (digits << (8 * prefix)),
          static_cast<std::uint64_t>(digits >> (8 * (16 - prefix))), prefix + count};
}

// Stores all 24 chars of `text`; returns the end of the used ones.
char* Store(const TFixedText& text, char* out) noexcept {
  std::memcpy(out, &text.Head, 16);
  std::memcpy(out + 16, &text.Tail, 8);
  return out + text.Length;
}

char16_t* Store(const TFixedText& text, char16_t* out) noexcept {
#if QUILLMERE_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i head =
      _mm_set_epi64x(static_cast<long long>(text.Head >> 64),
                     static_cast<long long>(static_cast<std::uint64_t>(text.Head)));
  const __m128i tail = _mm_cvtsi64_si128(static_cast<long long>(text.Tail));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(head, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(head, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpacklo_epi8(tail, zero));
#else
  for (int i = 0; i < 16; ++i) out[i] = static_cast<unsigned char>(text.Head >> (8 * i));
  for (int i = 0; i < 8; ++i) out[16 + i] = static_cast<unsigned char>(text.Tail >> (8 * i));
#endif
  return out + text.Length;
}

template <class Char>
std::size_t FormatGeneral(double value, Char* buffer, char decimal_separator) noexcept {
  Char* out = buffer;
  auto put = [&out](const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) *out++ = static_cast<unsigned char>(text[i]);
  };
  if (std::isnan(value)) {
    put("NAN", 3);
    return 3;
  }
  if (std::isinf(value)) {
    if (value < 0) *out++ = '-';
    put("INF", 3);
    return static_cast<std::size_t>(out - buffer);
  }
  if (value == 0) {
    *out = '0';
    return 1;
  }
  if (value < 0) {
    *out++ = '-';
    value = -value;
  }

  int exponent = 0;  // value = d1.d2... x 10^exponent
  if constexpr (std::endian::native == std::endian::little) {
    detail::TDigitWords words;
    // The fast digits cover 1e-3 <= value < 1e15; the notation follows the rounded value,
    // which is fixed unless rounding carried up to 1E15 (999999999999999.5 and above).
    if (detail::FifteenDigitWords(value, words, exponent) && exponent + 1 <= 15) {
      return static_cast<std::size_t>(
          Store(FixedFromWords(words, exponent + 1, decimal_separator), out) - buffer);
    }
  }
  char digits[16];
  int count = 0;
  if (!detail::FifteenDigitsFast(value, digits, count, exponent)) {
    detail::FifteenDigitsExact(value, digits, count, exponent);
  }
  // The doubles from 1.797693134862315E308 up to the largest one round up past the largest
  // double; text that reads back as infinity would lose the value, so they round down.
  if (exponent == 308 && std::memcmp(digits, "179769313486232", 15) == 0) digits[14] = '1';
  while (count > 1 && digits[count - 1] == '0') --count;
  char text[kMaxGeneralFloatLength];
  put(text, static_cast<std::size_t>(
                WriteDigits(digits, count, exponent + 1, decimal_separator, text) - text));
  return static_cast<std::size_t>(out - buffer);
}

}  // namespace

std::size_t FormatGeneralFloat(double value, char* buffer, char decimal_separator) noexcept {
  return FormatGeneral(value, buffer, decimal_separator);
}

std::size_t FormatGeneralFloat(double value, char16_t* buffer, char decimal_separator) noexcept {
  return FormatGeneral(value, buffer, decimal_separator);
}

std::u16string GeneralFloatText(double value, char16_t decimal_separator) {
  char16_t buffer[kMaxGeneralFloatLength];
  const std::size_t n = FormatGeneralFloat(value, buffer, '.');
  std::u16string text(buffer, n);
  if (decimal_separator != u'.') {
    for (char16_t& c : text) {
      if (c == u'.') c = decimal_separator;
    }
  }
  return text;
}
}  // namespace quillmere
