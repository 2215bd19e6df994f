/*
 * Checks local/UTC conversion under zones that TimeZoneScope sets for the length of a scope. It
 * covers the offset in force at a local time, round trips back to local time, milliseconds kept,
 * and the error for a local time inside a spring gap. It also covers which occurrence is chosen
 * inside an autumn fold, and that a change of zone affects later calls.
 */
#include "platform/timezone.h"

#include <gtest/gtest.h>

#include "support/time_zone_scope.h"

namespace quillmere {
namespace {

using testing::TimeZoneScope;

TDateTime At(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
  return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
}

struct OffsetRow {
  const char* zone;
  TDateTime local;
  int offset_seconds;
};

TEST(TimeZoneTest, LocalToUtcSubtractsTheOffsetInForce) {
  const OffsetRow rows[] = {
      {testing::kZoneUtc, At(2020, 7, 1, 12, 0), 0},
      {testing::kZoneNewYork, At(2020, 1, 15, 12, 0), -5 * 3600},
      {testing::kZoneNewYork, At(2020, 7, 15, 12, 0), -4 * 3600},
      {testing::kZoneKolkata, At(2020, 7, 15, 12, 0), 5 * 3600 + 1800},
      {testing::kZoneAdelaide, At(2020, 1, 15, 12, 0), 10 * 3600 + 1800},
      {testing::kZoneAdelaide, At(2020, 7, 15, 12, 0), 9 * 3600 + 1800},
  };
  for (const OffsetRow& row : rows) {
    SCOPED_TRACE(row.zone);
    TimeZoneScope zone(row.zone);
    EXPECT_EQ(UtcOffsetAtLocal(row.local), row.offset_seconds);
    const TDateTime utc = LocalToUtc(row.local);
    // The local value minus the UTC value, in milliseconds, equals the offset; for example, 12:00
    // in New York in July is 16:00 UTC, a difference of −4 hours.
    EXPECT_EQ(DateTimeToUnixMilliseconds(row.local) - DateTimeToUnixMilliseconds(utc),
              row.offset_seconds * 1000LL);
    EXPECT_EQ(UtcToLocal(utc), row.local);
  }
}

TEST(TimeZoneTest, MillisecondsSurviveTheConversion) {
  TimeZoneScope zone(testing::kZoneKolkata);
  const TDateTime local = At(2020, 1, 1, 10, 30, 5, 7);
  // 10:30:05.007 minus 5:30 in Kolkata gives 05:00:05.007, keeping the 7 ms.
  EXPECT_EQ(DecodeDateTime(LocalToUtc(local)), (TDateTimeParts{2020, 1, 1, 5, 0, 5, 7}));
}

TEST(TimeZoneTest, ALocalTimeInsideTheSpringGapRaises) {
  TimeZoneScope zone(testing::kZoneNewYork);
  // 2020-03-08 02:00 to 03:00 does not exist in New York.
  try {
    LocalToUtc(At(2020, 3, 8, 2, 30));
    FAIL() << "no error";
  } catch (const ELocalTimeInvalid& e) {
    EXPECT_STREQ(e.what(),
                 "The given \"2020-03-08 02:30:00\" local time is invalid (situated within the "
                 "missing period prior to DST).");
  }
  // Either side of the gap converts.
  EXPECT_EQ(UtcOffsetAtLocal(At(2020, 3, 8, 1, 59)), -5 * 3600);
  // 03:00 is the first local time after the gap and already has the daylight offset.
  EXPECT_EQ(UtcOffsetAtLocal(At(2020, 3, 8, 3, 0)), -4 * 3600);
}

TEST(TimeZoneTest, AHalfHourZoneHasItsGapToo) {
  TimeZoneScope zone(testing::kZoneAdelaide);
  // 2020-10-04 02:00 to 03:00 does not exist in Adelaide.
  EXPECT_THROW(LocalToUtc(At(2020, 10, 4, 2, 15)), ELocalTimeInvalid);
  // 03:00 is just past Adelaide's gap and has the daylight offset of 10:30.
  EXPECT_EQ(UtcOffsetAtLocal(At(2020, 10, 4, 3, 0)), 10 * 3600 + 1800);
}

TEST(TimeZoneTest, AFoldTakesTheFirstOccurrence) {
  TimeZoneScope zone(testing::kZoneNewYork);
  // 2020-11-01 01:30 happens twice; the first time is still daylight-saving time.
  EXPECT_EQ(UtcOffsetAtLocal(At(2020, 11, 1, 1, 30)), -4 * 3600);
  // 06:30 UTC is 01:30 at −5, after the clocks went back, while the local offset lookup above gave
  // −4 for the same local time.
  EXPECT_EQ(UtcToLocal(At(2020, 11, 1, 6, 30)), At(2020, 11, 1, 1, 30));  // second occurrence
  EXPECT_EQ(UtcOffsetAtUtc(At(2020, 11, 1, 6, 30)), -5 * 3600);
}

TEST(TimeZoneTest, FollowsChangesOfTz) {
  const TDateTime noon = At(2020, 1, 15, 12, 0);
  {
    TimeZoneScope zone(testing::kZoneUtc);
    EXPECT_EQ(UtcOffsetAtUtc(noon), 0);
  }
  {
    TimeZoneScope zone(testing::kZoneKolkata);
    // 19800 seconds is 5 h 30 min; each scope's zone applies only inside its braces.
    EXPECT_EQ(UtcOffsetAtUtc(noon), 19800);
  }
}

}  // namespace
}  // namespace quillmere
