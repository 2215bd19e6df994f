// The error for a result too large to hold.
//
// Functions whose output can grow much faster than their input (indentation grows with
// the square of the nesting depth) check their output against a bound and raise this
// error instead of letting the process run out of memory, so that the caller gets an
// ordinary error it can report or fall back from.
#pragma once

#include <cstddef>

#include "platform/exception.h"

namespace quillmere {

// "Out of memory".
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception(u"Out of memory") {}
};

// The bound that text-producing functions apply: 64 Mi characters plus 16 characters per
// input character, far above any layout of real documents, far below what deeply nested
// input would demand.
constexpr std::size_t TextOutputLimit(std::size_t input_length) noexcept {
  return (std::size_t{1} << 26) + 16 * input_length;
}

}  // namespace quillmere
