#include "platform/block_pool.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace quillmere::pool::detail {

namespace {

constexpr std::size_t kChunkSize = std::size_t{64} << 10;
// Blocks above this size go to the heap rather than leave a larger rest of a chunk unused.
constexpr std::size_t kWasteLimit = 256;

// Set once this thread's last chunk was handed over at its end: later blocks of the
// thread (from destructors that run after) come from the heap.
thread_local constinit bool tFinished = false;

// Hands the chunk being carved over to the blocks carved from it: it returns to the heap
// with the last of them (at once when none is left).
void HandOver(TCursor& cursor) noexcept {
  if (cursor.Chunk == nullptr) return;
  TChunk* chunk = cursor.Chunk;
  const std::int64_t carved = cursor.Carved;
  cursor = TCursor{};
  ReleaseBlocks(chunk, kHeld - carved);
}

// Hands this thread's last chunk over when the thread ends.
void WatchThreadEnd() {
  struct TThreadEnd {
    ~TThreadEnd() {
      HandOver(tCursor);
      tFinished = true;
    }
  };
  thread_local TThreadEnd end;
  (void)end;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
void UnpoisonBlock(TBlockHeader* header, std::size_t size) noexcept {
  ASAN_UNPOISON_MEMORY_REGION(header, sizeof(TBlockHeader) + size);
}

void PoisonBlock(TBlockHeader* header) noexcept {
  // The header stays readable: the chunk is found through it after this.
  ASAN_POISON_MEMORY_REGION(header + 1, header->Size);
}
#endif

void ReleaseBlocks(TChunk* chunk, std::int64_t count) noexcept {
  if (chunk->Live.fetch_sub(count, std::memory_order_acq_rel) != count) return;
  chunk->~TChunk();
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(chunk, kChunkSize);
#endif
  std::free(chunk);
}

void* AllocateSlow(std::size_t size) {
  if (size == 0 || size > kMaxBlockSize || tFinished) return nullptr;
  TCursor& cursor = tCursor;
  if (cursor.Chunk == nullptr) {
    WatchThreadEnd();
  } else if (static_cast<std::size_t>(cursor.End - cursor.Next) >= kWasteLimit &&
             size > kWasteLimit) {
    return nullptr;
  }
  if (cursor.Chunk != nullptr &&
      kHeld - cursor.Chunk->Live.load(std::memory_order_acquire) == cursor.Carved) {
    // Every block carved from the chunk was given back (and no other thread can count one
    // off any more): carve it again from the start.
    cursor.Chunk->Live.store(kHeld, std::memory_order_relaxed);
    cursor.Carved = 0;
  } else {
    HandOver(cursor);
    void* memory = std::malloc(kChunkSize);
    if (memory == nullptr) throw std::bad_alloc();
    cursor.Chunk = ::new (memory) TChunk{kHeld};
  }
  char* const base = reinterpret_cast<char*>(cursor.Chunk);
  cursor.Next = base + ((sizeof(TChunk) + 7) & ~std::size_t{7});
  cursor.End = base + kChunkSize;
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(cursor.Next, static_cast<std::size_t>(cursor.End - cursor.Next));
#endif
  return TryAllocate(size);
}

}  // namespace quillmere::pool::detail
