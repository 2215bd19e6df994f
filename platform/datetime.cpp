/*
 * Converts between calendar fields, Unix milliseconds and the day-count encoding of TDateTime.
 * Dates pass through a day count from 1970 that kEpochDay shifts into the encoding. Values read
 * back are first rounded to whole milliseconds and split into a day and a non-negative time of
 * day, which both decoding and the Unix conversion share. ComposeDateTime rebuilds a value so that
 * the time counts backward on negative days.
 */
#include "platform/datetime.h"

#include <cmath>

#include "platform/exception.h"

namespace quillmere {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date, and back (H. Hinnant's algorithms,
// exact for every date of the supported range).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts January and February in the previous year, so the leap day falls at the end of the
  // counted year: 2000-02-29 is counted in year 1999.
  y -= m <= 2;
  // Floors the division for negative years so that the year within the 400-year era stays in
  // 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  // Reverses DaysFromCivil: the same March-based origin, then the era, the year in it and the day
  // in that year.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

constexpr std::int64_t kEpochDay = 25569;

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

[[noreturn]] void RaiseDateError() {
  throw EConvertError(u"Invalid argument to date encode");
}

// The value rounded to whole milliseconds, split into a day (rounded toward zero, as the
// encoding demands) and the milliseconds of the time of day.
void SplitMilliseconds(TDateTime value, std::int64_t& day, std::int64_t& time_ms) {
  const double v = value.Value;
  // Checks the range before scaling to milliseconds, so llround only ever gets a value that fits
  // 64 bits.
  if (!std::isfinite(v) || v <= static_cast<double>(kMinDateDay - 1) ||
      v >= static_cast<double>(kMaxDateDay + 1)) {
    RaiseDateError();
  }
  const std::int64_t total = std::llround(v * static_cast<double>(kMillisecondsPerDay));
  // Division truncates toward zero, as the encoding needs: -1.25 gives total -108000000, day -1
  // and time_ms 21600000, which is 06:00.
  day = total / kMillisecondsPerDay;
  time_ms = (total < 0 ? -total : total) % kMillisecondsPerDay;
  // Rounding can carry a value just below the next day into it, as 9999-12-31 23:59:59.9999 does,
  // so the day is checked again.
  if (day < kMinDateDay || day > kMaxDateDay) RaiseDateError();
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result) noexcept {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return false;
  }
  const std::int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochDay;
  result = TDateTime(static_cast<double>(days));
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result)) RaiseDateError();
  return result;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& result) noexcept {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999) {
    return false;
  }
  const std::int64_t ms =
      ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
  result = static_cast<double>(ms) / static_cast<double>(kMillisecondsPerDay);
  return true;
}

double EncodeTime(int hour, int minute, int second, int millisecond) {
  double result = 0;
  if (!TryEncodeTime(hour, minute, second, millisecond, result)) {
    throw EConvertError(u"Invalid argument to time encode");
  }
  return result;
}

TDateTime ComposeDateTime(TDateTime date, double time) noexcept {
  // Date -1 with time 0.25 gives -1.25, so the fraction's absolute value stays the time of day.
  return TDateTime(date.Value >= 0 ? date.Value + time : date.Value - time);
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  std::int64_t day = 0;
  std::int64_t time_ms = 0;
  SplitMilliseconds(value, day, time_ms);
  TDateTimeParts parts;
  CivilFromDays(day - kEpochDay, parts.Year, parts.Month, parts.Day);
  const auto t = static_cast<int>(time_ms);
  parts.Hour = t / 3600000;
  parts.Minute = t / 60000 % 60;
  parts.Second = t / 1000 % 60;
  parts.Millisecond = t % 1000;
  return parts;
}

std::int64_t DateTimeToUnixMilliseconds(TDateTime value) {
  std::int64_t day = 0;
  std::int64_t time_ms = 0;
  SplitMilliseconds(value, day, time_ms);
  return (day - kEpochDay) * kMillisecondsPerDay + time_ms;
}

TDateTime UnixMillisecondsToDateTime(std::int64_t milliseconds) {
  // Floor division: the time of day is never negative in this direction.
  std::int64_t day = milliseconds / kMillisecondsPerDay;
  std::int64_t time_ms = milliseconds % kMillisecondsPerDay;
  // Truncating leaves a negative remainder: -1 ms gives day 0 and -1, adjusted to day -1 and
  // 86399999, 23:59:59.999.
  if (time_ms < 0) {
    --day;
    time_ms += kMillisecondsPerDay;
  }
  day += kEpochDay;
  if (day < kMinDateDay || day > kMaxDateDay) RaiseDateError();
  return ComposeDateTime(TDateTime(static_cast<double>(day)),
                         static_cast<double>(time_ms) / static_cast<double>(kMillisecondsPerDay));
}

TDateTime IncMilliseconds(TDateTime value, std::int64_t milliseconds) {
  // Both counts lie within the calendar range, far from overflowing.
  return UnixMillisecondsToDateTime(DateTimeToUnixMilliseconds(value) + milliseconds);
}

}  // namespace quillmere
