#include "platform/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

// The sanitizer run of these tests reports a chunk that never returns to the heap (leak)
// and any use of a block after it was given back.

namespace quillmere::pool {
namespace {

struct TBlock {
  unsigned char* Data;
  std::size_t Size;
};

// Blocks of sizes from 1 byte to the largest pooled size, each filled with its own byte.
std::vector<TBlock> TakeBlocks(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<TBlock> blocks;
  for (std::size_t i = 0; i < count; ++i) {
    // Mostly small, as the strings and containers of a document are.
    const std::size_t size = i % 16 == 0 ? 1 + random() % kMaxBlockSize : 1 + random() % 64;
    void* block = TryAllocate(size);
    if (block == nullptr) continue;  // declined: would waste the rest of a chunk
    std::memset(block, static_cast<int>(i & 0xFF), size);
    blocks.push_back({static_cast<unsigned char*>(block), size});
  }
  return blocks;
}

void ExpectIntact(const std::vector<TBlock>& blocks) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto fill = blocks[i].Data[0];
    for (std::size_t j = 0; j < blocks[i].Size; ++j) {
      ASSERT_EQ(blocks[i].Data[j], fill) << "block " << i << " overwritten";
    }
  }
}

TEST(BlockPool, BlocksAreAlignedAndApart) {
  std::vector<TBlock> blocks = TakeBlocks(20000, 1);
  ASSERT_GT(blocks.size(), 19000u);
  for (const TBlock& block : blocks) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.Data) % 8, 0u);
  }
  ExpectIntact(blocks);
  for (const TBlock& block : blocks) Free(block.Data);
}

TEST(BlockPool, DeclinesWhatItDoesNotPool) {
  EXPECT_EQ(TryAllocate(0), nullptr);
  EXPECT_EQ(TryAllocate(kMaxBlockSize + 1), nullptr);
  void* largest = TryAllocate(kMaxBlockSize);
  // The largest size is pooled unless the current chunk still has a large rest.
  if (largest != nullptr) Free(largest);
}

// Blocks given back in any order, singly or in batches, leave the others intact, and
// every chunk goes back to the heap with its last block.
TEST(BlockPool, BlocksComeBackInAnyOrder) {
  std::vector<TBlock> blocks = TakeBlocks(50000, 2);
  std::shuffle(blocks.begin(), blocks.end(), std::mt19937(3));
  const std::size_t half = blocks.size() / 2;
  for (std::size_t i = 0; i < half; ++i) Free(blocks[i].Data);
  blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(half));
  ExpectIntact(blocks);
  {
    TFreeBatch batch;
    for (std::size_t i = 0; i < blocks.size(); i += 2) batch.Free(blocks[i].Data);
  }
  {
    TFreeBatch batch;
    for (std::size_t i = 1; i < blocks.size(); i += 2) batch.Free(blocks[i].Data);
    batch.Flush();
    batch.Flush();
  }
}

// Chunks whose blocks all came back are carved again: taking and giving back far more
// than fits in memory at once works.
TEST(BlockPool, ReusesEmptyChunks) {
  for (int round = 0; round < 2000; ++round) {
    std::vector<TBlock> blocks = TakeBlocks(500, static_cast<std::uint32_t>(round));
    for (const TBlock& block : blocks) Free(block.Data);
  }
}

// Blocks carved on one thread may be given back on another, also after the carving
// thread ended (its last chunk then returns to the heap with its last block).
TEST(BlockPool, BlocksCrossThreads) {
  std::vector<TBlock> blocks;
  std::thread carver([&] { blocks = TakeBlocks(30000, 4); });
  carver.join();
  ExpectIntact(blocks);

  std::vector<TBlock> mine = TakeBlocks(30000, 5);
  std::thread other([&] {
    TFreeBatch batch;
    for (const TBlock& block : mine) batch.Free(block.Data);
  });
  for (const TBlock& block : blocks) Free(block.Data);
  other.join();
}

// Chunks written ahead by supplies: carving threads take them while supplies live, two
// supplies may overlap and end in either order, blocks outlive the supply their chunk
// came from, and the ready chunks left over return to the heap (the sanitizer run would
// report one that does not).
TEST(BlockPool, SuppliedChunksAreCarvedLikeOthers) {
  std::vector<TBlock> early;
  std::vector<TBlock> late;
  {
    TChunkSupply first(256 << 10);
    std::thread carver([&] { early = TakeBlocks(40000, 6); });
    {
      TChunkSupply second(1 << 20);
      late = TakeBlocks(40000, 7);
      carver.join();
    }
    std::vector<TBlock> more = TakeBlocks(20000, 8);
    ExpectIntact(more);
    for (const TBlock& block : more) Free(block.Data);
  }
  ExpectIntact(early);
  ExpectIntact(late);
  std::thread other([&] {
    TFreeBatch batch;
    for (const TBlock& block : early) batch.Free(block.Data);
  });
  for (const TBlock& block : late) Free(block.Data);
  other.join();
  // A supply that nobody takes from.
  { const TChunkSupply idle(4 << 20); }
}

}  // namespace
}  // namespace quillmere::pool
