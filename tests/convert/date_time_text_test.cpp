/*
 * Checks that DateTimeText writes a date-time as ISO text with milliseconds and the local zone's
 * offset, and that conversion from Unix milliseconds works, including errors outside the supported
 * range.
 */
#include "convert/date_time_text.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/exception.h"
#include "support/time_zone_scope.h"

namespace quillmere::convert {
namespace {

TEST(DateTimeTextTest, LocalTimeWithOffset) {
  {
    const testing::TimeZoneScope zone(testing::kZoneUtc);
    // Day 25569 is the Unix epoch, so 25569.5 is noon of that day.
    EXPECT_EQ(DateTimeText(TDateTime(25569.5)), u"1970-01-01T12:00:00.000Z");
    // Before day 0 the fraction still counts forward from midnight.
    EXPECT_EQ(DateTimeText(TDateTime(-1.25)), u"1899-12-29T06:00:00.000Z");
    // A count of -62135596800000 ms maps to the first instant of year 1.
    EXPECT_EQ(DateTimeText(UnixMillisecondsToLocalDateTime(-62135596800000)),
              u"0001-01-01T00:00:00.000Z");
  }
  {
    const testing::TimeZoneScope zone(testing::kZoneAdelaide);
    // 2024-01-15 is summer time there (+10:30), 2024-07-15 standard time (+09:30).
    EXPECT_EQ(DateTimeText(UnixMillisecondsToLocalDateTime(1705276800123)),
              u"2024-01-15T10:30:00.123+10:30");
    EXPECT_EQ(DateTimeText(UnixMillisecondsToLocalDateTime(1721001600000)),
              u"2024-07-15T09:30:00.000+09:30");
  }
}

TEST(DateTimeTextTest, OutOfRangeRaises) {
  const testing::TimeZoneScope zone(testing::kZoneUtc);
  // Both a millisecond count and a day count beyond year 9999 raise EConvertError, and so does
  // NaN.
  EXPECT_THROW(UnixMillisecondsToLocalDateTime(253402300800000), EConvertError);  // year 10000
  EXPECT_THROW(DateTimeText(TDateTime(3e6)), EConvertError);
  EXPECT_THROW(DateTimeText(TDateTime(std::numeric_limits<double>::quiet_NaN())), EConvertError);
}

}  // namespace
}  // namespace quillmere::convert
