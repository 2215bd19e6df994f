#include "convert/level_stack.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace quillmere::convert {
namespace {

// Entries pushed across several blocks come back in order, also when the stack goes up
// and down across a block boundary, where the innermost entry moves between blocks.
template <class T>
void CheckAcrossBlocks(std::size_t count) {
  TLevelStack<T> stack;
  for (std::size_t i = 0; i < count; ++i) {
    stack.Push(static_cast<T>(i * 7));
    ASSERT_EQ(stack.Top(), static_cast<T>(i * 7));
  }
  ASSERT_EQ(stack.Size(), count);
  for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(stack[i], static_cast<T>(i * 7)) << i;
  const std::size_t block = 4096 / sizeof(T);
  for (int turn = 0; turn < 3; ++turn) {
    while (stack.Size() > block - 1) stack.Pop();
    ASSERT_EQ(stack.Top(), static_cast<T>((block - 2) * 7));
    stack.Push(1);
    stack.Push(2);
    ASSERT_EQ(stack.Top(), 2);
    stack.Pop();
    ASSERT_EQ(stack.Top(), 1);
    stack.Pop();
  }
  for (std::size_t i = block - 1; i > 0; --i) {
    ASSERT_EQ(stack.Top(), static_cast<T>((i - 1) * 7)) << i;
    stack.Pop();
  }
  EXPECT_TRUE(stack.Empty());
  stack.Push(5);
  EXPECT_EQ(stack.Top(), 5);
  stack.Clear();
  EXPECT_EQ(stack.Size(), 0u);
}

TEST(LevelStackTest, EntriesAcrossBlocks) {
  CheckAcrossBlocks<std::uint64_t>(3 * 512 + 5);
  CheckAcrossBlocks<std::uint8_t>(2 * 4096 + 1);
}

}  // namespace
}  // namespace quillmere::convert
