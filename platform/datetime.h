// Date-time values: a double counting days since 30 December 1899 00:00, the fraction
// being the time of day (25569.0 is 1 January 1970 00:00, 0.5 is noon).
//
// TDateTime is a distinct type so that overloads can tell a date-time from a plain double.
// For values before 1899-12-30 the integral part (rounded toward zero) is the day and the
// absolute value of the fraction the time of day, so -1.25 is 29 December 1899 06:00.
// Every function here is pure and safe to call from any thread.
#pragma once

#include <cstdint>

namespace quillmere {

struct TDateTime {
  double Value = 0.0;

  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double value) : Value(value) {}
  friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.Value == b.Value; }
};

// The calendar fields of a date-time, split after rounding to the nearest millisecond.
struct TDateTimeParts {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
  friend constexpr bool operator==(const TDateTimeParts&, const TDateTimeParts&) = default;
};

inline constexpr double kUnixEpochDate = 25569.0;  // 1970-01-01 00:00
inline constexpr std::int64_t kMillisecondsPerDay = 86400000;
// The supported calendar range: 0001-01-01 up to 9999-12-31 23:59:59.999.
inline constexpr std::int64_t kMinDateDay = -693593;  // 0001-01-01
inline constexpr std::int64_t kMaxDateDay = 2958465;  // 9999-12-31

// A Gregorian date (year 1 to 9999) as a day count. Raises EConvertError
// "Invalid argument to date encode" for an impossible date.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& result) noexcept;

// A time of day as a fraction of a day. Raises EConvertError "Invalid argument to time
// encode" unless hour < 24, minute < 60, second < 60 and millisecond < 1000.
double EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& result) noexcept;

// A day count and a time fraction put together (the time counts backward from a negative day),
// as DecodeDateTime splits them again. Date and time are never simply added: before
// 1899-12-30 that would move the value forward by twice the time.
TDateTime ComposeDateTime(TDateTime date, double time) noexcept;

// `value` moved by `milliseconds` (back for a negative count) on the time line, across
// 1899-12-30 too; not by adding to the encoded number, which before that day counts the
// time of day backward. Rounds to the millisecond first; raises EConvertError "Invalid
// argument to date encode" when `value` or the result lies outside years 1 to 9999.
TDateTime IncMilliseconds(TDateTime value, std::int64_t milliseconds);

// Splits a date-time into calendar fields after rounding it to the nearest millisecond.
// A value that is not finite or lies outside years 1 to 9999 raises EConvertError
// "Invalid argument to date encode".
TDateTimeParts DecodeDateTime(TDateTime value);

// Milliseconds since 1970-01-01 00:00 of the calendar fields of `value` (rounded to the
// millisecond; same errors as DecodeDateTime), and back (same range, same error).
std::int64_t DateTimeToUnixMilliseconds(TDateTime value);
TDateTime UnixMillisecondsToDateTime(std::int64_t milliseconds);

}  // namespace quillmere
