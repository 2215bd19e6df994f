#include "platform/block_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace quillmere::pool::detail {

namespace {

constexpr std::size_t kChunkSize = std::size_t{64} << 10;
// Blocks above this size go to the heap rather than leave a larger rest of a chunk unused.
constexpr std::size_t kWasteLimit = 256;

// Chunks made ready by the supplies, linked through their first bytes.
struct TReadyList {
  std::mutex Mutex;
  std::condition_variable Taken;  // a chunk was taken, or a supply is to stop
  void* First = nullptr;
  std::size_t Count = 0;
  int Supplies = 0;  // supplies alive
};

TReadyList& Ready() {
  static TReadyList list;
  return list;
}

// Read without the lock by AllocateSlow: no supply ever ran, or every one has ended.
std::atomic<bool> gMayHaveReady{false};

void* TakeReady() noexcept {
  if (!gMayHaveReady.load(std::memory_order_acquire)) return nullptr;
  TReadyList& list = Ready();
  void* chunk = nullptr;
  {
    const std::lock_guard lock(list.Mutex);
    if (list.First == nullptr) return nullptr;
    chunk = list.First;
    std::memcpy(&list.First, chunk, sizeof(void*));
    --list.Count;
  }
  list.Taken.notify_all();
  return chunk;
}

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
    void* memory = TakeReady();
    if (memory == nullptr) memory = std::malloc(kChunkSize);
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

namespace quillmere::pool {

using detail::kChunkSize;

std::size_t ChunksAheadForParse(std::size_t length) noexcept {
  constexpr std::size_t kLargeText = std::size_t{4} << 20;
  return length > kLargeText ? std::min(kLargeText, length / 32) : 0;
}

TChunkSupply::TChunkSupply(std::size_t ahead) {
  if (ahead == 0) return;
  detail::TReadyList& list = detail::Ready();
  {
    const std::lock_guard lock(list.Mutex);
    ++list.Supplies;
  }
  detail::gMayHaveReady.store(true, std::memory_order_release);
  FThread = std::thread([this, ahead] { Run(ahead); });
}

TChunkSupply::~TChunkSupply() {
  if (!FThread.joinable()) return;
  detail::TReadyList& list = detail::Ready();
  void* left = nullptr;
  {
    const std::lock_guard lock(list.Mutex);
    FStop = true;
  }
  list.Taken.notify_all();
  FThread.join();
  {
    const std::lock_guard lock(list.Mutex);
    if (--list.Supplies == 0) {
      left = std::exchange(list.First, nullptr);
      list.Count = 0;
      detail::gMayHaveReady.store(false, std::memory_order_release);
    }
  }
  while (left != nullptr) {
    void* next = nullptr;
    std::memcpy(&next, left, sizeof(void*));
    std::free(left);
    left = next;
  }
}

void TChunkSupply::Run(std::size_t ahead) noexcept {
  detail::TReadyList& list = detail::Ready();
  const std::size_t most = std::max<std::size_t>(ahead / kChunkSize, 1);
  for (;;) {
    {
      std::unique_lock lock(list.Mutex);
      list.Taken.wait(lock, [&] { return FStop || list.Count < most; });
      if (FStop) return;
    }
    char* chunk = static_cast<char*>(std::malloc(kChunkSize));
    if (chunk == nullptr) return;  // the carving thread meets the shortage itself
    // One write per page makes the whole chunk present.
    for (std::size_t at = 0; at < kChunkSize; at += 4096) {
      *static_cast<volatile char*>(chunk + at) = 0;
    }
    const std::lock_guard lock(list.Mutex);
    std::memcpy(chunk, &list.First, sizeof(void*));
    list.First = chunk;
    ++list.Count;
  }
}

}  // namespace quillmere::pool
