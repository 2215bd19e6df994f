#include "convert/date_time_text.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "platform/exception.h"

namespace quillmere::convert {

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
// Day 0 of a date-time, 1899-12-30, counted from 1970-01-01.
constexpr std::int64_t kDateTimeEpochDays = -25'569;

[[noreturn]] void RaiseDateError() {
  throw EConvertError(u"Invalid argument to date encode");
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct TCivil {
  std::int64_t Year;
  unsigned Month;
  unsigned Day;
};

TCivil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// A date-time's day and time of day. Before day 0 the fraction still counts forward
// from midnight: -1.25 is 1899-12-29 06:00.
void Decode(TDateTime value, std::int64_t& days, std::int64_t& millisecond_of_day) {
  if (!std::isfinite(value.Value) || std::fabs(value.Value) > 3'000'000) RaiseDateError();
  const double whole = std::trunc(value.Value);
  days = static_cast<std::int64_t>(whole);
  millisecond_of_day = std::llround(std::fabs(value.Value - whole) * kMillisecondsPerDay);
  if (millisecond_of_day >= kMillisecondsPerDay) {
    millisecond_of_day -= kMillisecondsPerDay;
    days += value.Value < 0 ? -1 : 1;
  }
}

// Decode, and the civil date of the day, which must fall in the years 1 to 9999.
TCivil DecodeDate(TDateTime value, std::int64_t& days, std::int64_t& millisecond_of_day) {
  Decode(value, days, millisecond_of_day);
  const TCivil date = CivilFromDays(days + kDateTimeEpochDays);
  if (date.Year < 1 || date.Year > 9999) RaiseDateError();
  return date;
}

void AppendDigits(std::u16string& out, std::int64_t value, int width) {
  char16_t digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) out += u'0';
  while (n > 0) out += digits[--n];
}

// Seconds east of UTC of the local time given by its fields; mktime picks one reading of
// an ambiguous time and moves a time in a gap forward.
std::int64_t LocalOffsetSeconds(const TCivil& date, std::int64_t millisecond_of_day) {
  std::tm fields{};
  const std::int64_t seconds_of_day = millisecond_of_day / 1000;
  fields.tm_year = static_cast<int>(date.Year - 1900);
  fields.tm_mon = static_cast<int>(date.Month) - 1;
  fields.tm_mday = static_cast<int>(date.Day);
  fields.tm_hour = static_cast<int>(seconds_of_day / 3600);
  fields.tm_min = static_cast<int>(seconds_of_day / 60 % 60);
  fields.tm_sec = static_cast<int>(seconds_of_day % 60);
  fields.tm_isdst = -1;
  const std::time_t instant = std::mktime(&fields);
  if (instant == static_cast<std::time_t>(-1)) return 0;
  // mktime normalised the fields to the local time it chose; compare them with UTC.
  const std::int64_t as_utc =
      DaysFromCivil(fields.tm_year + 1900, static_cast<unsigned>(fields.tm_mon + 1),
                    static_cast<unsigned>(fields.tm_mday)) *
          86400 +
      fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
  return as_utc - static_cast<std::int64_t>(instant);
}

}  // namespace

TDateTime UnixMillisecondsToLocalDateTime(std::int64_t milliseconds) {
  std::int64_t seconds = milliseconds / 1000;
  std::int64_t millis = milliseconds % 1000;
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  if (seconds < std::numeric_limits<std::time_t>::min() ||
      seconds > std::numeric_limits<std::time_t>::max()) {
    RaiseDateError();
  }
  const auto instant = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&instant, &local) == nullptr) RaiseDateError();
  const std::int64_t year = static_cast<std::int64_t>(local.tm_year) + 1900;
  if (year < 1 || year > 9999) RaiseDateError();
  const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(local.tm_mon + 1),
                                          static_cast<unsigned>(local.tm_mday)) -
                            kDateTimeEpochDays;
  const double fraction =
      static_cast<double>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 +
                          millis) /
      kMillisecondsPerDay;
  const auto whole = static_cast<double>(days);
  return TDateTime{days < 0 ? whole - fraction : whole + fraction};
}

std::int64_t LocalDateTimeToUnixMilliseconds(TDateTime value) {
  std::int64_t days = 0;
  std::int64_t millisecond_of_day = 0;
  const TCivil date = DecodeDate(value, days, millisecond_of_day);
  const std::int64_t local_milliseconds =
      (days + kDateTimeEpochDays) * kMillisecondsPerDay + millisecond_of_day;
  return local_milliseconds - LocalOffsetSeconds(date, millisecond_of_day) * 1000;
}

std::u16string DateTimeText(TDateTime value) {
  std::int64_t days = 0;
  std::int64_t millisecond_of_day = 0;
  const TCivil date = DecodeDate(value, days, millisecond_of_day);

  std::u16string text;
  text.reserve(29);
  AppendDigits(text, date.Year, 4);
  text += u'-';
  AppendDigits(text, date.Month, 2);
  text += u'-';
  AppendDigits(text, date.Day, 2);
  text += u'T';
  AppendDigits(text, millisecond_of_day / 3'600'000, 2);
  text += u':';
  AppendDigits(text, millisecond_of_day / 60'000 % 60, 2);
  text += u':';
  AppendDigits(text, millisecond_of_day / 1000 % 60, 2);
  text += u'.';
  AppendDigits(text, millisecond_of_day % 1000, 3);

  const std::int64_t offset = LocalOffsetSeconds(date, millisecond_of_day);
  if (offset == 0) {
    text += u'Z';
  } else {
    const std::int64_t minutes = (offset < 0 ? -offset : offset) / 60;
    text += offset < 0 ? u'-' : u'+';
    AppendDigits(text, minutes / 60, 2);
    text += u':';
    AppendDigits(text, minutes % 60, 2);
  }
  return text;
}

}  // namespace quillmere::convert
