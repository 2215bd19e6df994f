#include "platform/timezone.h"

#include <time.h>  // localtime_r, tzset, tm_gmtoff: the C library's zone database

#include <cstdio>
#include <string>

#include "platform/utf.h"

namespace quillmere {

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The zone's offset at a UTC instant given in seconds since 1970.
std::int32_t OffsetAtUnixSeconds(std::int64_t seconds) {
  const auto t = static_cast<time_t>(seconds);
  struct tm fields {};
  if (localtime_r(&t, &fields) == nullptr) return 0;
  return static_cast<std::int32_t>(fields.tm_gmtoff);
}

[[noreturn]] void RaiseInvalidLocalTime(TDateTime local) {
  const TDateTimeParts p = DecodeDateTime(local);
  char text[64];
  std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", p.Year, p.Month, p.Day, p.Hour,
                p.Minute, p.Second);
  throw ELocalTimeInvalid(u"The given \"" + utf::AsciiToUtf16(text) +
                          u"\" local time is invalid (situated within the missing period prior "
                          u"to DST).");
}

}  // namespace

std::int32_t UtcOffsetAtUtc(TDateTime utc) {
  const std::int64_t ms = DateTimeToUnixMilliseconds(utc);
  tzset();
  return OffsetAtUnixSeconds(FloorDiv(ms, 1000));
}

std::int32_t UtcOffsetAtLocal(TDateTime local) {
  const std::int64_t seconds = FloorDiv(DateTimeToUnixMilliseconds(local), 1000);
  tzset();
  // The local clock reading taken as UTC lies within a day of the true instant, so the
  // offsets a day before, at and a day after it include the one in force (zones change
  // their offset at most once within two days). An offset is right when the instant it
  // gives has that very offset; none is right inside a gap, two are inside a fold, where
  // the earlier offset, tried first, wins.
  const std::int32_t candidates[] = {OffsetAtUnixSeconds(seconds - 86400),
                                     OffsetAtUnixSeconds(seconds),
                                     OffsetAtUnixSeconds(seconds + 86400)};
  for (const std::int32_t offset : candidates) {
    if (OffsetAtUnixSeconds(seconds - offset) == offset) return offset;
  }
  RaiseInvalidLocalTime(local);
}

TDateTime LocalToUtc(TDateTime local) {
  const std::int32_t offset = UtcOffsetAtLocal(local);
  return UnixMillisecondsToDateTime(DateTimeToUnixMilliseconds(local) -
                                    static_cast<std::int64_t>(offset) * 1000);
}

TDateTime UtcToLocal(TDateTime utc) {
  const std::int32_t offset = UtcOffsetAtUtc(utc);
  return UnixMillisecondsToDateTime(DateTimeToUnixMilliseconds(utc) +
                                    static_cast<std::int64_t>(offset) * 1000);
}

}  // namespace quillmere
