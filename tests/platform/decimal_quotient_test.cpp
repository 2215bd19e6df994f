#include "platform/decimal_quotient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace quillmere {
namespace {

// The correctly rounded value of digits / 10^k, by the C library's conversion of the text.
double Reference(std::uint64_t digits, int k) {
  const std::string text = std::to_string(digits) + "e-" + std::to_string(k);
  return std::strtod(text.c_str(), nullptr);
}

TEST(NearestDecimalQuotient, IsTheNearestDoubleOrDeclines) {
  std::mt19937_64 random(20261216);
  int decided = 0;
  int total = 0;
  for (int round = 0; round < 300000; ++round) {
    const int k = static_cast<int>(random() % 20);
    // Digit counts from one to twenty, so that every normalizing shift occurs.
    std::uint64_t digits = random() >> (random() % 64);
    if (digits == 0) digits = 1;
    double value = 0;
    ++total;
    if (!NearestDecimalQuotient(digits, k, value)) continue;
    ++decided;
    ASSERT_EQ(value, Reference(digits, k)) << digits << "e-" << k;
  }
  EXPECT_GT(decided, total * 97 / 100);
}

// The smallest and largest digits at every scale (2^64 - 1 rounds up to 2^64: the
// mantissa carries into the exponent), and exact halfway cases, which are declined.
TEST(NearestDecimalQuotient, HandlesTheEdges) {
  for (int k = 0; k < 20; ++k) {
    for (const std::uint64_t digits :
         {std::uint64_t{1}, UINT64_MAX, std::uint64_t{65613616999999977}}) {
      double value = 0;
      if (NearestDecimalQuotient(digits, k, value)) {
        EXPECT_EQ(value, Reference(digits, k)) << digits << "e-" << k;
      }
    }
  }
  double value = 0;
  EXPECT_TRUE(NearestDecimalQuotient(1, 0, value));
  EXPECT_EQ(value, 1.0);
  EXPECT_TRUE(NearestDecimalQuotient(UINT64_MAX, 0, value));
  EXPECT_EQ(value, 18446744073709551616.0);
  EXPECT_FALSE(NearestDecimalQuotient(9007199254740993, 0, value));  // 2^53 + 1
  EXPECT_FALSE(NearestDecimalQuotient(90071992547409930, 1, value));
}

}  // namespace
}  // namespace quillmere
