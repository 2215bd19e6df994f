/*
 * Converts instants in Unix milliseconds to and from local date-times through the platform's
 * UTC/local conversion. It also writes a local date-time as fixed-width text with its UTC offset,
 * each field zero-padded by AppendDigits.
 */
#include "convert/date_time_text.h"

#include "platform/timezone.h"

namespace quillmere::convert {

namespace {

// Collects the digits least significant first, then pads with zeros to `width` and appends them in
// reading order: value 7 with width 2 gives "07", and a value wider than `width` is kept whole.
void AppendDigits(std::u16string& out, int value, int width) {
  char16_t digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) out += u'0';
  while (n > 0) out += digits[--n];
}

}  // namespace

TDateTime UnixMillisecondsToLocalDateTime(std::int64_t milliseconds) {
  return UtcToLocal(UnixMillisecondsToDateTime(milliseconds));
}

std::int64_t LocalDateTimeToUnixMilliseconds(TDateTime value) {
  return DateTimeToUnixMilliseconds(LocalToUtc(value));
}

std::u16string DateTimeText(TDateTime value) {
  const TDateTimeParts parts = DecodeDateTime(value);
  const std::int32_t offset = UtcOffsetAtLocal(value);
  std::u16string text;
  // 23 units for the date and time fields, plus 6 for "+hh:mm".
  text.reserve(29);
  AppendDigits(text, parts.Year, 4);
  text += u'-';
  AppendDigits(text, parts.Month, 2);
  text += u'-';
  AppendDigits(text, parts.Day, 2);
  text += u'T';
  AppendDigits(text, parts.Hour, 2);
  text += u':';
  AppendDigits(text, parts.Minute, 2);
  text += u':';
  AppendDigits(text, parts.Second, 2);
  text += u'.';
  AppendDigits(text, parts.Millisecond, 3);
  if (offset == 0) {
    text += u'Z';
  } else {
    // The offset is in seconds: -19800 gives 330 minutes, written "-05:30"; seconds below a whole
    // minute are dropped.
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    text += offset < 0 ? u'-' : u'+';
    AppendDigits(text, minutes / 60, 2);
    text += u':';
    AppendDigits(text, minutes % 60, 2);
  }
  return text;
}

}  // namespace quillmere::convert
