/*
 * TJsonDataValueHelper is a value handle in one of three states, checked in this order: a
 * reference to an existing cell (FIntern), a member name not yet looked up (FNameResolver with
 * FName), or a value held in FHeld, whose string payload points into FValue. Reads go through
 * Convert or the cell's own readers and never resolve a pending name. ToArray, ToObject, TakeCell
 * and AssignTo first bind it by asking the resolver for the cell. TakeCell turns any state into a
 * standalone cell, and AssignTo moves that cell into a target.
 */
#include "model/json_helper.h"

#include <utility>

#include "model/json_array.h"
#include "model/json_config.h"
#include "model/json_convert.h"
#include "model/json_object.h"
#include "platform/variant.h"

namespace quillmere::json {

TJsonDataValueHelper::TJsonDataValueHelper(const TJsonString& value) noexcept : FValue(value) {
  // The payload points at FValue's text, not the argument's, so FValue must stay in place while
  // FHeld is read.
  FHeld.SetPayload(FValue.Data());
  Hold(jdtString);
}

TJsonDataValueHelper::TJsonDataValueHelper(std::int32_t value) noexcept {
  FHeld.SetPayload(value);
  Hold(jdtInt);
}

TJsonDataValueHelper::TJsonDataValueHelper(std::int64_t value) noexcept {
  FHeld.SetPayload(value);
  Hold(jdtLong);
}

TJsonDataValueHelper::TJsonDataValueHelper(double value) noexcept {
  FHeld.SetPayload(value);
  Hold(jdtFloat);
}

// Narrowed to double, so any extra precision of long double is lost.
TJsonDataValueHelper::TJsonDataValueHelper(long double value) noexcept
    : TJsonDataValueHelper(static_cast<double>(value)) {}

TJsonDataValueHelper::TJsonDataValueHelper(TDateTime value) noexcept {
  FHeld.SetPayload(value.Value);
  Hold(jdtDateTime);
}

TJsonDataValueHelper::TJsonDataValueHelper(bool value) noexcept {
  FHeld.SetPayload(value);
  Hold(jdtBool);
}

TJsonDataValueHelper::TJsonDataValueHelper(TJsonArray* value) noexcept {
  FHeld.SetPayload(value);
  Hold(jdtArray);
}

TJsonDataValueHelper::TJsonDataValueHelper(TJsonObject* value) noexcept {
  FHeld.SetPayload(value);
  Hold(jdtObject);
}

// nullptr is held as a null object, the same kind VariantKind gives a null variant.
TJsonDataValueHelper::TJsonDataValueHelper(std::nullptr_t) noexcept {
  FHeld.SetPayload<TJsonObject*>(nullptr);
  Hold(jdtObject);
}

// Unsupported variant codes raise from VariantKind before anything is stored.
TJsonDataValueHelper::TJsonDataValueHelper(const TVariant& value) {
  const TJsonDataType kind = VariantKind(value);
  switch (kind) {
    case jdtObject:
      FHeld.SetPayload<TJsonObject*>(nullptr);
      break;
    case jdtInt:
      FHeld.SetPayload(value.ToInt32());
      break;
    case jdtFloat:
    // A date-time variant is held through its double value, as a float is.
    case jdtDateTime:
      FHeld.SetPayload(value.ToDouble());
      break;
    case jdtString:
      // FValue is filled before the payload is set so the payload points at the stored text.
      FValue = TJsonString(value.ToString());
      FHeld.SetPayload(FValue.Data());
      break;
    case jdtBool:
      FHeld.SetPayload(value.ToBool());
      break;
    case jdtLong:
      FHeld.SetPayload(value.ToInt64());
      break;
    case jdtULong:
      FHeld.SetPayload(value.ToUInt64());
      break;
    default:
      break;
  }
  Hold(kind);
}

// The handle only points at the cell, so the cell must outlive every read through the handle.
TJsonDataValueHelper TJsonDataValueHelper::Reference(TJsonDataValue* cell) noexcept {
  TJsonDataValueHelper handle;
  handle.FIntern = cell;
  return handle;
}

// Records the object and name without looking the name up, so creating the handle alone leaves the
// object untouched.
TJsonDataValueHelper TJsonDataValueHelper::PendingName(TJsonObject* resolver,
                                                       const TJsonString& name) noexcept {
  TJsonDataValueHelper handle;
  handle.FNameResolver = resolver;
  handle.FName = name;
  return handle;
}

TJsonDataType TJsonDataValueHelper::ValueType() const noexcept {
  if (FIntern != nullptr) return FIntern->FTyp;
  // An unbound name reports jdtNone whether or not the object has that member.
  if (FNameResolver != nullptr) return jdtNone;
  return FHeld.FTyp;
}

bool TJsonDataValueHelper::IsNull() const noexcept {
  if (FIntern != nullptr) return FIntern->IsNull();
  if (FNameResolver != nullptr) return true;
  return FHeld.IsNull();
}

// Does nothing for a reference or a held value. Otherwise RequireCell supplies the cell and the
// name is cleared, so later calls use FIntern and never look the name up again.
void TJsonDataValueHelper::BindPendingName() {
  if (FIntern != nullptr || FNameResolver == nullptr) return;
  FIntern = FNameResolver->RequireCell(FName);
  FNameResolver = nullptr;
  FName = TJsonString();
}

// ---------------------------------------------------------------------------------------
// Conversions out. A reference reads its cell; a pending name reads as jdtNone; a held
// value of a numeric, date-time or Boolean kind converts like a cell of that kind, while
// held strings and containers follow their own lenient rules.
// ---------------------------------------------------------------------------------------

template <class T, class CellRead, class TextRead>
T TJsonDataValueHelper::Convert(CellRead read, TextRead from_text, T empty) const {
  if (FIntern != nullptr) return read(*FIntern);
  if (FNameResolver != nullptr) return empty;
  switch (FHeld.FTyp) {
    case jdtString:
      return from_text(FValue);
    case jdtArray:
    case jdtObject:
      return empty;
    default:
      return read(FHeld);
  }
}

TJsonString TJsonDataValueHelper::ToString() const {
  return Convert([](const TJsonDataValue& cell) { return cell.ReadString(); },
                 [](const TJsonString& text) { return text; }, TJsonString());
}

std::int32_t TJsonDataValueHelper::ToInt() const {
  return Convert([](const TJsonDataValue& cell) { return cell.ReadInt(); },
                 [](const TJsonString& text) {
                   std::int32_t value = 0;
                   // Held text uses only the integer syntax: "12" gives 12, but "1.5" or malformed
                   // text gives 0 instead of raising.
                   return TryTextToInt32(text.View(), value) ? value : 0;
                 },
                 std::int32_t{0});
}

std::int64_t TJsonDataValueHelper::ToLong() const {
  return Convert([](const TJsonDataValue& cell) { return cell.ReadLong(); },
                 [](const TJsonString& text) {
                   std::int64_t value = 0;
                   return TryTextToInt64(text.View(), value) ? value : 0;
                 },
                 std::int64_t{0});
}

double TJsonDataValueHelper::ToFloat() const {
  return Convert([](const TJsonDataValue& cell) { return cell.ReadFloat(); },
                 [](const TJsonString& text) { return TextToFloat(text.View()); }, 0.0);
}

long double TJsonDataValueHelper::ToExtended() const {
  return ToFloat();
}

TDateTime TJsonDataValueHelper::ToDateTime() const {
  return Convert([](const TJsonDataValue& cell) { return cell.ReadDateTime(); },
                 [](const TJsonString& text) { return JSONToDateTime(text.View(), true); },
                 TDateTime());
}

bool TJsonDataValueHelper::ToBool() const {
  return Convert([](const TJsonDataValue& cell) { return cell.ReadBool(); },
                 [](const TJsonString& text) { return text.View() == u"true"; }, false);
}

TVariant TJsonDataValueHelper::ToVariant() const {
  if (FIntern != nullptr) return FIntern->ReadVariant();
  if (FNameResolver != nullptr) return TVariant();
  // A held value reads like a cell of its kind (containers raise as cells do).
  return FHeld.ReadVariant();
}

TJsonArray* TJsonDataValueHelper::ToArray() {
  BindPendingName();
  if (FIntern != nullptr) {
    // A cell still of kind jdtNone, for example one just bound from a pending name, becomes a new
    // empty array before it is read.
    if (FIntern->FTyp == jdtNone) FIntern->InitArray(std::make_unique<TJsonArray>().release());
    return FIntern->ReadArray();
  }
  // A held value of any other kind gives nullptr instead of raising.
  return FHeld.FTyp == jdtArray ? FHeld.ArrayValue() : nullptr;
}

TJsonObject* TJsonDataValueHelper::ToObject() {
  BindPendingName();
  if (FIntern != nullptr) {
    if (FIntern->FTyp == jdtNone) FIntern->InitObject(std::make_unique<TJsonObject>().release());
    return FIntern->ReadObject();
  }
  return FHeld.FTyp == jdtObject ? FHeld.ObjectValue() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Storing
// ---------------------------------------------------------------------------------------

TJsonDataValue TJsonDataValueHelper::TakeCell() {
  BindPendingName();
  // Starts as an empty jdtNone cell so each branch fills a fresh cell.
  TJsonDataValue cell{{}, jdtNone};
  if (FIntern != nullptr) {
    cell.CopyFrom(*FIntern);
  } else if (FHeld.FTyp == jdtString) {
    // Copies FValue so the handle keeps its own text and FHeld's payload stays valid.
    TJsonString copy = FValue;
    cell.InitString(std::move(copy));
  } else {
    // Scalars are copied; a held container moves into the cell.
    cell = FHeld;
  }
  return cell;
}

void TJsonDataValueHelper::AssignTo(TJsonDataValue& target) {
  BindPendingName();
  // A reference to the target itself already holds the value, so copying the cell onto itself is
  // skipped.
  if (FIntern == &target) return;
  TJsonDataValue cell = TakeCell();
  target.MoveFrom(cell);
}

}  // namespace quillmere::json
