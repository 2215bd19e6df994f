/*
 * Turns a system-clock instant into local calendar fields with milliseconds, and formats those
 * fields as the logger's three fixed stamps with snprintf into stack buffers.
 */
#include "log/log_time.h"

#include <time.h>

#include <cstdio>

#include "platform/utf.h"
#ifdef _WIN32
#include "platform/datetime.h"
#include "platform/timezone.h"
#endif

namespace quillmere::log {

TLocalTime ToLocalTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since_epoch = time.time_since_epoch();
  auto seconds = duration_cast<std::chrono::seconds>(since_epoch);
  // Round towards minus infinity so that instants before 1970 keep a 0..999 remainder.
  if (seconds > since_epoch) seconds -= std::chrono::seconds(1);
  const auto millis = duration_cast<milliseconds>(since_epoch - seconds).count();
#ifdef _WIN32
  // Windows has no localtime_r; the platform's zone (TZ rules included) gives the offset.
  const std::int64_t local =
      (seconds.count() + UtcOffsetAtUnixSeconds(seconds.count())) * 1000 + millis;
  const TDateTimeParts parts = DecodeDateTime(UnixMillisecondsToDateTime(local));
  return {parts.Year,
          parts.Month,
          parts.Day,
          parts.Hour,
          parts.Minute,
          parts.Second,
          static_cast<int>(millis)};
#else
  const time_t t = static_cast<time_t>(seconds.count());
  std::tm parts{};
  // localtime_r fills a tm owned by the caller, so concurrent calls share no static buffer.
  localtime_r(&t, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,           parts.tm_hour,
          parts.tm_min,         parts.tm_sec,     static_cast<int>(millis)};
#endif
}

TLocalTime LocalNow() {
  return ToLocalTime(std::chrono::system_clock::now());
}

std::string DebugStamp(const TLocalTime& t) {
  char buffer[128];
  // 128 bytes hold all the fields even at full int width (11 characters each), so n is the whole
  // printed length.
  const int n = std::snprintf(buffer, sizeof buffer, "[\xE2\x98\x85%04d-%02d-%02d %02d:%02d:%02d]",
                              t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string RunLineStamp(const TLocalTime& t) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d:%03d", t.Year,
                              t.Month, t.Day, t.Hour, t.Minute, t.Second, t.Millisecond);
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::u16string DateSuffix(const TLocalTime& t) {
  char buffer[128];
  // Fields are zero-padded: year 7, month 3, day 5 give "-0007-03-05".
  const int n = std::snprintf(buffer, sizeof buffer, "-%04d-%02d-%02d", t.Year, t.Month, t.Day);
  return utf::AsciiToUtf16(std::string_view(buffer, static_cast<std::size_t>(n)));
}

}  // namespace quillmere::log
