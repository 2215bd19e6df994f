// Tagged values identified by the OLE Automation VARIANT type codes.
//
// TVariant stands in for the platform's variant type: a value of one of the codes below,
// or a one-dimensional array of variants with a lower bound (code varArray | varVariant).
// A by-reference variant (varByRef) carries only its code; nothing here dereferences it.
// Variants are values: copying one copies its string or array.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quillmere {

using TVarType = std::uint16_t;

// VARENUM codes, plus the platform's two string codes 256 and 258.
inline constexpr TVarType varEmpty = 0;
inline constexpr TVarType varNull = 1;
inline constexpr TVarType varSmallint = 2;  // int16
inline constexpr TVarType varInteger = 3;   // int32
inline constexpr TVarType varSingle = 4;    // float
inline constexpr TVarType varDouble = 5;    // double
inline constexpr TVarType varCurrency = 6;  // fixed point, 4 decimals
inline constexpr TVarType varDate = 7;      // days since 1899-12-30
inline constexpr TVarType varOleStr = 8;    // UTF-16 string
inline constexpr TVarType varDispatch = 9;
inline constexpr TVarType varError = 10;
inline constexpr TVarType varBoolean = 11;
inline constexpr TVarType varVariant = 12;
inline constexpr TVarType varUnknown = 13;
inline constexpr TVarType varShortInt = 16;  // int8
inline constexpr TVarType varByte = 17;      // uint8
inline constexpr TVarType varWord = 18;      // uint16
inline constexpr TVarType varLongWord = 19;  // uint32
inline constexpr TVarType varInt64 = 20;
inline constexpr TVarType varUInt64 = 21;
inline constexpr TVarType varString = 256;   // 8-bit character string
inline constexpr TVarType varUString = 258;  // UTF-16 string
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;
inline constexpr TVarType varByRef = 0x4000;

// The JSON value a type code is written as: the grouping the JSON writer and the object
// mapping share. Codes with flags (arrays, by-reference) and codes of no JSON value are
// Other.
enum class TVariantKind : std::uint8_t {
  Empty,
  Null,
  Int32,
  Int64,
  UInt64,
  Float,
  Date,
  Bool,
  String,
  Other
};

constexpr TVariantKind VariantKindOf(TVarType code) noexcept {
  switch (code) {
    case varEmpty:
      return TVariantKind::Empty;
    case varNull:
      return TVariantKind::Null;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      return TVariantKind::Int32;
    case varLongWord:
    case varInt64:
      return TVariantKind::Int64;
    case varUInt64:
      return TVariantKind::UInt64;
    case varSingle:
    case varDouble:
    case varCurrency:
      return TVariantKind::Float;
    case varDate:
      return TVariantKind::Date;
    case varBoolean:
      return TVariantKind::Bool;
    case varOleStr:
    case varString:
    case varUString:
      return TVariantKind::String;
    default:
      return TVariantKind::Other;
  }
}

class TVariant;

// The elements of an array variant and the index of the first one.
struct TVariantArray {
  std::int32_t LowBound = 0;
  std::vector<TVariant> Elements;
};

class TVariant {
 public:
  TVariant() = default;  // empty (varEmpty)

  static TVariant Null();
  static TVariant FromInt16(std::int16_t v);
  static TVariant FromInt32(std::int32_t v);
  static TVariant FromInt8(std::int8_t v);
  static TVariant FromUInt8(std::uint8_t v);
  static TVariant FromUInt16(std::uint16_t v);
  static TVariant FromUInt32(std::uint32_t v);
  static TVariant FromInt64(std::int64_t v);
  static TVariant FromUInt64(std::uint64_t v);
  static TVariant FromSingle(float v);
  static TVariant FromDouble(double v);
  // Currency keeps four decimals; the value is rounded to the nearest ten-thousandth.
  static TVariant FromCurrency(double v);
  static TVariant FromDate(double v);
  static TVariant FromBool(bool v);
  // `code` is one of varOleStr, varString, varUString.
  static TVariant FromString(std::u16string v, TVarType code = varUString);
  // A one-dimensional array of variants (code varArray | varVariant).
  static TVariant FromArray(std::int32_t low_bound, std::vector<TVariant> elements);
  // A value that carries only a type code (by-reference, dispatch, unknown, error, ...).
  static TVariant WithTypeCode(TVarType code);

  // The full type code (VarType).
  TVarType VarType() const noexcept { return FCode; }
  bool IsEmpty() const noexcept { return FCode == varEmpty; }
  bool IsNull() const noexcept { return FCode == varNull; }
  bool IsString() const noexcept;
  bool IsArray() const noexcept { return (FCode & varArray) != 0; }

  // The array's elements; an empty array for any other variant.
  const TVariantArray& Array() const noexcept;

  // Conversions of the platform (the usual variant coercions). A string is parsed with "."
  // as decimal separator; a text that is not a number raises EConvertError
  // "'%s' is not a valid floating point value" (or the integer form). Empty reads as 0,
  // null raises EInvalidCast "Invalid variant type conversion".
  std::int32_t ToInt32() const;
  std::int64_t ToInt64() const;
  std::uint64_t ToUInt64() const;
  double ToDouble() const;
  bool ToBool() const;
  std::u16string ToString() const;

 private:
  using Payload = std::variant<std::monostate, std::int64_t, std::uint64_t, double, bool,
                               std::u16string, std::shared_ptr<const TVariantArray>>;
  // Builds the payload in place from the value: moving a whole std::variant here trips
  // g++ 12's -Wmaybe-uninitialized in the sanitizer build.
  template <class T>
  TVariant(TVarType code, T&& value) : FCode(code), FPayload(std::forward<T>(value)) {}

  TVarType FCode = varEmpty;
  Payload FPayload;
};

}  // namespace quillmere
