/*
 * Tests date and time conversions where a TDateTime counts days from 1899-12-30 and holds the time
 * of day as its fraction, for years 1 to 9999. It covers encoding and decoding of calendar dates,
 * rejecting impossible dates and times, rounding to the nearest millisecond, negative values,
 * stepping by milliseconds, and conversion to and from Unix milliseconds. Values outside the
 * calendar range must raise EConvertError rather than overflow.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/exception.h"

namespace quillmere {
namespace {

struct DateRow {
  int year, month, day;
  double days;
};

TEST(DateTimeTest, EncodesAndDecodesCalendarDates) {
  // 1900-03-01 is 61, 2 + 31 + 28 days after 1899-12-30, so 1900 has no February 29, while
  // 2000-02-29 exists; -693593 and 2958465 are the ends of the range.
  const DateRow rows[] = {
      {1899, 12, 30, 0},  {1970, 1, 1, 25569},     {2000, 2, 29, 36585}, {2020, 1, 1, 43831},
      {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1899, 12, 29, -1},   {1900, 3, 1, 61},
  };
  for (const DateRow& row : rows) {
    SCOPED_TRACE(row.days);
    EXPECT_EQ(EncodeDate(row.year, row.month, row.day).Value, row.days);
    const TDateTimeParts parts = DecodeDateTime(TDateTime(row.days));
    EXPECT_EQ(parts, (TDateTimeParts{row.year, row.month, row.day, 0, 0, 0, 0}));
  }
}

TEST(DateTimeTest, ImpossibleDatesAndTimesRaiseTheirConversionErrors) {
  // Month 13 or 0, February 29 in 2021, years 0 and 10000, April 31 and day 0 are all rejected.
  const int bad_dates[][3] = {{2020, 13, 1}, {2021, 2, 29}, {2020, 0, 1}, {0, 1, 1},
                              {10000, 1, 1}, {2020, 4, 31}, {2020, 1, 0}};
  for (const auto& d : bad_dates) {
    // The trace packs the date into one number, e.g. {2020, 13, 1} shows as 20201301.
    SCOPED_TRACE(d[0] * 10000 + d[1] * 100 + d[2]);
    try {
      EncodeDate(d[0], d[1], d[2]);
      FAIL() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
  }
  const int bad_times[][4] = {
      {24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (const auto& t : bad_times) {
    try {
      EncodeTime(t[0], t[1], t[2], t[3]);
      FAIL() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Invalid argument to time encode");
    }
  }
}

TEST(DateTimeTest, DecodingRoundsToTheNearestMillisecond) {
  // 0.4 ms past noon rounds down to 12:00:00.000.
  const double noon_and_a_bit = 43831.5 + 0.4 / 86400000.0;
  EXPECT_EQ(DecodeDateTime(TDateTime(noon_and_a_bit)), (TDateTimeParts{2020, 1, 1, 12, 0, 0, 0}));
  // 23:59:59.9996 rounds into the next day.
  const double almost_midnight = 43831.0 + (86400000.0 - 0.4) / 86400000.0;
  EXPECT_EQ(DecodeDateTime(TDateTime(almost_midnight)), (TDateTimeParts{2020, 1, 2, 0, 0, 0, 0}));
  // 10:30:05.007 comes back exactly, to the millisecond.
  const TDateTime t = ComposeDateTime(EncodeDate(2020, 1, 1), EncodeTime(10, 30, 5, 7));
  EXPECT_EQ(DecodeDateTime(t), (TDateTimeParts{2020, 1, 1, 10, 30, 5, 7}));
}

TEST(DateTimeTest, NegativeValuesCountTheTimeBackward) {
  // -1.25 is the day before 1899-12-30, at 06:00.
  EXPECT_EQ(DecodeDateTime(TDateTime(-1.25)), (TDateTimeParts{1899, 12, 29, 6, 0, 0, 0}));
  // For a negative day the time is added away from zero: -1 with 0.25 gives -1.25, not -0.75.
  EXPECT_EQ(ComposeDateTime(TDateTime(-1), 0.25).Value, -1.25);
  EXPECT_EQ(UnixMillisecondsToDateTime(DateTimeToUnixMilliseconds(TDateTime(-1.25))).Value, -1.25);
}

TEST(DateTimeTest, IncMillisecondsMovesAlongTheTimeLine) {
  // Builds a TDateTime from calendar parts.
  const auto at = [](int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
  };
  // One hour in milliseconds, 60 * 60 * 1000.
  constexpr std::int64_t kHour = 3600000;
  const struct {
    TDateTime from;
    std::int64_t by;
    TDateTimeParts to;
  } rows[] = {
      {at(1800, 1, 1, 6, 0), -2 * kHour, {1800, 1, 1, 4, 0, 0, 0}},
      {at(1800, 1, 1, 6, 0), 2 * kHour, {1800, 1, 1, 8, 0, 0, 0}},
      {at(1800, 1, 1, 1, 0), -2 * kHour, {1799, 12, 31, 23, 0, 0, 0}},
      {at(1899, 12, 29, 23, 0), 2 * kHour, {1899, 12, 30, 1, 0, 0, 0}},
      {at(1899, 12, 30, 1, 0), -2 * kHour, {1899, 12, 29, 23, 0, 0, 0}},
      {at(1899, 12, 31, 0, 30), -kHour, {1899, 12, 30, 23, 30, 0, 0}},
      {at(2020, 1, 1, 0, 0), -1, {2019, 12, 31, 23, 59, 59, 999}},
      {at(1, 1, 1, 0, 0), 24 * kHour - 1, {1, 1, 1, 23, 59, 59, 999}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.from.Value);
    EXPECT_EQ(DecodeDateTime(IncMilliseconds(row.from, row.by)), row.to);
  }
  // Stepping before 0001-01-01 00:00:00.000 or past 9999-12-31 23:59:59.999 raises.
  EXPECT_THROW(IncMilliseconds(at(1, 1, 1, 0, 0), -1), EConvertError);
  EXPECT_THROW(IncMilliseconds(at(9999, 12, 31, 23, 59, 59, 999), 1), EConvertError);
}

TEST(DateTimeTest, UnixMillisecondsRoundTrip) {
  // 25569.5 is noon of 1970-01-01, 12 * 3600000 = 43200000 ms.
  EXPECT_EQ(DateTimeToUnixMilliseconds(TDateTime(25569.5)), 43200000);
  EXPECT_EQ(UnixMillisecondsToDateTime(0).Value, 25569.0);
  // Minus half a day is noon of 1969-12-31, 25569 - 0.5.
  EXPECT_EQ(UnixMillisecondsToDateTime(-86400000 / 2).Value, 25568.5);
}

TEST(DateTimeTest, ValuesOutsideTheCalendarRangeRaiseInsteadOfOverflowing) {
  // NaN, infinity and huge magnitudes, then values just outside the range: 2958466.0 is the day
  // after 9999-12-31 and -693594.5 lies before 0001-01-01.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        1e300,
                        -1e300,
                        2958466.0,
                        -693594.5};
  for (const double v : bad) {
    SCOPED_TRACE(v);
    EXPECT_THROW(DecodeDateTime(TDateTime(v)), EConvertError);
    EXPECT_THROW(DateTimeToUnixMilliseconds(TDateTime(v)), EConvertError);
  }
  // The int64 extremes must raise, not wrap while converting to days.
  EXPECT_THROW(UnixMillisecondsToDateTime(std::numeric_limits<std::int64_t>::max()), EConvertError);
  EXPECT_THROW(UnixMillisecondsToDateTime(std::numeric_limits<std::int64_t>::min()), EConvertError);
}

}  // namespace
}  // namespace quillmere
