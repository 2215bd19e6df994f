// A pool of small blocks for data that is made in one go and mostly dies in one go, such
// as the strings and containers of a parsed document.
//
// Blocks are carved one after another from 64 KiB chunks taken from the heap: taking a
// block is a pointer bump, and giving one back only counts it off its chunk, which returns
// to the heap with its last block. Space is never reused block by block, so one
// long-lived block keeps its whole chunk; the pool suits blocks that die together, not
// blocks scattered over the life of a program.
//
// Every block carries an 8-byte header right before it (its offset in the chunk and its
// size), so the chunk of any block is found without a lookup.
//
// Thread safety: each thread carves from a chunk of its own; a block may be given back on
// any thread (a chunk's count of live blocks is atomic). A thread's last chunk is handed
// over when the thread ends and returns to the heap with its last block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <thread>

namespace quillmere::pool {

// Larger blocks are never pooled.
inline constexpr std::size_t kMaxBlockSize = 2048;

namespace detail {

struct TChunk {
  // Blocks carved and not yet given back, plus kHeld while a thread still carves from it.
  std::atomic<std::int64_t> Live;
};

struct TBlockHeader {
  std::uint32_t Offset;  // from the start of its chunk
  std::uint32_t Size;    // bytes the block was asked for
};

inline constexpr std::int64_t kHeld = std::int64_t{1} << 62;

// The carving position of this thread.
struct TCursor {
  char* Next = nullptr;
  char* End = nullptr;
  TChunk* Chunk = nullptr;
  std::int64_t Carved = 0;  // blocks carved from Chunk
};

inline thread_local constinit TCursor tCursor{};

void* AllocateSlow(std::size_t size);
void ReleaseBlocks(TChunk* chunk, std::int64_t count) noexcept;
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer is told which bytes are carved and which are given back.
void UnpoisonBlock(TBlockHeader* header, std::size_t size) noexcept;
void PoisonBlock(TBlockHeader* header) noexcept;
#else
inline void UnpoisonBlock(TBlockHeader*, std::size_t) noexcept {}
inline void PoisonBlock(TBlockHeader*) noexcept {}
#endif

inline TBlockHeader* HeaderOf(void* block) noexcept {
  return static_cast<TBlockHeader*>(block) - 1;
}

inline TChunk* ChunkOf(TBlockHeader* header) noexcept {
  return reinterpret_cast<TChunk*>(reinterpret_cast<char*>(header) - header->Offset);
}

}  // namespace detail

// A block of `size` bytes (1..kMaxBlockSize) aligned to 8, or null when the pool declines
// (the size is too large, or the block would waste the rest of the current chunk): the
// caller then takes the block from the heap and must remember which kind it has.
// Raises std::bad_alloc when the heap has no room for a new chunk.
inline void* TryAllocate(std::size_t size) {
  using detail::TBlockHeader;
  const std::size_t bytes = (sizeof(TBlockHeader) + size + 7) & ~std::size_t{7};
  detail::TCursor& cursor = detail::tCursor;
  // One comparison declines sizes 0 and above kMaxBlockSize (0 wraps around).
  if (static_cast<std::size_t>(cursor.End - cursor.Next) < bytes || size - 1 >= kMaxBlockSize) {
    return detail::AllocateSlow(size);
  }
  char* const at = cursor.Next;
  cursor.Next = at + bytes;
  ++cursor.Carved;
  detail::UnpoisonBlock(reinterpret_cast<TBlockHeader*>(at), size);
  auto* header = ::new (at)
      TBlockHeader{static_cast<std::uint32_t>(at - reinterpret_cast<char*>(cursor.Chunk)),
                   static_cast<std::uint32_t>(size)};
  return header + 1;
}

// Gives back a block of TryAllocate, on any thread.
inline void Free(void* block) noexcept {
  detail::TBlockHeader* header = detail::HeaderOf(block);
  detail::PoisonBlock(header);
  detail::ReleaseBlocks(detail::ChunkOf(header), 1);
}

// Chunks made ready ahead for a thread that is about to carve many blocks (a large parse).
// The first write to fresh memory costs a page fault per page on most systems, a good part
// of the time a large parse takes. While a TChunkSupply lives, a thread of its own takes
// chunks from the heap and writes each once, keeping up to `ahead` bytes of them ready;
// whichever thread next needs a chunk takes a ready one before asking the heap, so the
// faults are taken on another core. Ready chunks that are left when the last supply ends
// return to the heap. Blocks carved from a supplied chunk are like any other. A supply of
// 0 bytes does nothing.
class TChunkSupply {
 public:
  explicit TChunkSupply(std::size_t ahead);
  ~TChunkSupply();
  TChunkSupply(const TChunkSupply&) = delete;
  TChunkSupply& operator=(const TChunkSupply&) = delete;

 private:
  void Run(std::size_t ahead) noexcept;

  bool FStop = false;  // under the lock of the ready chunks
  std::thread FThread;
};

// What a parse of a text of `length` bytes (or UTF-16 units) keeps ready: nothing below
// 4 Mi, else a thirty-second of the text, at most 4 MiB (a supply fills chunks faster than
// a parse takes them, and what is left at the end of a parse counts in its peak).
std::size_t ChunksAheadForParse(std::size_t length) noexcept;

// Gives back many blocks for less: blocks of the same chunk given back in a row are
// counted off their chunk together. Everything is given back when the batch ends.
class TFreeBatch {
 public:
  TFreeBatch() = default;
  TFreeBatch(const TFreeBatch&) = delete;
  TFreeBatch& operator=(const TFreeBatch&) = delete;
  ~TFreeBatch() { Flush(); }

  void Free(void* block) noexcept {
    detail::TBlockHeader* header = detail::HeaderOf(block);
    detail::PoisonBlock(header);
    detail::TChunk* chunk = detail::ChunkOf(header);
    if (chunk != FChunk) {
      Flush();
      FChunk = chunk;
    }
    ++FCount;
  }

  void Flush() noexcept {
    if (FCount != 0) detail::ReleaseBlocks(FChunk, FCount);
    FCount = 0;
  }

 private:
  detail::TChunk* FChunk = nullptr;
  std::int64_t FCount = 0;
};

}  // namespace quillmere::pool
