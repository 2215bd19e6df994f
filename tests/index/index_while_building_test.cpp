// The index read on one thread while another builds it (scripts/tsan runs these).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "index/structural_index.h"
#include "platform/utf.h"

namespace quillmere::index {
namespace {

// A top-level array of records, each with nested containers, about `bytes` long.
std::string Records(std::size_t bytes) {
  std::string text = "[";
  for (int i = 0; text.size() < bytes; ++i) {
    if (i > 0) text += ",\n";
    text += "{\"id\":" + std::to_string(i) + ",\"tags\":[\"a\",[" + std::to_string(i) +
            "]],\"user\":{\"name\":\"n" + std::to_string(i) + "\"}}";
  }
  return text + "]";
}

// What a reader checks of record `i` as the index shows it.
void ExpectRecord(const TIndexChild& child, std::uint64_t i) {
  ASSERT_EQ(child.Index, i);
  ASSERT_EQ(child.Value.Kind(), TNodeKind::Object);
  ASSERT_TRUE(child.Value.IsComplete());
  const std::vector<TIndexChild> members = child.Value.Children(0, 3);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(utf::Utf16ToUtf8(members[0].Value.Text(40)), std::to_string(i));
  EXPECT_EQ(members[1].Value.Children(1, 1).front().Value.Children(0, 1).front().Value.Text(40),
            utf::AsciiToUtf16(std::to_string(i)));
  TIndexNode name;
  ASSERT_TRUE(members[2].Value.FindMember(u"name", name));
  EXPECT_EQ(utf::Utf16ToUtf8(name.StringValue()), "n" + std::to_string(i));
}

// A reader lists the root's published children while the builder runs, each batch from
// where it stopped and some from the start again, and checks every one it sees.
TEST(IndexWhileBuilding, PublishedRootChildrenAreReadable) {
  const std::string text = Records(6u << 20);
  TStructuralIndex index{std::string_view(text)};
  std::atomic<bool> started{false};
  std::uint64_t checked = 0;
  std::thread reader([&] {
    while (!started.load(std::memory_order_acquire)) std::this_thread::yield();
    for (;;) {
      // The builder's thread may not have begun the build yet: not started is not done.
      const TBuildState state = index.State();
      if (state == TBuildState::NotStarted) {
        std::this_thread::yield();
        continue;
      }
      const bool done = state != TBuildState::Building;
      const TIndexNode root = index.Root();
      const std::uint64_t published = root.ChildCount();
      EXPECT_LE(published, index.PublishedRootChildren());
      for (const TIndexChild& child : root.Children(checked, published - checked)) {
        ExpectRecord(child, checked++);
      }
      if (published > 0) ExpectRecord(root.Children(published / 2, 1).front(), published / 2);
      if (done) break;
    }
  });
  std::thread builder([&] {
    started.store(true, std::memory_order_release);
    index.Build();
  });
  builder.join();
  reader.join();
  EXPECT_EQ(index.State(), TBuildState::Complete);
  EXPECT_EQ(checked, index.Root().ChildCount());
  EXPECT_GT(checked, 10000u);
}

TEST(IndexWhileBuilding, StopsWhenAsked) {
  const std::string text = Records(3u << 20);
  // Asked before it starts: nothing is read.
  {
    TStructuralIndex index{std::string_view(text)};
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(index.Build(stop.get_token()), EIndexCancelled);
    EXPECT_EQ(index.State(), TBuildState::Cancelled);
    EXPECT_EQ(index.Root().ChildCount(), 0u);
    EXPECT_FALSE(index.Root().IsComplete());
  }
  // Asked by a reader once it has seen a child: the build ends, cancelled or complete, and
  // what it published stays readable.
  TStructuralIndex index{std::string_view(text)};
  std::stop_source stop;
  std::thread reader([&] {
    while (index.PublishedRootChildren() == 0 && index.State() != TBuildState::Complete) {
      std::this_thread::yield();
    }
    stop.request_stop();
  });
  TBuildState outcome = TBuildState::Complete;
  try {
    index.Build(stop.get_token());
  } catch (const EIndexCancelled&) {
    outcome = TBuildState::Cancelled;
  }
  reader.join();
  EXPECT_EQ(index.State(), outcome);
  const std::uint64_t count = index.Root().ChildCount();
  ASSERT_GT(count, 0u);
  for (const TIndexChild& child : index.Root().Children(0, count)) {
    // The last child of a cancelled build may be cut short; the others are whole.
    if (child.Index + 1 < count || outcome == TBuildState::Complete)
      ExpectRecord(child, child.Index);
  }
  EXPECT_GE(index.BytesScanned(), index.Root().Children(count - 1, 1).front().Value.Offset());
}

}  // namespace
}  // namespace quillmere::index
