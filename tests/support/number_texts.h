// Number texts and the doubles of BSON documents, for checks that conversions give each
// number the double nearest to its text (the C library's strtod is the reference).
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quillmere::testing {

// `count` texts of 17 significant digits, in scientific notation over the whole range of
// doubles (subnormals, and beyond both ends) and in fixed notation, with both signs; and
// texts near the edges that conversions get wrong when they round twice.
inline std::vector<std::string> SeventeenDigitTexts(std::size_t count, unsigned seed) {
  std::vector<std::string> texts = {
      "0.1",
      "43.421379000000059",
      "-65.613616999999977",
      "2.2250738585072011e-308",
      "2.2250738585072014e-308",
      "4.9406564584124654e-324",
      "2.4703282292062328e-324",
      "1.7976931348623157e308",
      "9007199254740993.0",
      "0.30000000000000004",
      "1.00000000000000011102230246251565404236316680908203125",
      "-0.0",
      "123456789012345678901234567890",
  };
  std::mt19937_64 random(seed);
  for (std::size_t i = 0; i < count; ++i) {
    std::string digits = std::to_string(1 + random() % 9);
    for (int k = 0; k < 16; ++k) digits += static_cast<char>('0' + random() % 10);
    std::string text = random() % 2 == 0 ? "-" : "";
    if (i % 4 == 0) {
      const auto point = static_cast<std::size_t>(random() % 17);
      text += point == 0 ? "0." + digits : digits.substr(0, point) + "." + digits.substr(point);
    } else {
      const int exponent = static_cast<int>(random() % 660) - 340;
      text += digits.substr(0, 1) + "." + digits.substr(1) + (i % 3 == 0 ? "E" : "e") +
              std::to_string(exponent);
    }
    texts.push_back(text);
  }
  return texts;
}

// The double the C library reads for `text`: the nearest one, ties to even, infinities
// beyond the range.
inline double NearestDouble(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

// One element of a BSON document that holds only numbers.
struct TBsonNumber {
  std::uint8_t Type;  // 0x01 double, 0x10 int32, 0x12 int64
  double Double;
  std::int64_t Integer;
};

// The elements of a root document of numbers, in order; an element of another type ends
// the list with its type and nothing else.
inline std::vector<TBsonNumber> BsonNumbers(const std::uint8_t* bytes, std::size_t size) {
  std::vector<TBsonNumber> numbers;
  std::size_t at = 4;
  while (at < size && bytes[at] != 0) {
    TBsonNumber number{bytes[at], 0, 0};
    at = static_cast<std::size_t>(
             static_cast<const std::uint8_t*>(std::memchr(bytes + at + 1, 0, size - at - 1)) -
             bytes) +
         1;
    if (number.Type == 0x01) {
      std::memcpy(&number.Double, bytes + at, 8);
      at += 8;
    } else if (number.Type == 0x10) {
      std::int32_t value;
      std::memcpy(&value, bytes + at, 4);
      number.Integer = value;
      at += 4;
    } else if (number.Type == 0x12) {
      std::memcpy(&number.Integer, bytes + at, 8);
      at += 8;
    } else {
      numbers.push_back(number);
      break;
    }
    numbers.push_back(number);
  }
  return numbers;
}

// Checks that the BSON document `bytes` holds, in order, the double nearest to each of
// `texts` (bit for bit: negative zero and infinities included); reports the first few that
// are not.
inline void ExpectNearestDoubles(const std::vector<std::string>& texts, const std::uint8_t* bytes,
                                 std::size_t size) {
  const std::vector<TBsonNumber> numbers = BsonNumbers(bytes, size);
  ASSERT_EQ(numbers.size(), texts.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const double nearest = NearestDouble(texts[i]);
    if (numbers[i].Type != 0x01 ||
        std::bit_cast<std::uint64_t>(numbers[i].Double) != std::bit_cast<std::uint64_t>(nearest)) {
      if (++wrong <= 5) ADD_FAILURE() << texts[i] << " gives " << numbers[i].Double;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace quillmere::testing
