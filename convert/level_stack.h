// A stack of small per-level entries for the readers and writers of nested containers.
//
// The entries live in segments of one page each. Growing adds a segment and never moves
// the entries, so a stack of millions of levels is never held twice during a regrowth;
// segments stay allocated when the stack shrinks, so going up and down across a segment
// boundary allocates nothing. The innermost entry is reached through a cached pointer, as
// cheaply as the last element of a vector. Single-threaded.
#pragma once

#include <bit>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace quillmere::convert {

template <class T>
class TLevelStack {
  static_assert(std::is_trivially_copyable_v<T> && std::has_single_bit(sizeof(T)));

 public:
  std::size_t Size() const noexcept { return FSize; }
  bool Empty() const noexcept { return FSize == 0; }

  // The innermost entry; only when not empty.
  T& Top() noexcept { return *FTop; }
  const T& Top() const noexcept { return *FTop; }
  // The entry of level `index`, counted from the outermost (0); only below Size().
  const T& operator[](std::size_t index) const noexcept {
    return FSegments[index / kPerSegment][index % kPerSegment];
  }

  void Push(T value) {
    if (FSize % kPerSegment != 0) {
      ++FTop;
    } else {
      const std::size_t segment = FSize / kPerSegment;
      if (segment == FSegments.size()) {
        FSegments.push_back(std::make_unique_for_overwrite<T[]>(kPerSegment));
      }
      FTop = FSegments[segment].get();
    }
    *FTop = value;
    ++FSize;
  }
  // Removes the innermost entry; only when not empty.
  void Pop() noexcept {
    --FSize;
    if (FSize % kPerSegment != 0) {
      --FTop;
    } else if (FSize != 0) {
      FTop = FSegments[FSize / kPerSegment - 1].get() + (kPerSegment - 1);
    }
  }
  void Clear() noexcept { FSize = 0; }

 private:
  static constexpr std::size_t kPerSegment = 4096 / sizeof(T);

  std::vector<std::unique_ptr<T[]>> FSegments;
  T* FTop = nullptr;
  std::size_t FSize = 0;
};

}  // namespace quillmere::convert
