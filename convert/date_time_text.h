// Date-times of the conversion library: the instant of a `new Date(n)` constructor in
// local time, and the text form that the text writer writes for a date-time.
//
// Local time is the process's zone (platform/timezone.h). The functions may run on several
// threads at once as long as nobody changes the zone meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include "convert/json_token.h"

namespace quillmere::convert {

// The local date-time of the instant `milliseconds` after 1970-01-01 00:00:00 UTC.
// Raises EConvertError "Invalid argument to date encode" outside the years 1 to 9999.
TDateTime UnixMillisecondsToLocalDateTime(std::int64_t milliseconds);

// The instant of the local date-time `value` as milliseconds after 1970-01-01 00:00:00
// UTC. A local time that occurs twice (when clocks go back) is taken at its first
// occurrence. Raises EConvertError "Invalid argument to date encode" outside the years 1
// to 9999, and ELocalTimeInvalid for a local time that the clocks skip.
std::int64_t LocalDateTimeToUnixMilliseconds(TDateTime value);

// The local date-time `value` as "YYYY-MM-DDTHH:MM:SS.mmm" followed by "Z" when the local
// offset from UTC at that time is zero, else by "+hh:mm" or "-hh:mm" (east of UTC is
// "+"). Raises EConvertError "Invalid argument to date encode" outside the years 1 to
// 9999, and ELocalTimeInvalid for a local time that the clocks skip.
std::u16string DateTimeText(TDateTime value);

}  // namespace quillmere::convert
