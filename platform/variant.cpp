/*
 * Builds type-coded variant values and converts them the way the platform's variant coercions do.
 * Each factory records a VARENUM code and stores the value in one of a few payload alternatives.
 * All integer codes up to 32 bits share the int64 alternative, and only the code keeps their
 * width. The conversions dispatch on the payload alternative and consult the code only for empty,
 * null and date. Text is trimmed to ASCII and parsed with std::from_chars; unparsable text raises
 * EConvertError, and other impossible conversions raise EInvalidCast.
 */
#include "platform/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "platform/exception.h"
#include "platform/float_text.h"
#include "platform/utf.h"

namespace quillmere {

namespace {

constexpr double kCurrencyScale = 10000.0;

[[noreturn]] void RaiseInvalidConversion() {
  throw EInvalidCast(u"Invalid variant type conversion");
}

std::u16string Quoted(std::u16string_view text, const char16_t* what) {
  std::u16string message = u"'";
  message += text;
  message += u"' is not a valid ";
  message += what;
  return message;
}

// Strips leading and trailing units at or below space, control characters included.
std::string Trimmed(std::u16string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  std::string ascii;
  for (std::size_t i = begin; i < end; ++i) {
    // A non-ASCII unit can never be part of a number; keep it visible to the parse.
    ascii.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '\x7F');
  }
  return ascii;
}

bool ParseDouble(std::u16string_view text, double& value) {
  const std::string ascii = Trimmed(text);
  if (ascii.empty()) return false;
  const char* first = ascii.data();
  // std::from_chars accepts a leading minus but not a plus, so one plus is skipped here. The whole
  // trimmed text must then be consumed, so "12abc" fails.
  if (*first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, ascii.data() + ascii.size(), value);
  return ec == std::errc() && ptr == ascii.data() + ascii.size();
}

// Accepts decimal integers only; "1.5" fails here, and ToInt64 then retries it as a double.
bool ParseInt64(std::u16string_view text, std::int64_t& value) {
  const std::string ascii = Trimmed(text);
  if (ascii.empty()) return false;
  const char* first = ascii.data();
  if (*first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, ascii.data() + ascii.size(), value);
  return ec == std::errc() && ptr == ascii.data() + ascii.size();
}

// Rounds half to even, as variant coercion of floats to integers does, and checks range.
template <typename Int>
Int RoundToInteger(double value) {
  // In the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4.
  const double rounded = std::nearbyint(value);
  const double low = static_cast<double>(std::numeric_limits<Int>::min());
  const double high = std::ldexp(1.0, std::numeric_limits<Int>::digits);  // max + 1, exact
  // Written as a negated conjunction so that NaN, which fails every comparison, raises too. The
  // upper bound is exclusive because it is max + 1.
  if (!(rounded >= low && rounded < high)) RaiseInvalidConversion();
  return static_cast<Int>(rounded);
}

// Civil date from days since 1899-12-30 (the variant date epoch).
std::u16string DateText(double date) {
  if (!std::isfinite(date) || std::fabs(date) > 2958466.0) RaiseInvalidConversion();
  double whole_days = std::floor(date);
  double fraction = date - whole_days;
  // Negative dates count the time of day away from zero.
  if (date < 0 && fraction != 0) {
    whole_days = std::ceil(date);
    fraction = whole_days - date;
  }
  long long ms = std::llround(fraction * 86400000.0);
  // Rounding just below a whole day would otherwise print 24:00:00.
  if (ms >= 86400000) ms = 86399999;
  // Days since 1970-01-01, then the usual civil-from-days conversion.
  long long z = static_cast<long long>(whole_days) - 25569 + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long year = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  // Months are counted from March, so January and February belong to the next civil year.
  if (month <= 2) ++year;

  char buffer[40];
  int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", year, month, day);
  // The time is printed only when nonzero, in whole seconds truncated from the milliseconds; 0.5
  // gives 43200000 ms and " 12:00:00".
  if (ms != 0) {
    const long long seconds = ms / 1000;
    n += std::snprintf(buffer + n, sizeof buffer - static_cast<std::size_t>(n),
                       " %02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  return utf::AsciiToUtf16(std::string_view(buffer, static_cast<std::size_t>(n)));
}

}  // namespace

TVariant TVariant::Null() {
  return TVariant(varNull, std::monostate());
}
TVariant TVariant::FromInt16(std::int16_t v) {
  return TVariant(varSmallint, std::int64_t{v});
}
TVariant TVariant::FromInt32(std::int32_t v) {
  return TVariant(varInteger, std::int64_t{v});
}
TVariant TVariant::FromInt8(std::int8_t v) {
  return TVariant(varShortInt, std::int64_t{v});
}
TVariant TVariant::FromUInt8(std::uint8_t v) {
  return TVariant(varByte, std::int64_t{v});
}
TVariant TVariant::FromUInt16(std::uint16_t v) {
  return TVariant(varWord, std::int64_t{v});
}
TVariant TVariant::FromUInt32(std::uint32_t v) {
  return TVariant(varLongWord, std::int64_t{v});
}
TVariant TVariant::FromInt64(std::int64_t v) {
  return TVariant(varInt64, v);
}
TVariant TVariant::FromUInt64(std::uint64_t v) {
  return TVariant(varUInt64, v);
}
TVariant TVariant::FromSingle(float v) {
  return TVariant(varSingle, double{v});
}
TVariant TVariant::FromDouble(double v) {
  return TVariant(varDouble, v);
}
// 1.23456 scales to 12345.6, rounds to 12346 and comes back as 1.2346; halves go to even in the
// default rounding mode.
TVariant TVariant::FromCurrency(double v) {
  return TVariant(varCurrency, std::nearbyint(v * kCurrencyScale) / kCurrencyScale);
}
TVariant TVariant::FromDate(double v) {
  return TVariant(varDate, v);
}
TVariant TVariant::FromBool(bool v) {
  return TVariant(varBoolean, v);
}
TVariant TVariant::FromString(std::u16string v, TVarType code) {
  return TVariant(code, std::move(v));
}
TVariant TVariant::FromArray(std::int32_t low_bound, std::vector<TVariant> elements) {
  auto array = std::make_shared<TVariantArray>();
  array->LowBound = low_bound;
  array->Elements = std::move(elements);
  // The array is held through a pointer to const, so it is not changed after construction.
  return TVariant(varArray | varVariant, std::shared_ptr<const TVariantArray>(std::move(array)));
}
// The payload is empty, so conversions raise EInvalidCast unless they return early on the code
// varEmpty or, in ToString, varNull.
TVariant TVariant::WithTypeCode(TVarType code) {
  return TVariant(code, std::monostate());
}

bool TVariant::IsString() const noexcept {
  return FCode == varOleStr || FCode == varString || FCode == varUString;
}

const TVariantArray& TVariant::Array() const noexcept {
  static const TVariantArray kEmpty;
  if (const auto* array = std::get_if<std::shared_ptr<const TVariantArray>>(&FPayload)) {
    return **array;
  }
  return kEmpty;
}

double TVariant::ToDouble() const {
  // Checked by code before the payload, because a null variant holds the same empty payload and
  // must raise instead.
  if (FCode == varEmpty) return 0;
  if (const auto* i = std::get_if<std::int64_t>(&FPayload)) return static_cast<double>(*i);
  if (const auto* u = std::get_if<std::uint64_t>(&FPayload)) return static_cast<double>(*u);
  if (const auto* d = std::get_if<double>(&FPayload)) return *d;
  if (const auto* b = std::get_if<bool>(&FPayload)) return *b ? 1 : 0;
  if (const auto* s = std::get_if<std::u16string>(&FPayload)) {
    double value;
    if (!ParseDouble(*s, value)) throw EConvertError(Quoted(*s, u"floating point value"));
    return value;
  }
  RaiseInvalidConversion();
}

std::int64_t TVariant::ToInt64() const {
  if (FCode == varEmpty) return 0;
  if (const auto* i = std::get_if<std::int64_t>(&FPayload)) return *i;
  // An unsigned value above the int64 maximum keeps its bit pattern and comes out negative.
  if (const auto* u = std::get_if<std::uint64_t>(&FPayload)) return static_cast<std::int64_t>(*u);
  if (const auto* d = std::get_if<double>(&FPayload)) return RoundToInteger<std::int64_t>(*d);
  if (const auto* b = std::get_if<bool>(&FPayload)) return *b ? 1 : 0;
  if (const auto* s = std::get_if<std::u16string>(&FPayload)) {
    std::int64_t value;
    // Integer text is parsed exactly first, so values beyond double precision keep every digit;
    // "2.5" falls through to the double parse and rounds to 2.
    if (ParseInt64(*s, value)) return value;
    double d;
    if (!ParseDouble(*s, d)) throw EConvertError(Quoted(*s, u"integer value"));
    return RoundToInteger<std::int64_t>(d);
  }
  RaiseInvalidConversion();
}

std::int32_t TVariant::ToInt32() const {
  // Integers narrow by their two's-complement bit pattern, as the platform's coercion does
  // for unsigned 32-bit values; floats and texts must fit.
  if (std::holds_alternative<std::int64_t>(FPayload) ||
      std::holds_alternative<std::uint64_t>(FPayload)) {
    // For example, 4294967295 stored under varLongWord comes out as -1.
    return static_cast<std::int32_t>(ToInt64());
  }
  if (const auto* d = std::get_if<double>(&FPayload)) return RoundToInteger<std::int32_t>(*d);
  // Strings, booleans and empty arrive here; "3000000000" parses but then raises EInvalidCast.
  const std::int64_t value = ToInt64();
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    RaiseInvalidConversion();
  }
  return static_cast<std::int32_t>(value);
}

std::uint64_t TVariant::ToUInt64() const {
  if (const auto* u = std::get_if<std::uint64_t>(&FPayload)) return *u;
  if (const auto* d = std::get_if<double>(&FPayload)) return RoundToInteger<std::uint64_t>(*d);
  if (const auto* s = std::get_if<std::u16string>(&FPayload)) {
    // Parsed as unsigned first, so values above the int64 maximum are read. "+5" and "-1" fail
    // here and go to ToInt64, whose -1 the cast turns into 2^64 - 1.
    const std::string ascii = Trimmed(*s);
    std::uint64_t value;
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (!ascii.empty() && ec == std::errc() && ptr == ascii.data() + ascii.size()) return value;
  }
  // Covers the empty, int64 and bool payloads; null raises inside ToInt64.
  return static_cast<std::uint64_t>(ToInt64());
}

bool TVariant::ToBool() const {
  if (FCode == varEmpty) return false;
  if (const auto* b = std::get_if<bool>(&FPayload)) return *b;
  if (const auto* s = std::get_if<std::u16string>(&FPayload)) {
    const std::string ascii = Trimmed(*s);
    std::string lower;
    for (char c : ascii) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    // After trimming, "TRUE" and " false " match case-insensitively. Other text must be a number,
    // so "0.0" is false.
    if (lower == "true") return true;
    if (lower == "false") return false;
    double value;
    if (!ParseDouble(*s, value)) throw EConvertError(Quoted(*s, u"boolean value"));
    return value != 0;
  }
  return ToDouble() != 0;
}

std::u16string TVariant::ToString() const {
  if (FCode == varEmpty || FCode == varNull) return {};
  if (const auto* s = std::get_if<std::u16string>(&FPayload)) return *s;
  if (const auto* b = std::get_if<bool>(&FPayload)) return *b ? u"True" : u"False";
  // Checked before the double alternative, because a date's payload is a double too.
  if (FCode == varDate) return DateText(std::get<double>(FPayload));
  if (const auto* d = std::get_if<double>(&FPayload)) return GeneralFloatText(*d);
  if (const auto* i = std::get_if<std::int64_t>(&FPayload)) {
    return utf::AsciiToUtf16(std::to_string(*i));
  }
  if (const auto* u = std::get_if<std::uint64_t>(&FPayload)) {
    return utf::AsciiToUtf16(std::to_string(*u));
  }
  RaiseInvalidConversion();
}

}  // namespace quillmere
