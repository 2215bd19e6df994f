/*
 * Implements the value cell: releasing its content, reading it as any kind, storing into it, and
 * copying or moving it between cells. Every read switches on the kind byte. A cell with kind
 * jdtNone reads as zero, false or empty. A JSON null (object kind, null pointer) reads that way
 * only when JsonSerializationConfig.NullConvertsToValueTypes is set, and raises a cast error
 * otherwise. An array cell raises on every scalar read. Stores return early when the cell already
 * holds an equal value of the same kind; otherwise they release the old content before the Init
 * call writes the new one.
 */
#include "model/json_value.h"

#include <cmath>
#include <utility>

#include "model/json_array.h"
#include "model/json_config.h"
#include "model/json_convert.h"
#include "model/json_errors.h"
#include "model/json_object.h"
#include "platform/timezone.h"
#include "platform/variant.h"

namespace quillmere::json {

namespace {

// A JSON null read as a value type: the empty value when the configuration says so,
// else the cast error.
void CheckNullRead(const TJsonDataValue& cell, TJsonDataType target) {
  // A non-null object pointer is a real object and never reads as a scalar. Only a null pointer
  // passes, and only while the configuration flag is set.
  if (cell.ObjectValue() != nullptr || !JsonSerializationConfig.NullConvertsToValueTypes) {
    cell.RaiseCastError(target);
  }
}

bool FloatToBool(double value) {
  // Testing both sides makes NaN and both zeros false: NaN fails both comparisons, so a NaN float
  // or date reads as false.
  return value < 0 || value > 0;
}

}  // namespace

TJsonBaseObject* TJsonDataValue::Container() const noexcept {
  // A cell of any other kind gives null, and so does an array or object cell that holds no
  // container.
  if (FTyp == jdtArray) return ArrayValue();
  if (FTyp == jdtObject) return ObjectValue();
  return nullptr;
}

void TJsonDataValue::ClearValue() noexcept {
  switch (FTyp) {
    case jdtString:
      TJsonString::Release(StringUnits());
      break;
    case jdtArray:
    case jdtObject:
      // The container's destructor releases everything below it without recursion.
      delete Container();
      break;
    default:
      break;
  }
  // Zeroing the payload makes sure a released pointer is never read again from this cell.
  Reset();
}

std::unique_ptr<TJsonBaseObject> TJsonDataValue::TakeContainer() noexcept {
  std::unique_ptr<TJsonBaseObject> container(Container());
  // The payload is zeroed first so that ClearValue finds nothing to delete. For non-container
  // kinds, container is null and ClearValue releases the content, for example a string reference.
  if (container) Reset();
  ClearValue();
  return container;
}

void TJsonDataValue::RaiseCastError(TJsonDataType target) const {
  // The names come from KindNames by kind byte, so an array cell read as an int raises "Cannot
  // cast Array into Integer".
  throw EJsonCastException(u"Cannot cast " + std::u16string(KindNames[FTyp]) + u" into " +
                           std::u16string(KindNames[target]));
}

// ---------------------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------------------

TJsonString TJsonDataValue::ReadString() const {
  // Numbers and bools become their text. A local date honours UseUtcTime. A JSON null becomes an
  // empty string only when allowed, and an array falls through to the cast error.
  switch (FTyp) {
    case jdtNone:
      return TJsonString();
    case jdtString:
      return TJsonString::ShareRaw(StringUnits());
    case jdtInt:
      return IntToText(IntValue());
    case jdtLong:
      return IntToText(LongValue());
    case jdtULong:
      return UIntToText(ULongValue());
    case jdtFloat:
      return FloatToText(FloatValue());
    case jdtDateTime:
      return DateTimeToJSON(TDateTime(FloatValue()), JsonSerializationConfig.UseUtcTime);
    case jdtUtcDateTime:
      return UtcDateTimeToJSON(TDateTime(FloatValue()));
    case jdtBool:
      return BoolToText(BoolValue());
    case jdtObject:
      CheckNullRead(*this, jdtString);
      return TJsonString();
    case jdtArray:
      break;
  }
  RaiseCastError(jdtString);
}

std::int64_t TJsonDataValue::ReadLong() const {
  // A ULong above the int64 range wraps on the cast: 2^63 reads as -2^63. Floats and dates go
  // through FloatToInt64, and text must parse as an integer.
  switch (FTyp) {
    case jdtNone:
      return 0;
    case jdtString:
      return TextToInt64(StringView());
    case jdtInt:
      return IntValue();
    case jdtLong:
      return LongValue();
    case jdtULong:
      return static_cast<std::int64_t>(ULongValue());
    case jdtFloat:
    case jdtDateTime:
    case jdtUtcDateTime:
      return FloatToInt64(FloatValue());
    case jdtBool:
      return BoolValue() ? 1 : 0;
    case jdtObject:
      CheckNullRead(*this, jdtLong);
      return 0;
    case jdtArray:
      break;
  }
  RaiseCastError(jdtLong);
}

std::int32_t TJsonDataValue::ReadInt() const {
  switch (FTyp) {
    case jdtString:
      // Text is parsed as 32-bit directly instead of through ReadLong.
      return TextToInt32(StringView());
    case jdtArray:
    case jdtObject:
      if (FTyp == jdtObject)
        CheckNullRead(*this, jdtInt);
      else
        RaiseCastError(jdtInt);
      return 0;
    default:
      // Every other kind converts to 64 bits first; the low 32 bits are the result.
      return static_cast<std::int32_t>(ReadLong());
  }
}

std::uint64_t TJsonDataValue::ReadULong() const {
  switch (FTyp) {
    // Text is parsed as unsigned, so values above the int64 range survive. Other kinds go through
    // ReadLong and are cast, so -1 reads as 18446744073709551615.
    case jdtString:
      return TextToUInt64(StringView());
    case jdtULong:
      return ULongValue();
    case jdtArray:
    case jdtObject:
      if (FTyp == jdtObject)
        CheckNullRead(*this, jdtULong);
      else
        RaiseCastError(jdtULong);
      return 0;
    default:
      return static_cast<std::uint64_t>(ReadLong());
  }
}

double TJsonDataValue::ReadFloat() const {
  switch (FTyp) {
    case jdtNone:
      return 0.0;
    case jdtString:
      return TextToFloat(StringView());
    case jdtInt:
      return IntValue();
    case jdtLong:
      return static_cast<double>(LongValue());
    case jdtULong:
      return static_cast<double>(ULongValue());
    case jdtFloat:
    case jdtDateTime:
    case jdtUtcDateTime:
      return FloatValue();
    case jdtBool:
      return BoolValue() ? 1.0 : 0.0;
    case jdtObject:
      CheckNullRead(*this, jdtFloat);
      return 0.0;
    case jdtArray:
      break;
  }
  RaiseCastError(jdtFloat);
}

TDateTime TJsonDataValue::ReadDateTime() const {
  // Only text and UTC cells are converted. Every other scalar kind, including a local DateTime,
  // passes its raw number through ReadFloat.
  switch (FTyp) {
    case jdtString:
      return JSONToDateTime(StringView(), true);
    case jdtUtcDateTime:
      return UtcToLocal(TDateTime(FloatValue()));
    case jdtArray:
      // RaiseCastError never returns, so the array case does not continue into the null check.
      RaiseCastError(jdtDateTime);
    case jdtObject:
      CheckNullRead(*this, jdtDateTime);
      return TDateTime();
    default:
      return TDateTime(ReadFloat());
  }
}

TDateTime TJsonDataValue::ReadUtcDateTime() const {
  switch (FTyp) {
    case jdtString:
      return JSONToDateTime(StringView(), false);
    // This mirrors ReadDateTime: a local DateTime cell is shifted to UTC, and other scalar kinds
    // pass their number unchanged.
    case jdtDateTime:
      return LocalToUtc(TDateTime(FloatValue()));
    case jdtArray:
      RaiseCastError(jdtUtcDateTime);
    case jdtObject:
      CheckNullRead(*this, jdtUtcDateTime);
      return TDateTime();
    default:
      return TDateTime(ReadFloat());
  }
}

bool TJsonDataValue::ReadBool() const {
  switch (FTyp) {
    case jdtNone:
      return false;
    case jdtString:
      // Only the exact text "true" is true; "TRUE", "1" or "yes" read as false.
      return StringView() == u"true";
    case jdtInt:
      return IntValue() != 0;
    case jdtLong:
      return LongValue() != 0;
    case jdtULong:
      return ULongValue() != 0;
    case jdtFloat:
    case jdtDateTime:
    case jdtUtcDateTime:
      return FloatToBool(FloatValue());
    case jdtBool:
      return BoolValue();
    case jdtObject:
      CheckNullRead(*this, jdtBool);
      return false;
    case jdtArray:
      break;
  }
  RaiseCastError(jdtBool);
}

TVariant TJsonDataValue::ReadVariant() const {
  switch (FTyp) {
    case jdtNone:
      return TVariant();
    case jdtString:
      return TVariant::FromString(std::u16string(ReadString().View()), varUString);
    case jdtInt:
      return TVariant::FromInt32(IntValue());
    case jdtLong:
      return TVariant::FromInt64(LongValue());
    case jdtULong:
      return TVariant::FromUInt64(ULongValue());
    case jdtFloat:
      return TVariant::FromDouble(FloatValue());
    case jdtDateTime:
      return TVariant::FromDate(FloatValue());
    case jdtUtcDateTime:
      // The variant date is local, so a UTC cell is converted before it is handed over.
      return TVariant::FromDate(UtcToLocal(TDateTime(FloatValue())).Value);
    case jdtBool:
      return TVariant::FromBool(BoolValue());
    case jdtArray:
      RaiseUnsupportedVarType(varArray);
    case jdtObject:
      // A JSON null becomes the variant null, while a real object raises.
      if (ObjectValue() == nullptr) return TVariant::Null();
      // The code the platform reports for an object instance.
      RaiseUnsupportedVarType(73);
  }
  return TVariant();
}

TJsonArray* TJsonDataValue::ReadArray() const {
  if (FTyp == jdtArray) return ArrayValue();
  // A fresh cell reads as no array instead of raising.
  if (FTyp == jdtNone) return nullptr;
  RaiseCastError(jdtArray);
}

TJsonObject* TJsonDataValue::ReadObject() const {
  if (FTyp == jdtObject) return ObjectValue();
  if (FTyp == jdtNone) return nullptr;
  RaiseCastError(jdtObject);
}

// ---------------------------------------------------------------------------------------
// Stores
// ---------------------------------------------------------------------------------------

void TJsonDataValue::StoreString(const TJsonString& value) {
  // Content is compared, not pointers, so storing equal text from another string keeps the current
  // reference.
  if (FTyp == jdtString && StringView() == value.View()) return;
  if (FTyp != jdtNone) ClearValue();
  // InitString consumes its argument, so a copy carries the new reference and the caller's string
  // stays intact.
  TJsonString copy = value;
  InitString(std::move(copy));
}

void TJsonDataValue::StoreInt(std::int32_t value) noexcept {
  StoreScalar(jdtInt, value);
}
void TJsonDataValue::StoreLong(std::int64_t value) noexcept {
  StoreScalar(jdtLong, value);
}
void TJsonDataValue::StoreULong(std::uint64_t value) noexcept {
  StoreScalar(jdtULong, value);
}
// StoreScalar compares with ==, so storing -0.0 over 0.0 keeps 0.0, and storing NaN always
// rewrites the cell.
void TJsonDataValue::StoreFloat(double value) noexcept {
  StoreScalar(jdtFloat, value);
}
void TJsonDataValue::StoreDateTime(TDateTime value) noexcept {
  StoreScalar(jdtDateTime, value.Value);
}
void TJsonDataValue::StoreUtcDateTime(TDateTime value) noexcept {
  StoreScalar(jdtUtcDateTime, value.Value);
}
void TJsonDataValue::StoreBool(bool value) noexcept {
  StoreScalar(jdtBool, value);
}

void TJsonDataValue::StoreArray(TJsonArray* value) noexcept {
  // Without this test, ClearValue would delete the very array being stored and leave the cell
  // pointing at freed memory.
  if (FTyp == jdtArray && ArrayValue() == value) return;
  if (FTyp != jdtNone) ClearValue();
  InitArray(value);
}

void TJsonDataValue::StoreObject(TJsonObject* value) noexcept {
  if (FTyp == jdtObject && ObjectValue() == value) return;
  if (FTyp != jdtNone) ClearValue();
  InitObject(value);
}

void TJsonDataValue::StoreVariant(const TVariant& value) {
  // The old content is released before the variant is inspected. A variant kind with no case below
  // leaves the cell fresh.
  ClearValue();
  switch (VariantKind(value)) {
    case jdtObject:
      // A variant mapped to the object kind becomes a JSON null; no object is built.
      InitObject(nullptr);
      break;
    case jdtInt:
      InitInt(value.ToInt32());
      break;
    case jdtFloat:
      InitFloat(value.ToDouble());
      break;
    case jdtDateTime:
      InitDateTime(TDateTime(value.ToDouble()));
      break;
    case jdtString:
      InitString(TJsonString(value.ToString()));
      break;
    case jdtBool:
      InitBool(value.ToBool());
      break;
    case jdtLong:
      InitLong(value.ToInt64());
      break;
    case jdtULong:
      InitULong(value.ToUInt64());
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------
// Copies and moves
// ---------------------------------------------------------------------------------------

void TJsonDataValue::CopyFrom(const TJsonDataValue& source) {
  const TJsonBaseObject* nested = source.Container();
  if (nested == nullptr) {
    *this = source;
    if (FTyp == jdtString) TJsonString::AddRef(StringUnits());
    return;
  }
  if (source.FTyp == jdtArray) {
    // The copy stays owned by the unique_ptr until Assign succeeds, so a failure frees it and this
    // cell stays fresh.
    auto copy = std::make_unique<TJsonArray>();
    copy->Assign(source.ArrayValue());
    InitArray(copy.release());
  } else {
    auto copy = std::make_unique<TJsonObject>();
    copy->Assign(source.ObjectValue());
    InitObject(copy.release());
  }
}

void TJsonDataValue::MoveFrom(TJsonDataValue& source) noexcept {
  if (this == &source) return;
  const TJsonBaseObject* held = Container();
  // If both cells named one container, old.ClearValue would destroy it while this cell still
  // points at it. In that case only the source is emptied.
  if (held != nullptr && held == source.Container()) {
    source.Reset();
    return;
  }
  // The old content is set aside and released last, once this cell already holds the source's
  // content.
  TJsonDataValue old = *this;
  *this = source;
  source.Reset();
  old.ClearValue();
}

}  // namespace quillmere::json
