/*
 * Checks the log-time helpers. The three stamp formatters zero-pad every field to a fixed width.
 * ToLocalTime splits a clock point into local fields and keeps the sub-second milliseconds.
 */
#include "log/log_time.h"

#include <gtest/gtest.h>

namespace quillmere::log {
namespace {

TEST(LogTime, StampsPadEveryPart) {
  const TLocalTime t{2024, 3, 5, 4, 7, 9, 42};
  EXPECT_EQ(DebugStamp(t),
            "[\xE2\x98\x85"
            "2024-03-05 04:07:09]");
  EXPECT_EQ(RunLineStamp(t), "2024-03-05 04:07:09:042");
  EXPECT_EQ(DateSuffix(t), u"-2024-03-05");
  // Year 999 still prints with four digits and its 999 ms with three, so the run stamp keeps its
  // 23-character width.
  const TLocalTime late{999, 12, 31, 23, 59, 59, 999};
  EXPECT_EQ(RunLineStamp(late), "0999-12-31 23:59:59:999");
}

TEST(LogTime, LocalTimeKeepsTheMilliseconds) {
  using namespace std::chrono;
  const auto base = floor<seconds>(system_clock::now());
  const TLocalTime a = ToLocalTime(base + milliseconds(7));
  const TLocalTime b = ToLocalTime(base + milliseconds(999));
  EXPECT_EQ(a.Millisecond, 7);
  EXPECT_EQ(b.Millisecond, 999);
  EXPECT_EQ(a.Second, b.Second);
  // Before 1970 the remainder stays within 0..999.
  EXPECT_EQ(ToLocalTime(system_clock::time_point(milliseconds(-1))).Millisecond, 999);
}

}  // namespace
}  // namespace quillmere::log
