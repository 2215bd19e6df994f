#include "platform/timezone.h"

#include <time.h>  // localtime_r, tzset, tm_gmtoff: the C library's zone database

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/posix_time_zone.h"
#endif

#include "platform/utf.h"

namespace quillmere {

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

#ifdef _WIN32

// Windows has no zone database: its C library reads a TZ rule's names and offsets only and
// gives every daylight-saving zone the US dates. A TZ rule is read here instead
// (platform/posix_time_zone.h); without TZ, or with a TZ that is no rule (a zone name), the
// zone is the system's, with the daylight-saving dates of the year in question.
std::int32_t SystemOffsetAtUnixSeconds(std::int64_t seconds) {
  // FILETIME counts 100 ns from 1601-01-01; SYSTEMTIME reaches the year 30827.
  constexpr std::int64_t kSecondsFrom1601 = 11644473600;
  constexpr std::int64_t kLastSecond = 910692730085;
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return 0;
  const std::int32_t standard = -static_cast<std::int32_t>(zone.Bias) * 60;
  if (seconds < -kSecondsFrom1601 || seconds > kLastSecond) return standard;
  const auto ticks = static_cast<std::uint64_t>(seconds + kSecondsFrom1601) * 10000000u;
  FILETIME utc_file{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{};
  if (!FileTimeToSystemTime(&utc_file, &utc)) return standard;
  // The zone's rules of that year (SystemTimeToTzSpecificLocalTimeEx would pick them
  // itself, but Wine lacks it).
  TIME_ZONE_INFORMATION rules{};
  if (!GetTimeZoneInformationForYear(utc.wYear, &zone, &rules)) return standard;
  SYSTEMTIME local{};
  FILETIME local_file{};
  if (!SystemTimeToTzSpecificLocalTime(&rules, &utc, &local) ||
      !SystemTimeToFileTime(&local, &local_file)) {
    return standard;
  }
  const std::uint64_t local_ticks =
      (static_cast<std::uint64_t>(local_file.dwHighDateTime) << 32) | local_file.dwLowDateTime;
  return static_cast<std::int32_t>(
      (static_cast<std::int64_t>(local_ticks) - static_cast<std::int64_t>(ticks)) / 10000000);
}

// The zone's offset at a UTC instant given in seconds since 1970.
std::int32_t OffsetAtUnixSeconds(std::int64_t seconds) {
  const char* rule = std::getenv("TZ");
  if (rule != nullptr && *rule != '\0') {
    if (const std::optional<platform::TPosixTimeZone> zone =
            platform::TPosixTimeZone::Parse(rule)) {
      return zone->OffsetAt(seconds);
    }
  }
  return SystemOffsetAtUnixSeconds(seconds);
}

// TZ is read afresh at every call.
void ReadZoneSettings() {}

#else

// The zone's offset at a UTC instant given in seconds since 1970.
std::int32_t OffsetAtUnixSeconds(std::int64_t seconds) {
  const auto t = static_cast<time_t>(seconds);
  struct tm fields {};
  if (localtime_r(&t, &fields) == nullptr) return 0;
  return static_cast<std::int32_t>(fields.tm_gmtoff);
}

// Makes the C library read TZ again.
void ReadZoneSettings() {
  tzset();
}

#endif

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

std::int32_t UtcOffsetAtUnixSeconds(std::int64_t seconds) {
  ReadZoneSettings();
  return OffsetAtUnixSeconds(seconds);
}

std::int32_t UtcOffsetAtUtc(TDateTime utc) {
  return UtcOffsetAtUnixSeconds(FloorDiv(DateTimeToUnixMilliseconds(utc), 1000));
}

std::int32_t UtcOffsetAtLocal(TDateTime local) {
  const std::int64_t seconds = FloorDiv(DateTimeToUnixMilliseconds(local), 1000);
  ReadZoneSettings();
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
