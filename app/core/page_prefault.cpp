#include "app/core/page_prefault.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quillmere::app {

TPrefaultFromEnd::TPrefaultFromEnd([[maybe_unused]] void* data,
                                   [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  // Steps of 2 MiB on 2 MiB boundaries, and a margin of several steps: the two threads
  // never fault pages of one page table at the same time.
  constexpr std::uintptr_t kStep = std::uintptr_t{2} << 20;
  constexpr std::uintptr_t kMargin = 2 * kStep;
  const auto base = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (base + kStep - 1) & ~(kStep - 1);
  const std::uintptr_t last = (base + bytes) & ~(kStep - 1);
  if (last < first + 2 * kMargin) return;
  FBase = base;
  FEnd = last;
  FPresentFrom.store(last, std::memory_order_relaxed);
  FThread = std::thread([this, base, first, last] {
    for (std::uintptr_t end = last; end > first; end -= kStep) {
      const std::uintptr_t start = end - kStep;
      if (FStop.load(std::memory_order_relaxed) ||
          start < base + FFilled.load(std::memory_order_relaxed) + kMargin) {
        return;
      }
      // Older kernels refuse the advice: the filling thread then faults the pages itself.
      if (madvise(reinterpret_cast<void*>(start), kStep, MADV_POPULATE_WRITE) != 0) return;
      FPresentFrom.store(start, std::memory_order_relaxed);
    }
  });
#endif
}

TPrefaultFromEnd::~TPrefaultFromEnd() {
  Stop();
}

void TPrefaultFromEnd::Stop() noexcept {
  FStop.store(true, std::memory_order_relaxed);
  if (FThread.joinable()) FThread.join();
}

void TPrefaultFromEnd::Finish([[maybe_unused]] std::size_t used) noexcept {
  Stop();
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t from = std::max(FPresentFrom.load(std::memory_order_relaxed),
                                       (FBase + used + kPage - 1) & ~(kPage - 1));
  // Nothing there is part of the contents: the pages read as zeros if ever touched again.
  if (from < FEnd) madvise(reinterpret_cast<void*>(from), FEnd - from, MADV_DONTNEED);
#endif
}

}  // namespace quillmere::app
