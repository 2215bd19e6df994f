// The powers of ten that fit in 64 bits, for the number readers and writers.
#pragma once

#include <array>
#include <cstdint>

namespace quillmere {

// kPowersOfTen[k] = 10^k for k = 0..19.
inline constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

}  // namespace quillmere
