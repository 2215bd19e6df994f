// The local time zone of the process.
//
// The zone is the C library's: the TZ environment variable when set (a zone name such as
// "America/New_York" or a POSIX rule such as "EST5EDT,M3.2.0,M11.1.0"), else the system's
// zone. On Windows TZ counts when it is a POSIX rule (read by platform/posix_time_zone.h);
// otherwise the zone is the system's, through its time-zone API. It is looked up afresh at every call, so a program (or a test) that changes TZ and
// calls tzset() sees the new zone at once. The functions are safe to call from several
// threads as long as nobody changes TZ meanwhile.
#pragma once

#include <cstdint>

#include "platform/datetime.h"
#include "platform/exception.h"

namespace quillmere {

// A local date-time that does not exist in the local zone because the clocks skip it at
// the start of daylight-saving time. Message: "The given "<date-time>" local time is
// invalid (situated within the missing period prior to DST).", the date-time written as
// yyyy-mm-dd hh:nn:ss.
class ELocalTimeInvalid : public Exception {
 public:
  using Exception::Exception;
};

// Local time minus UTC, in seconds, at the given UTC instant.
std::int32_t UtcOffsetAtUtc(TDateTime utc);
// The same at an instant given in seconds since 1970-01-01 00:00 UTC.
std::int32_t UtcOffsetAtUnixSeconds(std::int64_t seconds);

// Local time minus UTC, in seconds, in force at the given local date-time. Inside a
// daylight-saving fold (a local time that occurs twice) the offset of the first occurrence
// is used. Raises ELocalTimeInvalid for a local time inside a daylight-saving gap.
std::int32_t UtcOffsetAtLocal(TDateTime local);

// Local date-time to UTC: subtracts UtcOffsetAtLocal (same errors).
TDateTime LocalToUtc(TDateTime local);

// UTC to local date-time.
TDateTime UtcToLocal(TDateTime utc);

// Both conversions also raise EConvertError "Invalid argument to date encode" for a value
// outside years 1 to 9999 (DecodeDateTime).

}  // namespace quillmere
