/*
 * Converts between the model's values and text: integers, floats and Booleans to ASCII text, text
 * back to integers and floats, date-times to and from ISO 8601 or "/Date(ms)/" text, and variant
 * type codes to model kinds. The integer readers share ParseIntegerBits, which yields a masked bit
 * pattern that each Try function narrows to its own type. The throwing integer readers fall back
 * to TextToFloat and FloatToInt64 when the integer syntax fails. TDateTextReader is a cursor used
 * only by JSONToDateTime, and FormatParts builds the text for both date-time writers.
 */
#include "model/json_convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>

#include "model/json_errors.h"
#include "platform/float_text.h"
#include "platform/hex_digit.h"
#include "platform/timezone.h"
#include "platform/variant.h"

namespace quillmere::json {

// ---------------------------------------------------------------------------------------
// Numbers to text
// ---------------------------------------------------------------------------------------

TJsonString IntToText(std::int64_t value) {
  // 24 chars hold the longest 64-bit decimal, "-9223372036854775808" (20 chars), so to_chars
  // cannot run out of room and result.ptr marks the end of the digits.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return TJsonString::FromAscii(std::string_view(buffer, result.ptr - buffer));
}

TJsonString UIntToText(std::uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return TJsonString::FromAscii(std::string_view(buffer, result.ptr - buffer));
}

TJsonString FloatToText(double value) {
  char buffer[kMaxGeneralFloatLength];
  // The separator is passed as '.', the decimal separator of JsonFormatSettings.
  const std::size_t length = FormatGeneralFloat(value, buffer, '.');
  return TJsonString::FromAscii(std::string_view(buffer, length));
}

TJsonString BoolToText(bool value) {
  return value ? u"true"_jl : u"false"_jl;
}

// ---------------------------------------------------------------------------------------
// Text to numbers
// ---------------------------------------------------------------------------------------

namespace {

// The integer syntax for a target of `bits` bits. The result is the target's bit pattern
// (two's complement for a negative value) in the low `bits` bits.
bool ParseIntegerBits(std::u16string_view text, unsigned bits, bool is_signed,
                      std::uint64_t& result) noexcept {
  // All ones in the low `bits` bits; 64 bits is handled apart because shifting a 64-bit value by
  // 64 is undefined.
  const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == u' ') ++i;
  bool negative = false;
  // Only '-' sets negative; a '+' is consumed and ignored.
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  bool hex = false;
  // A single "$", "x" or "X" introduces hex; "0x" needs two characters, hence the i + 1 < n guard.
  if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // Nothing left after spaces, sign and prefix means no digits, so "", "-" and "$" all fail.
  if (i == n) return false;
  std::uint64_t magnitude = 0;
  if (hex) {
    for (; i < n; ++i) {
      const int d = HexDigitValue(text[i]);
      // Refuses a shift that would push bits above the mask: for 32 bits mask >> 4 is 0x0FFFFFFF,
      // so a ninth significant hex digit fails, while leading zeros keep magnitude at 0 and pass.
      if (d < 0 || magnitude > (mask >> 4)) return false;
      magnitude = (magnitude << 4) | static_cast<unsigned>(d);
    }
  } else {
    // The largest magnitude the target holds with this sign.
    const std::uint64_t limit =
        is_signed ? (negative ? (mask >> 1) + 1 : mask >> 1) : (negative ? 0 : mask);
    for (; i < n; ++i) {
      const char16_t c = text[i];
      // Any other character, trailing spaces included, fails the whole parse.
      if (c < u'0' || c > u'9') return false;
      const auto d = static_cast<unsigned>(c - u'0');
      // Tests magnitude * 10 + d <= limit without overflowing. For a signed 32-bit target limit is
      // 2147483647: after "214748364" a 7 passes since (2147483647 - 7) / 10 = 214748364, an 8
      // fails since (2147483647 - 8) / 10 = 214748363.
      if (magnitude > (limit - d) / 10) return false;
      magnitude = magnitude * 10 + d;
    }
  }
  // Negation as two's complement inside the mask: "-1" for 32 bits gives ~1 + 1 masked to
  // 0xFFFFFFFF, which TryTextToInt32 turns into -1.
  result = (negative ? (~magnitude + 1) : magnitude) & mask;
  return true;
}

}  // namespace

bool TryTextToInt32(std::u16string_view text, std::int32_t& value) noexcept {
  std::uint64_t bits = 0;
  if (!ParseIntegerBits(text, 32, true, bits)) return false;
  // Through uint32_t first so the low 32 bits become the int32 pattern.
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
  return true;
}

bool TryTextToInt64(std::u16string_view text, std::int64_t& value) noexcept {
  std::uint64_t bits = 0;
  if (!ParseIntegerBits(text, 64, true, bits)) return false;
  value = static_cast<std::int64_t>(bits);
  return true;
}

bool TryTextToUInt64(std::u16string_view text, std::uint64_t& value) noexcept {
  return ParseIntegerBits(text, 64, false, value);
}

std::int32_t TextToInt32(std::u16string_view text) {
  std::int32_t value = 0;
  if (TryTextToInt32(text, value)) return value;
  // Text that fails the integer syntax, such as "2.9" or "1e3", is read as a float and truncated
  // toward zero: 2.9 gives 2, 1e3 gives 1000.
  return static_cast<std::int32_t>(FloatToInt64(TextToFloat(text)));
}

std::int64_t TextToInt64(std::u16string_view text) {
  std::int64_t value = 0;
  if (TryTextToInt64(text, value)) return value;
  return FloatToInt64(TextToFloat(text));
}

std::uint64_t TextToUInt64(std::u16string_view text) {
  std::uint64_t value = 0;
  if (TryTextToUInt64(text, value)) return value;
  // Read through the signed conversion, so a float at or above 2^63 saturates to 2^63 - 1 before
  // the cast to unsigned.
  return static_cast<std::uint64_t>(FloatToInt64(TextToFloat(text)));
}

double TextToFloat(std::u16string_view text) {
  // Validate the syntax while copying the number (without spaces and "+") as ASCII, and
  // note where its first significant digit lies in decimal terms, which tells an overflow
  // from an underflow when the conversion reports a value out of range.
  std::string ascii;
  ascii.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && text[i] == u' ') ++i;
  // The sign is copied only when it is '-', because std::from_chars rejects a leading '+'.
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') ascii.push_back('-');
    ++i;
  }
  std::size_t digits = 0;
  std::int64_t magnitude = 0;  // decimal exponent of the first significant digit, roughly
  bool significant = false;
  // Integer digits count into magnitude from the first nonzero one: "00123" gives 3, "0" gives 0.
  for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
    ascii.push_back(static_cast<char>(text[i]));
    if (text[i] != u'0') significant = true;
    if (significant) ++magnitude;
  }
  if (i < n && text[i] == u'.') {
    ascii.push_back('.');
    for (++i; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
      ascii.push_back(static_cast<char>(text[i]));
      // Before the first nonzero digit each fractional zero lowers magnitude, so "0.00123" gives
      // -2; after it, fraction digits leave magnitude unchanged.
      if (!significant) {
        if (text[i] != u'0')
          significant = true;
        else
          --magnitude;
      }
    }
  }
  // At least one digit in the integer or fraction part: ".5" passes this check, "." and "-" raise.
  if (digits == 0) RaiseInvalidFloat(text);
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ascii.push_back('e');
    ++i;
    bool exponent_negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
      exponent_negative = text[i] == u'-';
      if (exponent_negative) ascii.push_back('-');
      ++i;
    }
    std::size_t exponent_digits = 0;
    std::int64_t exponent = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++exponent_digits) {
      ascii.push_back(static_cast<char>(text[i]));
      // The exponent stops growing once it reaches 100000 (at most 999999), which keeps magnitude
      // far from int64 overflow however many exponent digits follow.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - u'0');
    }
    // An "e" with no digits, as in "1e" or "1e+", raises.
    if (exponent_digits == 0) RaiseInvalidFloat(text);
    magnitude += exponent_negative ? -exponent : exponent;
  }
  while (i < n && text[i] == u' ') ++i;
  // Trailing characters other than spaces raise, so "1.5x" is rejected here before from_chars sees
  // it.
  if (i != n) RaiseInvalidFloat(text);

  double value = 0;
  const char* first = ascii.data();
  const char* last = first + ascii.size();
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  // Out of range is split by magnitude: "1e400" has 1 + 400 = 401 > 0 and raises as too large,
  // "1e-400" has 1 - 400 = -399 and reads as a zero of the number's sign.
  if (result.ec == std::errc::result_out_of_range) {
    if (significant && magnitude > 0) RaiseInvalidFloat(text);
    // ascii is not empty here because a digit was required, and it starts with '-' only for
    // negative input.
    return ascii.front() == '-' ? -0.0 : 0.0;
  }
  // A partial parse also raises, so ascii must be consumed to its end.
  if (result.ec != std::errc() || result.ptr != last) RaiseInvalidFloat(text);
  return value;
}

std::int64_t FloatToInt64(double value) noexcept {
  // 2^63, exact as a double; the comparisons below keep the cast within int64's range, where it
  // truncates toward zero, and -2^63 itself converts exactly.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (std::isnan(value)) return 0;
  if (value >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  if (value < -kTwo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// ---------------------------------------------------------------------------------------
// Date-time text
// ---------------------------------------------------------------------------------------

namespace {

// A cursor over the text for JSONToDateTime.
class TDateTextReader {
 public:
  explicit TDateTextReader(std::u16string_view text) : FText(text) {}

  bool AtEnd() const { return FPos >= FText.size(); }
  // Returns u'\0' past the end so callers can compare without a bounds check.
  char16_t Peek() const { return AtEnd() ? u'\0' : FText[FPos]; }
  bool Skip(char16_t c) {
    if (AtEnd() || FText[FPos] != c) return false;
    ++FPos;
    return true;
  }
  void Advance() { ++FPos; }
  bool StartsWith(std::u16string_view prefix) const {
    return FText.substr(FPos).substr(0, prefix.size()) == prefix;
  }
  // At most `count` decimal digits as a number; none read gives 0.
  int Digits(int count) {
    int value = 0;
    // Stops at the first non-digit, so a one-digit field reads as that digit and leaves the cursor
    // on the separator after it.
    for (int i = 0; i < count && !AtEnd() && IsDigit(FText[FPos]); ++i, ++FPos) {
      value = value * 10 + (FText[FPos] - u'0');
    }
    return value;
  }
  // All following digits as a 64-bit number; false when they overflow it.
  bool AllDigits(std::int64_t& value) {
    value = 0;
    for (; !AtEnd() && IsDigit(FText[FPos]); ++FPos) {
      const int d = FText[FPos] - u'0';
      // Tests value * 10 + d <= INT64_MAX before multiplying.
      if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) return false;
      value = value * 10 + d;
    }
    return true;
  }
  void SkipDigits() {
    while (!AtEnd() && IsDigit(FText[FPos])) ++FPos;
  }

 private:
  static bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

  std::u16string_view FText;
  std::size_t FPos = 0;
};

// Writes "YYYY-MM-DDTHH:MM:SS." with zero-padded fields ('%.4d' pads the year to four digits),
// then the millisecond value through '%d' and the zone suffix.
TJsonString FormatParts(const TDateTimeParts& p, const char* suffix) {
  char buffer[64];
  const int length =
      std::snprintf(buffer, sizeof buffer, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%d%s", p.Year, p.Month,
                    p.Day, p.Hour, p.Minute, p.Second, p.Millisecond, suffix);
  return TJsonString::FromAscii(std::string_view(buffer, static_cast<std::size_t>(length)));
}

}  // namespace

TDateTime JSONToDateTime(std::u16string_view value, bool convert_to_local_time) {
  // Empty text gives the zero date-time without a local-time conversion.
  if (value.empty()) return TDateTime();
  TDateTextReader reader(value);
  TDateTime result;
  // "/Date(<ms>[+-zone])/": milliseconds since the Unix epoch; a zone after the count is skipped
  // and does not change the result.
  if (reader.StartsWith(u"/Date(")) {
    // Steps past the six characters of "/Date(".
    for (int i = 0; i < 6; ++i) reader.Advance();
    std::int64_t milliseconds = 0;
    // A count beyond 64 bits is not a date: the text gives 0 like other malformed forms.
    if (!reader.AllDigits(milliseconds)) return TDateTime();
    if (reader.Peek() == u'+' || reader.Peek() == u'-') {
      reader.Advance();
      reader.SkipDigits();
    }
    if (!reader.Skip(u')') || !reader.Skip(u'/') || !reader.AtEnd()) return TDateTime();
    // Milliseconds to days: 86400000 ms is one day, so "/Date(86400000)/" gives kUnixEpochDate +
    // 1.
    result = TDateTime(static_cast<double>(milliseconds) / 86400000.0 + kUnixEpochDate);
  } else {
    // A leading '-' before the year is consumed but not applied to it.
    reader.Skip(u'-');
    const int year = reader.Digits(4);
    // Without '-' after the year or month the text gives the zero date-time.
    if (!reader.Skip(u'-')) return TDateTime();
    const int month = reader.Digits(2);
    if (!reader.Skip(u'-')) return TDateTime();
    const int day = reader.Digits(2);
    result = EncodeDate(year, month, day);
    // Without "T", or without ':' after the hour, the date alone is returned at midnight and the
    // local-time conversion at the end is not applied.
    if (!reader.Skip(u'T')) return result;
    const int hour = reader.Digits(2);
    if (!reader.Skip(u':')) return result;
    const int minute = reader.Digits(2);
    int second = 0;
    int millisecond = 0;
    if (reader.Skip(u':')) {
      second = reader.Digits(2);
      // Digits(3) reads at most three fraction digits as a plain number, so ".5" gives 5
      // milliseconds.
      if (reader.Skip(u'.')) millisecond = reader.Digits(3);
    }
    result = ComposeDateTime(result, EncodeTime(hour, minute, second, millisecond));
    if (reader.AtEnd() || reader.Skip(u'Z')) {
      // already UTC
    } else if (reader.Peek() == u'+' || reader.Peek() == u'-') {
      // '+' means local time ahead of UTC, so the offset is subtracted: "T10:00+02:00" gives (2 *
      // 60 + 0) * 60000 = 7200000 ms and 08:00 UTC; the ':' in the offset is optional.
      const bool ahead = reader.Peek() == u'+';
      reader.Advance();
      const int offset_hours = reader.Digits(2);
      reader.Skip(u':');
      const int offset_minutes = reader.Digits(2);
      EncodeTime(offset_hours, offset_minutes, 0, 0);  // raises for an impossible offset
      const std::int64_t offset = (offset_hours * 60 + offset_minutes) * std::int64_t{60000};
      result = IncMilliseconds(result, ahead ? -offset : offset);
    } else {
      // Any other character after the time makes the text give the zero date-time.
      return TDateTime();
    }
  }
  return convert_to_local_time ? UtcToLocal(result) : result;
}

TJsonString UtcDateTimeToJSON(TDateTime utc_date_time) {
  return FormatParts(DecodeDateTime(utc_date_time), "Z");
}

TJsonString DateTimeToJSON(TDateTime value, bool use_utc_time) {
  // Treats value as local time, converts it to UTC and writes a 'Z' suffix.
  if (use_utc_time) return UtcDateTimeToJSON(LocalToUtc(value));
  const TDateTimeParts parts = DecodeDateTime(value);
  // The offset is in seconds, divided by 60 for minutes: -19800 becomes 330 minutes and the suffix
  // "-05:30"; leftover seconds are dropped.
  const std::int32_t offset = UtcOffsetAtLocal(value);
  // A zero offset is written as 'Z' rather than "+00:00".
  if (offset == 0) return FormatParts(parts, "Z");
  const std::int32_t minutes = (offset < 0 ? -offset : offset) / 60;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%.2d:%.2d", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return FormatParts(parts, zone);
}

// ---------------------------------------------------------------------------------------
// Variants
// ---------------------------------------------------------------------------------------

TJsonDataType VariantKind(const TVariant& value) {
  const TVarType code = value.VarType();
  switch (code) {
    // A null variant becomes a null object, the same kind the helper's nullptr constructor holds.
    case varNull:
      return jdtObject;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
      // Integer codes narrower than 64 bits map to jdtInt; the 64-bit codes get jdtLong and
      // jdtULong below.
      return jdtInt;
    case varSingle:
    case varDouble:
    case varCurrency:
      return jdtFloat;
    case varDate:
      return jdtDateTime;
    case varOleStr:
    case varString:
    case varUString:
      return jdtString;
    case varBoolean:
      return jdtBool;
    case varInt64:
      return jdtLong;
    case varUInt64:
      return jdtULong;
    // Every other code raises; RaiseUnsupportedVarType never returns, so no value is needed after
    // the switch.
    default:
      RaiseUnsupportedVarType(code);
  }
}

}  // namespace quillmere::json
