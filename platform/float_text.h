// The general float text shared by the serializer, the text writer, the code generators
// and the logger.
//
// The value is rounded to at most 15 significant decimal digits (correctly rounded from
// its exact binary value), trailing zeros are dropped, and with the value written as
// 0.d1d2... x 10^E the text is fixed notation for -3 <= E <= 15 and scientific notation
// otherwise: d1, "." and the other digits if any, "E", "-" for a negative exponent (never
// "+"), then E-1 without leading zeros. Zero, negative zero included, is "0"; a negative
// value starts with "-". Examples: 100 -> "100", 2.5 -> "2.5", 0.0001 -> "0.0001",
// 0.00001 -> "1E-5", 1e15 -> "1E15", 123456789012345678 -> "1.23456789012346E17".
#pragma once

#include <cstddef>
#include <string>

namespace quillmere {

// Room that FormatGeneralFloat needs at the most: the text is 22 chars at the most ("-0.000"
// + 15 digits, or "-d." + 14 digits + "E-324"), but it stores its text in whole runs of 24
// and may write scratch chars past the end of the text up to this length.
inline constexpr std::size_t kMaxGeneralFloatLength = 32;

// Writes the general text of a finite `value` into `buffer` (at least
// kMaxGeneralFloatLength chars, all of which it may overwrite) with `decimal_separator` as the
// point, and returns the number of chars written. Not-a-number and infinities are the caller's to
// spell; given one, it writes "NAN", "INF" or "-INF".
std::size_t FormatGeneralFloat(double value, char* buffer, char decimal_separator = '.') noexcept;
// The same text as UTF-16 units, written straight into `buffer` (at least
// kMaxGeneralFloatLength units, all of which it may overwrite).
std::size_t FormatGeneralFloat(double value, char16_t* buffer,
                               char decimal_separator = '.') noexcept;

namespace detail {
// The 15 significant digits of a finite positive `value`, correctly rounded, into
// `digits` (15 chars) with `count` set to 15 and value ~ d1.d2... x 10^`exponent`. The
// fast form covers 1e-3 <= value < 1e15 and returns false elsewhere; the exact form takes
// any value. Exposed so that tests can hold the two against each other.
bool FifteenDigitsFast(double value, char* digits, int& count, int& exponent) noexcept;
void FifteenDigitsExact(double value, char* digits, int& count, int& exponent) noexcept;
}  // namespace detail

// The same text as a UTF-16 string.
std::u16string GeneralFloatText(double value, char16_t decimal_separator = u'.');

}  // namespace quillmere
