// Decimal text of unsigned 64-bit integers, written backward from the end of the caller's
// buffer: the writers of the document model and of the converters lay out numbers with it.
#pragma once

#include <cstdint>

namespace quillmere {

namespace detail {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace detail

// The most units WriteDecimalBackward writes (UINT64_MAX has 20 digits).
inline constexpr int kMaxDecimalDigits = 20;

// Writes the decimal digits of `value` so that they end right before `end`, and returns
// their first unit. `Char` is any character type (the digits are ASCII). Eight digits are
// taken off at a time in 32-bit steps while more than eight remain, then two at a time.
template <class Char>
inline Char* WriteDecimalBackward(std::uint64_t value, Char* end) noexcept {
  Char* p = end;
  const auto put_pair = [&p](std::uint32_t pair) {
    *--p = static_cast<Char>(detail::kDigitPairs[2 * pair + 1]);
    *--p = static_cast<Char>(detail::kDigitPairs[2 * pair]);
  };
  constexpr std::uint64_t kEightDigits = 100000000;
  while (value >= kEightDigits) {
    const auto low = static_cast<std::uint32_t>(value % kEightDigits);
    value /= kEightDigits;
    const std::uint32_t high_half = low / 10000;
    const std::uint32_t low_half = low % 10000;
    put_pair(low_half % 100);
    put_pair(low_half / 100);
    put_pair(high_half % 100);
    put_pair(high_half / 100);
  }
  auto rest = static_cast<std::uint32_t>(value);
  while (rest >= 100) {
    put_pair(rest % 100);
    rest /= 100;
  }
  if (rest >= 10) {
    put_pair(rest);
  } else {
    *--p = static_cast<Char>('0' + rest);
  }
  return p;
}

}  // namespace quillmere
