/*
 * Checks the elapsed-time text built from a tick count and the stopwatch wrapper's start, stop and
 * restart. Seconds become ticks by multiplying by TStopwatch::Frequency.
 */
#include "log/stopwatch.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillmere::log {
namespace {

struct ElapsedRow {
  std::int64_t seconds;
  const char16_t* localization;
  const char16_t* expected;
};

// Only parts above zero appear. 3725 s is 1 h, 2 min and 5 s, so "en" gives 1h2m5s, while the
// localizations here other than exactly "en" and "cn" write the bare numbers 1, 2 and 5 as 125.
TEST(ElapsedTimeText, PartsAboveZeroWithTheirUnits) {
  const ElapsedRow rows[] = {
      {3725, u"en", u"1h2m5s"},
      {3725, u"cn", u"1\u5C0F\u65F62\u52065\u79D2"},
      {3725, u"other", u"125"},
      {3725, u"EN", u"125"},  // exactly "en" only
      {0, u"en", u""},
      {59, u"en", u"59s"},
      {60, u"en", u"1m"},
      {86400 + 1, u"en", u"1d1s"},
      {86400 * 3 + 3600 * 23, u"cn", u"3\u592923\u5C0F\u65F6"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ElapsedTimeText(row.seconds * TStopwatch::Frequency, row.localization), row.expected)
        << row.seconds;
  }
  EXPECT_EQ(ElapsedTimeText(TStopwatch::Frequency - 1, u"en"), u"");  // fractions are dropped
  EXPECT_EQ(ElapsedTimeText(-5, u"en"), u"");
}

TEST(VXStopWatch, StartsEmptyAndKeepsTimeWhenStopped) {
  TVXStopWatch watch;
  watch.StartNew();
  EXPECT_EQ(watch.Elapsed2TimeStr(u"en"), u"");
  EXPECT_TRUE(watch._StopWatch.IsRunning());
  // Waits for the timestamp to advance, so the stopped watch must hold a positive tick count.
  const std::int64_t before = TVXStopWatch::GetTimeStamp();
  while (TVXStopWatch::GetTimeStamp() == before) std::this_thread::yield();
  watch.stop();
  const std::int64_t elapsed = watch._StopWatch.ElapsedTicks();
  EXPECT_GT(elapsed, 0);
  EXPECT_FALSE(watch._StopWatch.IsRunning());
  EXPECT_EQ(watch._StopWatch.ElapsedTicks(), elapsed);  // stopped: no longer grows
  watch.StartNew();
  // StartNew restarts from zero, so the count stays below the old value plus one second of ticks.
  EXPECT_LT(watch._StopWatch.ElapsedTicks(), elapsed + TStopwatch::Frequency);
}

}  // namespace
}  // namespace quillmere::log
