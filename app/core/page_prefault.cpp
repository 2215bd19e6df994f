#include "app/core/page_prefault.h"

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
  constexpr std::uintptr_t kMargin = 4 * kStep;
  const auto base = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (base + kStep - 1) & ~(kStep - 1);
  const std::uintptr_t last = (base + bytes) & ~(kStep - 1);
  if (last < first + 2 * kMargin) return;
  FThread = std::thread([this, base, first, last] {
    for (std::uintptr_t end = last; end > first; end -= kStep) {
      const std::uintptr_t start = end - kStep;
      if (FStop.load(std::memory_order_relaxed) ||
          start < base + FFilled.load(std::memory_order_relaxed) + kMargin) {
        return;
      }
      // Older kernels refuse the advice: the filling thread then faults the pages itself.
      if (madvise(reinterpret_cast<void*>(start), kStep, MADV_POPULATE_WRITE) != 0) return;
    }
  });
#endif
}

TPrefaultFromEnd::~TPrefaultFromEnd() {
  FStop.store(true, std::memory_order_relaxed);
  if (FThread.joinable()) FThread.join();
}

}  // namespace quillmere::app
