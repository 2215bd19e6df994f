// JSON values as a filter compares them: document cells and query literals seen as one of
// the six JSON kinds, numbers compared exactly across their representations, strings by
// Unicode scalar values, arrays and objects by deep equality. The mapping of the model's
// kinds is the one jsonpath.h states.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/json_string.h"

namespace quillmere::json {
struct TJsonDataValue;
class TJsonArray;
class TJsonObject;
}  // namespace quillmere::json

namespace quillmere::query::detail {

struct TLiteral;

// A number as the model or the query holds it.
struct TNumber {
  enum TKind : std::uint8_t { nkInt, nkUInt, nkDouble };
  TKind Kind = nkInt;
  std::int64_t Int = 0;
  std::uint64_t UInt = 0;
  double Double = 0;
};

enum TOrder : std::int8_t { orLess = -1, orEqual = 0, orGreater = 1, orUnordered = 2 };

// The exact order of two numbers, whatever their kinds: no rounding of a 64-bit integer to
// a double. A NaN is unordered with everything.
TOrder CompareNumbers(const TNumber& a, const TNumber& b) noexcept;

// Whether `a` comes before `b` in the order of their Unicode scalar values (a surrogate
// pair is the code point it encodes; UTF-16 units alone would put U+E000..U+FFFF after it).
bool StringLess(std::u16string_view a, std::u16string_view b) noexcept;

// The number of code points of `text` (a surrogate pair counts once).
std::uint64_t CodePointCount(std::u16string_view text) noexcept;

enum TJsonKind : std::uint8_t { jkNull, jkBool, jkNumber, jkString, jkArray, jkObject };

// One JSON value. `Text` keeps the text of a date-time cell alive for `String`.
struct TJsonView {
  TJsonKind Kind = jkNull;
  bool Bool = false;
  TNumber Number;
  std::u16string_view String;
  json::TJsonString Text;
  const json::TJsonArray* Array = nullptr;  // null: an empty array
  const json::TJsonObject* Object = nullptr;
};

TJsonView ViewOf(const json::TJsonDataValue& cell);
TJsonView ViewOf(const TLiteral& literal);

// Deep equality: numbers by value, strings by their units, arrays element by element,
// objects by their sets of names (an object with a name twice equals no object) and the
// values under each name. Walks nested containers with an explicit stack.
bool JsonEqual(const TJsonView& a, const TJsonView& b);

}  // namespace quillmere::query::detail
