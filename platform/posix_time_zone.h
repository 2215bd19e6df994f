// A time zone given as a POSIX TZ rule: "UTC0", "IST-5:30", "EST5EDT,M3.2.0,M11.1.0",
// "ACST-9:30ACDT,M10.1.0,M4.1.0/3", "<+0330>-3:30".
//
// The C libraries of POSIX systems read such rules from TZ themselves; Windows' reads only
// their names and offsets and applies fixed US daylight-saving dates. platform/timezone.cpp
// uses this reading on Windows, so that a TZ rule means there what it means elsewhere.
//
// The rule is: a standard name and offset (hours west of UTC, [+-]hh[:mm[:ss]]), optionally
// a daylight-saving name, its offset (one hour east of the standard one when absent) and
// the two transitions ",start[/time],end[/time]", each "Jn" (day 1 to 365, February 29
// never counted), "n" (day 0 to 365) or "Mm.w.d" (day d, Sunday 0, of week w, 5 the last,
// of month m), the time ([+-]hh[:mm[:ss]], up to 167 hours, 02:00 when absent) being local
// time before the transition. A daylight-saving name without transitions takes the US
// ones, M3.2.0,M11.1.0, as the GNU C library does. Names are three or more letters, or any
// text between "<" and ">".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere::platform {

class TPosixTimeZone {
 public:
  // The zone of `rule`; nothing when it is not a rule of the form above (a zone name such
  // as "Europe/Paris" included).
  static std::optional<TPosixTimeZone> Parse(std::string_view rule);

  // Local time minus UTC, in seconds, at the instant `unix_seconds` (seconds since
  // 1970-01-01 00:00 UTC).
  std::int32_t OffsetAt(std::int64_t unix_seconds) const;

  // A transition date and its local time of day.
  struct TTransition {
    enum class TKind { JulianNoLeap, ZeroBasedDay, MonthWeekDay };
    TKind Kind = TKind::MonthWeekDay;
    int Day = 0;  // Jn and n: the day; Mm.w.d: the weekday d
    int Month = 0;
    int Week = 0;
    std::int32_t Time = 2 * 3600;  // seconds after local midnight
  };

 private:
  TPosixTimeZone() = default;

  std::int32_t FStandard = 0;  // local time minus UTC
  std::int32_t FDaylight = 0;
  bool FHasDaylight = false;
  TTransition FStart;
  TTransition FEnd;
};

}  // namespace quillmere::platform
