// Sets the process's time zone (TZ) for the life of a scope and restores it afterwards.
// The zones are POSIX rules, so the tests need no zone database (Windows has none:
// platform/timezone.cpp reads the rule itself there).
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace quillmere::testing {

inline constexpr const char* kZoneUtc = "UTC0";
// New York: UTC-5, daylight saving UTC-4 from the second Sunday of March 02:00 to the
// first Sunday of November 02:00.
inline constexpr const char* kZoneNewYork = "EST5EDT,M3.2.0,M11.1.0";
// Kolkata: UTC+5:30, no daylight saving.
inline constexpr const char* kZoneKolkata = "IST-5:30";
// Adelaide: UTC+9:30, daylight saving UTC+10:30 from the first Sunday of October 02:00 to
// the first Sunday of April 03:00.
inline constexpr const char* kZoneAdelaide = "ACST-9:30ACDT,M10.1.0,M4.1.0/3";

// TZ set to `zone`, or removed for null, and the C library told.
inline void SetTimeZone(const char* zone) {
#ifdef _WIN32
  _putenv_s("TZ", zone != nullptr ? zone : "");
  _tzset();
#else
  if (zone != nullptr) {
    setenv("TZ", zone, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
#endif
}

class TimeZoneScope {
 public:
  explicit TimeZoneScope(const char* zone) {
    if (const char* old = getenv("TZ")) old_ = old;
    SetTimeZone(zone);
  }
  TimeZoneScope(const TimeZoneScope&) = delete;
  TimeZoneScope& operator=(const TimeZoneScope&) = delete;
  ~TimeZoneScope() { SetTimeZone(old_ ? old_->c_str() : nullptr); }

 private:
  std::optional<std::string> old_;
};

}  // namespace quillmere::testing
