#include "platform/float_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quillmere {
namespace {

struct FloatRow {
  double value;
  const char* text;
};

const FloatRow kFloatRows[] = {
    {100, "100"},
    {2.5, "2.5"},
    {2.50, "2.5"},
    {1.0, "1"},
    {1.0 / 3.0, "0.333333333333333"},
    {2.0 / 3.0, "0.666666666666667"},
    {0.0001, "0.0001"},
    {0.00012, "0.00012"},
    {0.00001, "1E-5"},
    {2.5e-7, "2.5E-7"},
    {999999999999999, "999999999999999"},
    {1e14, "100000000000000"},
    {1e15, "1E15"},
    {123456789012345678.0, "1.23456789012346E17"},
    {123456789012345678901.0, "1.23456789012346E20"},
    {-1.5, "-1.5"},
    {0.0, "0"},
    {-0.0, "0"},
    {1e308, "1E308"},
    // The largest doubles stay readable: rounding up would pass the largest double.
    {std::numeric_limits<double>::max(), "1.79769313486231E308"},
    {-std::numeric_limits<double>::max(), "-1.79769313486231E308"},
    {1.7976931348623e308, "1.7976931348623E308"},
    {5e-324, "4.94065645841247E-324"},
    {0.1 + 0.2, "0.3"},
    {-123.456, "-123.456"},
    {0.001, "0.001"},
    {0.00123, "0.00123"},
    {-0.0123456789012345678, "-0.0123456789012346"},
    {0.123456789012345678, "0.123456789012346"},
    {123456789012345.0, "123456789012345"},
    {12345678901234.5, "12345678901234.5"},
    {1234.5, "1234.5"},
    {100000.0000000001, "100000"},
    {100000.000000001, "100000.000000001"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    {std::numeric_limits<double>::infinity(), "INF"},
    {-std::numeric_limits<double>::infinity(), "-INF"},
};

TEST(FormatGeneralFloat, WritesTable) {
  for (const auto& row : kFloatRows) {
    char buffer[kMaxGeneralFloatLength];
    const std::size_t n = FormatGeneralFloat(row.value, buffer);
    EXPECT_EQ(std::string(buffer, n), row.text) << row.value;
  }
}

// Fixed or scientific notation follows the exponent of the value rounded to 15 digits, not
// of the value itself: at the top of the fixed range (1E15, reached by rounding up from just
// below it) and at its bottom (1E-4), and where rounding carries into the next decade. The
// texts are compared, both forms, with either sign.
TEST(FormatGeneralFloat, NotationIsChosenAfterRounding) {
  const FloatRow rows[] = {
      {999999999999999.4, "999999999999999"},
      {999999999999999.5, "1E15"},
      {999999999999999.6, "1E15"},
      {999999999999999.9, "1E15"},
      {1e15, "1E15"},
      {1000000000000000.125, "1E15"},
      {1000000000000006.0, "1.00000000000001E15"},
      {99999999999999.95, "100000000000000"},
      {9999999999.999999, "10000000000"},
      {0.0001, "0.0001"},
      {9.999999999999995e-05, "0.0001"},
      {9.999999999999949e-05, "9.99999999999995E-5"},
      {9.99999999999994e-05, "9.99999999999994E-5"},
      {0.0009999999999999996, "0.001"},
      {0.001, "0.001"},
  };
  for (const FloatRow& row : rows) {
    for (const double sign : {1.0, -1.0}) {
      const double value = sign * row.value;
      const std::string expected = (sign < 0 ? "-" : "") + std::string(row.text);
      char bytes[kMaxGeneralFloatLength];
      EXPECT_EQ(std::string(bytes, FormatGeneralFloat(value, bytes)), expected)
          << std::hexfloat << value;
      char16_t units[kMaxGeneralFloatLength];
      EXPECT_EQ(std::u16string(units, FormatGeneralFloat(value, units)),
                std::u16string(expected.begin(), expected.end()))
          << std::hexfloat << value;
    }
  }
}

// The integer fast path gives the digits that correctly rounding to_chars gives, for
// random values across its range, at powers of ten, and at exact ties.
TEST(FormatGeneralFloat, FastDigitsMatchExactDigits) {
  std::mt19937_64 random(42);
  std::vector<double> values = {0.001,
                                0.01,
                                0.1,
                                1,
                                10,
                                1e14,
                                999999999999999.4,
                                999999999999999.5,
                                562949953421312.5,
                                562949953421313.5,
                                0.0009999999999999999,
                                4503599627370495.5,
                                1e15 - 1};
  for (int exponent = -3; exponent < 15; ++exponent) {
    std::uniform_real_distribution<double> in_decade(std::pow(10.0, exponent),
                                                     std::pow(10.0, exponent + 1));
    for (int i = 0; i < 20000; ++i) values.push_back(in_decade(random));
  }
  for (std::uint64_t i = 0; i < 20000; ++i) {
    values.push_back(static_cast<double>(random() >> 11) / 1024.0);  // many exact ties
  }
  std::size_t fast = 0;
  for (const double value : values) {
    char fast_digits[15];
    char exact_digits[15];
    int fast_count = 0;
    int exact_count = 0;
    int fast_exponent = 0;
    int exact_exponent = 0;
    if (!detail::FifteenDigitsFast(value, fast_digits, fast_count, fast_exponent)) continue;
    ++fast;
    detail::FifteenDigitsExact(value, exact_digits, exact_count, exact_exponent);
    ASSERT_EQ(std::string(fast_digits, 15) + "e" + std::to_string(fast_exponent),
              std::string(exact_digits, 15) + "e" + std::to_string(exact_exponent))
        << std::hexfloat << value;
  }
  EXPECT_GT(fast, values.size() * 9 / 10);
}

// The text must equal the value rounded to 15 digits from its exact binary value, which
// printf computes independently.
// The digits taken from the shortest form must equal the value rounded to 15 digits from
// its exact binary value, which printf computes independently.
TEST(FormatGeneralFloat, RoundsLikeTheExactValueOverRandomDoubles) {
  std::mt19937_64 random(20261216);
  auto check = [](double value) {
    char buffer[kMaxGeneralFloatLength];
    const std::string text(buffer, FormatGeneralFloat(value, buffer));
    char reference[64];
    std::snprintf(reference, sizeof reference, "%.14e", value);
    // Same digits and exponent, compared through the value they denote.
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), std::strtod(reference, nullptr))
        << text << " vs " << reference;
  };
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value) || value == 0) continue;
    check(value);
  }
  // Short decimals and values whose 16th digit decides the rounding.
  for (int i = 0; i < 200000; ++i) {
    const double value = static_cast<double>(random() % 100000000000000000ull) /
                         std::pow(10.0, static_cast<int>(random() % 30));
    if (value != 0) check(value);
  }
  check(0.1 + 0.2);
  check(9.9999999999999995);
  check(999999999999999.5);
  for (double value = std::numeric_limits<double>::denorm_min(); value < 1e-300; value *= 3.7) {
    check(value);
  }
}

// The UTF-16 form is written by its own stores: it must hold the same text, unit for unit.
TEST(FormatGeneralFloat, Utf16FormMatchesTheBytes) {
  std::mt19937_64 random(7);
  std::vector<double> values;
  for (const auto& row : kFloatRows) values.push_back(row.value);
  for (int i = 0; i < 100000; ++i) {
    values.push_back(
        std::ldexp(static_cast<double>(random() >> 11), -80 + static_cast<int>(i % 150)));
  }
  for (const double value : values) {
    for (const char separator : {'.', ','}) {
      char bytes[kMaxGeneralFloatLength];
      const std::string text(bytes, FormatGeneralFloat(value, bytes, separator));
      char16_t units[kMaxGeneralFloatLength];
      const std::u16string wide(units, FormatGeneralFloat(value, units, separator));
      ASSERT_EQ(wide, std::u16string(text.begin(), text.end())) << text;
    }
  }
}

TEST(GeneralFloatText, UsesTheGivenSeparator) {
  EXPECT_EQ(GeneralFloatText(2.5, u','), u"2,5");
  EXPECT_EQ(GeneralFloatText(2.5e-7, u','), u"2,5E-7");
  EXPECT_EQ(GeneralFloatText(0.00012, u','), u"0,00012");
  EXPECT_EQ(GeneralFloatText(-123.456, u','), u"-123,456");
  EXPECT_EQ(GeneralFloatText(42), u"42");
  for (const double value : {2.5, 0.00123, 1.5e-7, 12345678901234.5}) {
    char comma[kMaxGeneralFloatLength];
    std::string text(comma, FormatGeneralFloat(value, comma, ','));
    char point[kMaxGeneralFloatLength];
    std::string expected(point, FormatGeneralFloat(value, point, '.'));
    std::replace(expected.begin(), expected.end(), '.', ',');
    EXPECT_EQ(text, expected);
  }
}

}  // namespace
}  // namespace quillmere
