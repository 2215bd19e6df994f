/*
 * Makes document cells and query literals comparable as JSON values for filters. ViewOf turns a
 * model cell or a literal into a TJsonView, and JsonEqual compares two views. Numbers go through
 * CompareNumbers, which orders int64, uint64 and double exactly, and strings are compared unit by
 * unit. Objects are compared by sorting their member names. Nested arrays and objects are walked
 * with an explicit stack of cell pairs rather than recursion. StringLess and CodePointCount handle
 * UTF-16 surrogates so that strings order and count by code point.
 */
#include "query/jsonpath_values.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_config.h"
#include "model/json_object.h"
#include "model/json_value.h"
#include "query/jsonpath_program.h"

namespace quillmere::query::detail {

namespace {

// 2^63 and 2^64 are exact doubles; they bound the range in which casting a double to int64 or
// uint64 cannot overflow.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

template <class T>
TOrder OrderOf(T a, T b) noexcept {
  // Uses only `<`, so two NaNs would come out orEqual; callers reject NaN before they get here.
  return a < b ? orLess : (b < a ? orGreater : orEqual);
}

TOrder Reverse(TOrder order) noexcept {
  // Negation swaps orLess (-1) and orGreater (1) and keeps orEqual (0); orUnordered (2) is kept as
  // it is, because negating it would give a value outside the enumeration.
  return order == orUnordered ? orUnordered : static_cast<TOrder>(-order);
}

// An integer against a double: the double's integer part is exact below 2^63 (2^64), and
// its fraction decides a tie.
TOrder CompareIntDouble(std::int64_t i, double d) noexcept {
  if (std::isnan(d)) return orUnordered;
  // Any d at or above 2^63 (including +infinity) exceeds the largest int64 (2^63-1). Exactly -2^63
  // still casts, so only values below it (and -infinity) are greater on the int side.
  if (d >= kTwoTo63) return orLess;
  if (d < -kTwoTo63) return orGreater;
  // The cast truncates toward zero, so the fraction has the sign of d. For example, d = -2.5 gives
  // whole = -2 and fraction = -0.5.
  const auto whole = static_cast<std::int64_t>(d);
  if (i != whole) return OrderOf(i, whole);
  const double fraction = d - static_cast<double>(whole);
  // Worked cases: i = -2 and d = -2.5 have equal whole parts, the fraction is -0.5, so d is below
  // i and the result is orGreater. With i = 3 and d = 3.25 the result is orLess.
  return fraction > 0 ? orLess : (fraction < 0 ? orGreater : orEqual);
}

TOrder CompareUIntDouble(std::uint64_t u, double d) noexcept {
  if (std::isnan(d)) return orUnordered;
  // Every unsigned value is above a negative double. -0.0 is not below 0, so it goes on and casts
  // to 0.
  if (d < 0) return orGreater;
  if (d >= kTwoTo64) return orLess;
  const auto whole = static_cast<std::uint64_t>(d);
  if (u != whole) return OrderOf(u, whole);
  // d is non-negative here, so the fraction can only be zero or positive.
  return d - static_cast<double>(whole) > 0 ? orLess : orEqual;
}

TOrder CompareIntUInt(std::int64_t i, std::uint64_t u) noexcept {
  // A negative int is below every unsigned value; otherwise the cast to uint64 keeps its value.
  if (i < 0) return orLess;
  return OrderOf(static_cast<std::uint64_t>(i), u);
}

// The key that orders UTF-16 units as code points: surrogates after U+FFFF.
char16_t CodePointKey(char16_t unit) noexcept {
  // Units below D800 keep their value. E000..FFFF move down by 0x800 to D800..F7FF, and surrogates
  // D800..DFFF move up by 0x2000 to F800..FFFF. For example, U+E000 becomes D800 and D800 becomes
  // F800, so any surrogate sorts after every other unit.
  if (unit < 0xD800) return unit;
  return static_cast<char16_t>(unit >= 0xE000 ? unit - 0x800 : unit + 0x2000);
}

// The object's member positions sorted by name; false when a name occurs twice.
bool SortedMembers(const json::TJsonObject& object, std::vector<std::int32_t>& order) {
  // `order` is a buffer the caller reuses, so it is resized on each call. After sorting, equal
  // names sit next to each other, so one pass over neighbours finds any duplicate.
  order.resize(static_cast<std::size_t>(object.Count()));
  for (std::int32_t i = 0; i < object.Count(); ++i) order[static_cast<std::size_t>(i)] = i;
  std::sort(order.begin(), order.end(), [&object](std::int32_t a, std::int32_t b) {
    return object.NameView(a) < object.NameView(b);
  });
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (object.NameView(order[k - 1]) == object.NameView(order[k])) return false;
  }
  return true;
}

}  // namespace

TOrder CompareNumbers(const TNumber& a, const TNumber& b) noexcept {
  // Mixed pairs with the unsigned or double operand on the left reuse the same helpers with
  // swapped arguments, then flip the answer with Reverse.
  switch (a.Kind) {
    case TNumber::nkInt:
      switch (b.Kind) {
        case TNumber::nkInt:
          return OrderOf(a.Int, b.Int);
        case TNumber::nkUInt:
          return CompareIntUInt(a.Int, b.UInt);
        case TNumber::nkDouble:
          return CompareIntDouble(a.Int, b.Double);
      }
      break;
    case TNumber::nkUInt:
      switch (b.Kind) {
        case TNumber::nkInt:
          return Reverse(CompareIntUInt(b.Int, a.UInt));
        case TNumber::nkUInt:
          return OrderOf(a.UInt, b.UInt);
        case TNumber::nkDouble:
          return CompareUIntDouble(a.UInt, b.Double);
      }
      break;
    case TNumber::nkDouble:
      switch (b.Kind) {
        case TNumber::nkInt:
          return Reverse(CompareIntDouble(b.Int, a.Double));
        case TNumber::nkUInt:
          return Reverse(CompareUIntDouble(b.UInt, a.Double));
        case TNumber::nkDouble:
          // This check is needed because OrderOf would report orEqual when either operand is NaN.
          if (std::isnan(a.Double) || std::isnan(b.Double)) return orUnordered;
          return OrderOf(a.Double, b.Double);
      }
      break;
  }
  // Reached only for a Kind value outside the three enumerators.
  return orUnordered;
}

bool StringLess(std::u16string_view a, std::u16string_view b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The first differing unit decides. When the units match, a shorter string that is a prefix of
    // the other comes first: "ab" is less than "abc".
    if (a[i] != b[i]) return CodePointKey(a[i]) < CodePointKey(b[i]);
  }
  return a.size() < b.size();
}

std::uint64_t CodePointCount(std::u16string_view text) noexcept {
  // Starts from the unit count and subtracts one for each high surrogate immediately followed by a
  // low one. For example, "a" followed by U+1F600 is 3 units and gives 2; a lone surrogate counts
  // as one.
  std::uint64_t count = text.size();
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] >= 0xDC00 && text[i] <= 0xDFFF && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF) {
      --count;
    }
  }
  return count;
}

TJsonView ViewOf(const json::TJsonDataValue& cell) {
  TJsonView view;
  switch (cell.FTyp) {
    case json::jdtNone:
      break;
    case json::jdtString:
      view.Kind = jkString;
      view.String = cell.StringView();
      break;
    case json::jdtInt:
      view.Kind = jkNumber;
      view.Number.Int = cell.IntValue();
      break;
    case json::jdtLong:
      view.Kind = jkNumber;
      view.Number.Int = cell.LongValue();
      break;
    case json::jdtULong:
      view.Kind = jkNumber;
      view.Number.Kind = TNumber::nkUInt;
      view.Number.UInt = cell.ULongValue();
      break;
    case json::jdtFloat:
      view.Kind = jkNumber;
      view.Number.Kind = TNumber::nkDouble;
      view.Number.Double = cell.FloatValue();
      break;
    case json::jdtDateTime:
    case json::jdtUtcDateTime:
      // The text the serializer writes for the cell.
      view.Kind = jkString;
      // Date-time cells compare as the string the serializer would write. String points into Text,
      // so it is valid only as long as this view's Text lives.
      view.Text = cell.FTyp == json::jdtDateTime
                      ? json::TJsonBaseObject::DateTimeToJSON(
                            TDateTime(cell.FloatValue()), json::JsonSerializationConfig.UseUtcTime)
                      : json::TJsonBaseObject::UtcDateTimeToJSON(TDateTime(cell.FloatValue()));
      view.String = view.Text.View();
      break;
    case json::jdtBool:
      view.Kind = jkBool;
      view.Bool = cell.BoolValue();
      break;
    case json::jdtArray:
      view.Kind = jkArray;
      view.Array = cell.ArrayValue();
      break;
    case json::jdtObject:
      // A null object pointer leaves the kind at jkNull, whereas a null array pointer stays
      // jkArray.
      view.Object = cell.ObjectValue();
      if (view.Object != nullptr) view.Kind = jkObject;
      break;
  }
  return view;
}

// lkNull keeps the default jkNull view.
TJsonView ViewOf(const TLiteral& literal) {
  TJsonView view;
  switch (literal.Kind) {
    case TLiteral::lkNull:
      break;
    case TLiteral::lkBool:
      view.Kind = jkBool;
      view.Bool = literal.Bool;
      break;
    case TLiteral::lkInt:
      view.Kind = jkNumber;
      view.Number.Int = literal.Int;
      break;
    case TLiteral::lkUInt:
      view.Kind = jkNumber;
      view.Number.Kind = TNumber::nkUInt;
      view.Number.UInt = literal.UInt;
      break;
    case TLiteral::lkDouble:
      view.Kind = jkNumber;
      view.Number.Kind = TNumber::nkDouble;
      view.Number.Double = literal.Double;
      break;
    case TLiteral::lkString:
      view.Kind = jkString;
      view.String = literal.String;
      break;
  }
  return view;
}

// The lambda settles scalars directly; for containers it checks sizes (and names, for objects) and
// pushes the child pairs. The loop then pops the last pair first, so the walk is depth-first, and
// it stops at the first mismatch. order_a and order_b can be reused across objects because each
// object's pairs are pushed before the next call to `equal`.
bool JsonEqual(const TJsonView& a, const TJsonView& b) {
  // Pairs of cells still to compare, below the two values.
  std::vector<std::pair<const json::TJsonDataValue*, const json::TJsonDataValue*>> pending;
  std::vector<std::int32_t> order_a;
  std::vector<std::int32_t> order_b;
  // Compares two values; their containers' elements are left in `pending`.
  const auto equal = [&](const TJsonView& x, const TJsonView& y) {
    if (x.Kind != y.Kind) return false;
    switch (x.Kind) {
      case jkNull:
        return true;
      case jkBool:
        return x.Bool == y.Bool;
      case jkNumber:
        return CompareNumbers(x.Number, y.Number) == orEqual;
      case jkString:
        return x.String == y.String;
      case jkArray: {
        // A null array pointer counts as 0 elements, so it equals an empty array.
        const std::int32_t count = x.Array != nullptr ? x.Array->Count() : 0;
        if (count != (y.Array != nullptr ? y.Array->Count() : 0)) return false;
        for (std::int32_t i = 0; i < count; ++i) {
          pending.emplace_back(&x.Array->Cell(i), &y.Array->Cell(i));
        }
        return true;
      }
      case jkObject: {
        // Counts are compared before sorting. The sorted names are then matched position by
        // position, and a duplicate name on either side makes the objects unequal.
        if (x.Object->Count() != y.Object->Count()) return false;
        if (!SortedMembers(*x.Object, order_a) || !SortedMembers(*y.Object, order_b)) return false;
        for (std::size_t k = 0; k < order_a.size(); ++k) {
          if (x.Object->NameView(order_a[k]) != y.Object->NameView(order_b[k])) return false;
        }
        for (std::size_t k = 0; k < order_a.size(); ++k) {
          pending.emplace_back(x.Object->GetItem(order_a[k]), y.Object->GetItem(order_b[k]));
        }
        return true;
      }
    }
    return false;
  };
  if (!equal(a, b)) return false;
  while (!pending.empty()) {
    // The pair is copied out before pop_back, because the back element is destroyed by it.
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (!equal(ViewOf(*x), ViewOf(*y))) return false;
  }
  return true;
}

}  // namespace quillmere::query::detail
