// The text forms of numbers, Booleans and date-times, and the variant type mapping, as the
// cell reads, the value handle and the serializer use them. All functions are pure apart
// from reading the process's time zone and JsonSerializationConfig; all are thread-safe.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/json_string.h"
#include "model/json_value.h"
#include "platform/datetime.h"

namespace quillmere {
class TVariant;
}

namespace quillmere::json {

// --- Numbers to text ---
// Integer text: decimal digits, a leading "-" for negative values.
TJsonString IntToText(std::int64_t value);
TJsonString UIntToText(std::uint64_t value);
// Float text: at most 15 significant digits, plain notation for decimal exponents -3..15,
// otherwise "d.dddE<exp>"; "INF", "-INF", "NAN" for the special values; "0" for both zeros.
TJsonString FloatToText(double value);
TJsonString BoolToText(bool value);

// --- Text to numbers ---
// The integer syntax of the model: optional leading spaces, optional sign, decimal digits
// or hexadecimal digits after "$", "x", "X", "0x" or "0X", nothing after. Decimal values
// outside the target's range fail; hexadecimal digits may fill all bits of the target.
bool TryTextToInt32(std::u16string_view text, std::int32_t& value) noexcept;
bool TryTextToInt64(std::u16string_view text, std::int64_t& value) noexcept;
bool TryTextToUInt64(std::u16string_view text, std::uint64_t& value) noexcept;
// The integer syntax first, else the float syntax truncated toward zero (ReadInt keeps the
// low 32 bits, ReadULong reinterprets the 64 bits). Malformed text raises EConvertError
// "'%s' is not a valid floating point value".
std::int32_t TextToInt32(std::u16string_view text);
std::int64_t TextToInt64(std::u16string_view text);
std::uint64_t TextToUInt64(std::u16string_view text);
// The float syntax: optional spaces, optional sign, digits with an optional "." (at least
// one digit), an optional exponent "E"/"e" with optional sign and digits, optional spaces.
// Raises EConvertError "'%s' is not a valid floating point value" otherwise, and also for
// a value too large for a double. A value too small for a double reads as zero.
double TextToFloat(std::u16string_view text);

// A float truncated toward zero to a 64-bit integer. Values beyond the 64-bit range
// saturate to the nearest bound; NaN gives 0.
std::int64_t FloatToInt64(double value) noexcept;

// --- Date-time text ---
// See TJsonBaseObject for the contracts; these are the implementations.
TDateTime JSONToDateTime(std::u16string_view value, bool convert_to_local_time);
TJsonString DateTimeToJSON(TDateTime value, bool use_utc_time);
TJsonString UtcDateTimeToJSON(TDateTime utc_date_time);

// --- Variants ---
// The kind a variant becomes in the model; raises EJsonCastException "VarType %d is not
// supported" for any code without one (empty, by-reference and array variants included).
TJsonDataType VariantKind(const TVariant& value);

}  // namespace quillmere::json
