/*
 * Reads a POSIX TZ rule into a standard offset, a daylight offset and two transition dates, and
 * answers the UTC offset at any instant. Parse drives TRuleReader, a cursor over the text, in a
 * fixed order: name, offset, then an optional daylight name, offset and the two transitions. It
 * gives up at the first Read or Skip that returns false. OffsetAt converts the transitions of the
 * instant's year into UTC instants with TransitionLocalSeconds, which builds on the day counting
 * of DaysFromCivil, YearOfDays and DaysInMonth.
 */
#include "platform/posix_time_zone.h"

#include <cctype>

namespace quillmere::platform {

namespace {

// Rounds toward negative infinity: FloorDiv(-1, 400) is -1 where plain division gives 0. This
// places dates before 1970 and years before 0 in the right era.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // Counting years from March puts February 29 at the end of the year. Traced for 1970-01-01: year
  // 1969, era 4, year_of_era 369, shifted_month 10, day_of_year 306, day_of_era 135080, and 4 *
  // 146097 + 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(year, 400);
  const std::int64_t year_of_era = year - era * 400;
  const int shifted_month = month > 2 ? month - 3 : month + 9;
  const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The year of a day counted from 1970-01-01.
std::int64_t YearOfDays(std::int64_t days) {
  // Inverts DaysFromCivil over March-based years. Shifted months 10 and 11 are January and
  // February, which belong to the next civil year, hence the final + 1. Day 0 gives era 4,
  // day_of_era 135080, year_of_era 369, day_of_year 306 and shifted_month 10, so 1969 + 1 = 1970.
  days += 719468;
  const std::int64_t era = FloorDiv(days, 146097);
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  return year_of_era + era * 400 + (shifted_month >= 10 ? 1 : 0);
}

bool IsLeapYear(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `month` must lie in 1..12. ReadTransition checks this for Mm.w.d rules.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads the rule from left to right; every Read returns false where the text does not fit.
class TRuleReader {
 public:
  explicit TRuleReader(std::string_view text) : FText(text) {}

  bool AtEnd() const { return FPosition == FText.size(); }
  bool Peek(char c) const { return !AtEnd() && FText[FPosition] == c; }
  bool Skip(char c) {
    if (!Peek(c)) return false;
    ++FPosition;
    return true;
  }

  bool ReadName() {
    // A quoted name such as "<+0330>" may hold any characters but must not be empty. An unquoted
    // name is the run of letters and needs at least three.
    if (Skip('<')) {
      const std::size_t close = FText.find('>', FPosition);
      if (close == std::string_view::npos || close == FPosition) return false;
      FPosition = close + 1;
      return true;
    }
    const std::size_t start = FPosition;
    while (!AtEnd() && std::isalpha(static_cast<unsigned char>(FText[FPosition])) != 0) {
      ++FPosition;
    }
    return FPosition - start >= 3;
  }

  // A decimal number of at most `max` (digits only).
  bool ReadNumber(int max, int& value) {
    const std::size_t start = FPosition;
    value = 0;
    while (!AtEnd() && std::isdigit(static_cast<unsigned char>(FText[FPosition])) != 0) {
      value = value * 10 + (FText[FPosition] - '0');
      // Stops at the first digit that pushes the value past `max`, so the int cannot overflow;
      // "25" with max 24 fails. A run of no digits fails too.
      if (value > max) return false;
      ++FPosition;
    }
    return FPosition > start;
  }

  // [+-]hh[:mm[:ss]] in seconds, hours at most `max_hours`.
  bool ReadDuration(int max_hours, std::int32_t& seconds) {
    // Reads an optional sign, then hours, with minutes and seconds each capped at 59. "-5:30"
    // gives -19800.
    const bool negative = Skip('-');
    if (!negative) Skip('+');
    int hours = 0;
    int minutes = 0;
    int secs = 0;
    if (!ReadNumber(max_hours, hours)) return false;
    if (Skip(':')) {
      if (!ReadNumber(59, minutes)) return false;
      if (Skip(':') && !ReadNumber(59, secs)) return false;
    }
    seconds = hours * 3600 + minutes * 60 + secs;
    if (negative) seconds = -seconds;
    return true;
  }

  bool StartsDuration() const {
    return !AtEnd() && (FText[FPosition] == '+' || FText[FPosition] == '-' ||
                        std::isdigit(static_cast<unsigned char>(FText[FPosition])) != 0);
  }

  bool ReadTransition(TPosixTimeZone::TTransition& transition) {
    using TKind = TPosixTimeZone::TTransition::TKind;
    if (Skip('J')) {
      transition.Kind = TKind::JulianNoLeap;
      // Jn has no day 0: J1 is January 1.
      if (!ReadNumber(365, transition.Day) || transition.Day < 1) return false;
    } else if (Skip('M')) {
      transition.Kind = TKind::MonthWeekDay;
      if (!ReadNumber(12, transition.Month) || transition.Month < 1 || !Skip('.') ||
          !ReadNumber(5, transition.Week) || transition.Week < 1 || !Skip('.') ||
          !ReadNumber(6, transition.Day)) {
        return false;
      }
    } else {
      transition.Kind = TKind::ZeroBasedDay;
      if (!ReadNumber(365, transition.Day)) return false;
    }
    // Without "/time" the transition keeps its Time, which is 02:00 by the member's default.
    if (Skip('/')) return ReadDuration(167, transition.Time);
    return true;
  }

 private:
  std::string_view FText;
  std::size_t FPosition = 0;
};

// Seconds from 1970-01-01 00:00 to the local time of `transition` in `year`.
std::int64_t TransitionLocalSeconds(const TPosixTimeZone::TTransition& transition,
                                    std::int64_t year) {
  using TKind = TPosixTimeZone::TTransition::TKind;
  std::int64_t days = DaysFromCivil(year, 1, 1);
  switch (transition.Kind) {
    case TKind::JulianNoLeap:
      // Jn never counts February 29, so in a leap year every day from J60 on moves up by one and
      // J60 is March 1 in every year.
      days += transition.Day - 1 + (IsLeapYear(year) && transition.Day >= 60 ? 1 : 0);
      break;
    case TKind::ZeroBasedDay:
      days += transition.Day;
      break;
    case TKind::MonthWeekDay: {
      const std::int64_t first = DaysFromCivil(year, transition.Month, 1);
      // 1970-01-01 was a Thursday (weekday 4).
      const auto first_weekday = static_cast<int>(first + 4 - FloorDiv(first + 4, 7) * 7);
      // Finds the first occurrence of weekday d in the month, then adds whole weeks. For M3.2.0 in
      // 2024, March 1 is a Friday (5), so day = 1 + (0 - 5 + 7) % 7 + 7 = 10. Week 5 may overshoot
      // the month; the loop then steps back to the last such weekday.
      int day = 1 + (transition.Day - first_weekday + 7) % 7 + (transition.Week - 1) * 7;
      while (day > DaysInMonth(year, transition.Month)) day -= 7;
      days = first + day - 1;
      break;
    }
  }
  // The time may be negative or up to 167 hours, which moves the instant into another day.
  return days * 86400 + transition.Time;
}

}  // namespace

std::optional<TPosixTimeZone> TPosixTimeZone::Parse(std::string_view rule) {
  TRuleReader reader(rule);
  TPosixTimeZone zone;
  std::int32_t west = 0;
  // Offsets count west of UTC, so "EST5" reads west = 18000 and gives a standard offset of -18000
  // seconds.
  if (!reader.ReadName() || !reader.ReadDuration(24, west)) return std::nullopt;
  zone.FStandard = -west;
  if (reader.AtEnd()) return zone;
  if (!reader.ReadName()) return std::nullopt;
  zone.FHasDaylight = true;
  // The daylight offset defaults to one hour east of the standard offset unless an offset follows
  // the name.
  zone.FDaylight = zone.FStandard + 3600;
  if (reader.StartsDuration()) {
    if (!reader.ReadDuration(24, west)) return std::nullopt;
    zone.FDaylight = -west;
  }
  if (reader.AtEnd()) {
    // With no transitions given, daylight time runs from the second Sunday of March to the first
    // Sunday of November, both at 02:00. The fields are Kind, Day, Month, Week, Time.
    zone.FStart = {TTransition::TKind::MonthWeekDay, 0, 3, 2, 2 * 3600};
    zone.FEnd = {TTransition::TKind::MonthWeekDay, 0, 11, 1, 2 * 3600};
    return zone;
  }
  if (!reader.Skip(',') || !reader.ReadTransition(zone.FStart) || !reader.Skip(',') ||
      !reader.ReadTransition(zone.FEnd) || !reader.AtEnd()) {
    return std::nullopt;
  }
  return zone;
}

std::int32_t TPosixTimeZone::OffsetAt(std::int64_t unix_seconds) const {
  if (!FHasDaylight) return FStandard;
  // The year is taken in standard local time, the same clock in which the start transition is
  // read.
  const std::int64_t year = YearOfDays(FloorDiv(unix_seconds + FStandard, 86400));
  // The start is read in standard time, the end in daylight-saving time.
  const std::int64_t start = TransitionLocalSeconds(FStart, year) - FStandard;
  const std::int64_t end = TransitionLocalSeconds(FEnd, year) - FDaylight;
  // When the start falls after the end within the year (October to April, say), daylight time is
  // everything outside [end, start).
  const bool daylight = start < end ? (start <= unix_seconds && unix_seconds < end)
                                    : !(end <= unix_seconds && unix_seconds < start);
  return daylight ? FDaylight : FStandard;
}

}  // namespace quillmere::platform
