#include "app/core/page_prefault.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

namespace quillmere::app {
namespace {

// The buffer is filled from its start while its pages are made present from its end: the
// contents are exactly what was written, what was there before the prefault began
// included, whether the filler or the prefault gets further.
TEST(TPrefaultFromEnd, NeverChangesTheContents) {
  constexpr std::size_t kBytes = std::size_t{48} << 20;
  constexpr std::size_t kBlock = std::size_t{256} << 10;
  for (const bool slow_filler : {false, true}) {
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBytes);
    // Written beforehand, near the end, where the prefault starts.
    std::memset(buffer.get() + kBytes - kBlock, 0xA5, kBlock);
    {
      TPrefaultFromEnd prefault(buffer.get(), kBytes);
      for (std::size_t at = 0; at < kBytes - kBlock; at += kBlock) {
        std::memset(buffer.get() + at, static_cast<int>((at / kBlock) & 0x7F), kBlock);
        prefault.Filled(at + kBlock);
        if (slow_filler) std::this_thread::yield();
      }
      // Everything is in use: nothing is given back.
      prefault.Finish(kBytes);
    }
    for (std::size_t at = 0; at < kBytes - kBlock; at += kBlock) {
      ASSERT_EQ(buffer[at], (at / kBlock) & 0x7F) << at;
      ASSERT_EQ(buffer[at + kBlock - 1], (at / kBlock) & 0x7F) << at;
    }
    for (std::size_t at = kBytes - kBlock; at < kBytes; at += 4096) ASSERT_EQ(buffer[at], 0xA5);
  }
  // A buffer filled only in part: what was filled stays, the rest is given back.
  {
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBytes);
    TPrefaultFromEnd prefault(buffer.get(), kBytes);
    std::memset(buffer.get(), 0x5A, kBytes / 2 + 1);
    prefault.Filled(kBytes / 2 + 1);
    prefault.Finish(kBytes / 2 + 1);
    for (std::size_t at = 0; at <= kBytes / 2; at += 512) ASSERT_EQ(buffer[at], 0x5A) << at;
    ASSERT_EQ(buffer[kBytes / 2], 0x5A);
  }
  // Too small to bother with, and destroyed at once.
  unsigned char small[64];
  { const TPrefaultFromEnd prefault(small, sizeof small); }
}

}  // namespace
}  // namespace quillmere::app
