// The double nearest to a decimal fraction N / 10^k by one 64-bit multiplication, for the
// number readers: the common case without a division and without exact arithmetic.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/powers_of_ten.h"

namespace quillmere {

namespace detail {

struct TReciprocalOfTen {
  std::uint64_t Multiplier;  // round(2^(63 + Scale) / 10^k), leading bit set
  int Scale;
};

// 10^-k for k = 0..19.
inline constexpr auto kReciprocalsOfTen = [] {
  __extension__ typedef unsigned __int128 Wide;
  std::array<TReciprocalOfTen, kPowersOfTen.size()> table{};
  for (std::size_t k = 0; k < table.size(); ++k) {
    const Wide power = kPowersOfTen[k];
    int scale = 0;
    while ((Wide{1} << scale) < power) ++scale;
    const Wide numerator = Wide{1} << (63 + scale);
    table[k] = {static_cast<std::uint64_t>((numerator + power / 2) / power), scale};
  }
  return table;
}();

}  // namespace detail

// Sets `result` to the double nearest to digits / 10^k (digits >= 1, 0 <= k <= 19) and
// returns true, unless the quotient lies within six units of its 64th significant bit from
// halfway between two doubles (about one case in 150): then it returns false and leaves the
// choice to exact arithmetic.
//
// The estimate of the quotient (64 significant bits: the normalized digits times the
// reciprocal, truncated) lies within two units of the exact value. Any other computation
// that keeps 64 significant bits within two units - such as a sum of the integer part and
// the fraction in extended precision - then rounds to the same double as well.
inline bool NearestDecimalQuotient(std::uint64_t digits, int k, double& result) noexcept {
  __extension__ typedef unsigned __int128 Wide;
  const detail::TReciprocalOfTen& reciprocal =
      detail::kReciprocalsOfTen[static_cast<std::size_t>(k)];
  const int lead = std::countl_zero(digits);
  // Both factors have their leading bit set: the product has 127 or 128 bits.
  const Wide product = static_cast<Wide>(digits << lead) * reciprocal.Multiplier;
  const auto high = static_cast<std::uint64_t>(product >> 64);
  const auto low = static_cast<std::uint64_t>(product);
  const int zeros = static_cast<int>(~high >> 63);  // 0 or 1
  // digits / 10^k ~ estimate x 2^(1 - zeros - lead - Scale).
  const std::uint64_t estimate = high << zeros | (low >> 63 & static_cast<std::uint64_t>(zeros));
  const std::uint64_t below = estimate & 0x7FF;  // the 11 bits past the double's 53
  if (below - (0x400 - 6) <= 12) return false;
  // Rounded up when the bit below the 53 is set (halfway itself is excluded above): a
  // 50:50 choice in real data, so made without a branch. A mantissa that rounds up to
  // 2^53 carries into the exponent field, which is the right double.
  const std::uint64_t mantissa = (estimate >> 11) + ((estimate >> 10) & 1);
  const int exponent = 12 - zeros - lead - reciprocal.Scale;  // value = mantissa x 2^exponent
  // Always a normal double (10^-19 <= value < 2^64): the biased exponent (exponent + 52 +
  // 1023) above the mantissa without its leading bit.
  result = std::bit_cast<double>((static_cast<std::uint64_t>(exponent + 1074) << 52) + mantissa);
  return true;
}

}  // namespace quillmere
