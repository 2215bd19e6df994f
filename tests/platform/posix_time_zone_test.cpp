#include "platform/posix_time_zone.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/datetime.h"
#include "support/time_zone_scope.h"

#ifndef _WIN32
#include <time.h>
#endif

namespace quillmere::platform {
namespace {

// Seconds since 1970 of a UTC date-time.
std::int64_t Utc(int y, int mo, int d, int h, int mi = 0, int s = 0) {
  return DateTimeToUnixMilliseconds(
             ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, 0))) /
         1000;
}

constexpr std::int32_t kHour = 3600;

struct OffsetRow {
  const char* rule;
  std::int64_t utc;
  std::int32_t offset;
};

// Each transition is checked on both sides of its instant.
TEST(PosixTimeZone, OffsetsOnBothSidesOfEachTransition) {
  const OffsetRow rows[] = {
      {testing::kZoneUtc, Utc(2020, 7, 1, 12), 0},
      {testing::kZoneKolkata, Utc(2020, 7, 1, 12), 5 * kHour + 1800},
      {"<+0330>-3:30", Utc(2020, 7, 1, 12), 3 * kHour + 1800},
      // New York: 2020-03-08 02:00 EST is 07:00 UTC; 2020-11-01 02:00 EDT is 06:00 UTC.
      {testing::kZoneNewYork, Utc(2020, 3, 8, 6, 59, 59), -5 * kHour},
      {testing::kZoneNewYork, Utc(2020, 3, 8, 7), -4 * kHour},
      {testing::kZoneNewYork, Utc(2020, 11, 1, 5, 59, 59), -4 * kHour},
      {testing::kZoneNewYork, Utc(2020, 11, 1, 6), -5 * kHour},
      // Without transitions a daylight-saving zone takes the US dates.
      {"EST5EDT", Utc(2021, 3, 14, 6, 59, 59), -5 * kHour},
      {"EST5EDT", Utc(2021, 3, 14, 7), -4 * kHour},
      // Adelaide, southern: daylight saving across the new year. 2020-10-04 02:00 ACST is
      // 2020-10-03 16:30 UTC; 2020-04-05 03:00 ACDT is 2020-04-04 16:30 UTC.
      {testing::kZoneAdelaide, Utc(2020, 1, 1, 0), 10 * kHour + 1800},
      {testing::kZoneAdelaide, Utc(2020, 4, 4, 16, 29, 59), 10 * kHour + 1800},
      {testing::kZoneAdelaide, Utc(2020, 4, 4, 16, 30), 9 * kHour + 1800},
      {testing::kZoneAdelaide, Utc(2020, 10, 3, 16, 29, 59), 9 * kHour + 1800},
      {testing::kZoneAdelaide, Utc(2020, 10, 3, 16, 30), 10 * kHour + 1800},
      {testing::kZoneAdelaide, Utc(2020, 12, 31, 23), 10 * kHour + 1800},
      // Jn never counts February 29: J60 is March 1 in 2020 as in 2021. n counts it: day 59
      // is February 29 in 2020. An explicit daylight offset and times of day.
      {"AAA3BBB,J60/0,J300/0", Utc(2020, 3, 1, 2, 59, 59), -3 * kHour},
      {"AAA3BBB,J60/0,J300/0", Utc(2020, 3, 1, 3), -2 * kHour},
      {"AAA3BBB1,59/1,300", Utc(2020, 2, 29, 3, 59, 59), -3 * kHour},
      {"AAA3BBB1,59/1,300", Utc(2020, 2, 29, 4), -1 * kHour},
      // Week 5 is the last such weekday of the month: the last Sunday of March 2020 is the
      // 29th.
      {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2020, 3, 29, 0, 59, 59), 1 * kHour},
      {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2020, 3, 29, 1), 2 * kHour},
      {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2020, 10, 25, 0, 59, 59), 2 * kHour},
      {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2020, 10, 25, 1), 1 * kHour},
  };
  for (const OffsetRow& row : rows) {
    SCOPED_TRACE(row.rule);
    const std::optional<TPosixTimeZone> zone = TPosixTimeZone::Parse(row.rule);
    ASSERT_TRUE(zone.has_value());
    EXPECT_EQ(zone->OffsetAt(row.utc), row.offset) << row.utc;
  }
}

TEST(PosixTimeZone, TextsThatAreNoRuleAreRefused) {
  for (const char* text :
       {"", "Europe/Paris", "EST", "E5", "EST5EDT,M3.2.0", "EST5EDT,M13.2.0,M11.1.0",
        "EST5EDT,M3.6.0,M11.1.0", "EST5EDT,M3.2.7,M11.1.0", "EST5EDT,J0,J300", "EST25", "EST5:60",
        "<EST5", "EST5EDT,M3.2.0,M11.1.0x"}) {
    EXPECT_FALSE(TPosixTimeZone::Parse(text).has_value()) << text;
  }
}

#ifndef _WIN32
// The C library reads the same rules: both agree every 97 minutes over three years.
TEST(PosixTimeZone, AgreesWithTheCLibrary) {
  for (const char* rule :
       {testing::kZoneNewYork, testing::kZoneAdelaide, testing::kZoneKolkata,
        "CET-1CEST,M3.5.0,M10.5.0/3", "AAA3BBB1,59/1,300", "AAA3BBB,J60/0,J300/0", "EST5EDT"}) {
    SCOPED_TRACE(rule);
    testing::TimeZoneScope scope(rule);
    const std::optional<TPosixTimeZone> zone = TPosixTimeZone::Parse(rule);
    ASSERT_TRUE(zone.has_value());
    for (std::int64_t t = Utc(2019, 1, 1, 0); t < Utc(2022, 1, 1, 0); t += 97 * 60) {
      const auto time = static_cast<time_t>(t);
      struct tm fields {};
      ASSERT_NE(localtime_r(&time, &fields), nullptr);
      ASSERT_EQ(zone->OffsetAt(t), fields.tm_gmtoff) << t;
    }
  }
}
#endif

}  // namespace
}  // namespace quillmere::platform
