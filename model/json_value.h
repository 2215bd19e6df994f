// Value kinds and the packed value cell in which containers keep their values.
//
// A cell (TJsonDataValue) is 9 bytes: an 8-byte payload and a kind byte, with alignment 1,
// so an array of n values takes 9 n bytes. The payload is read and written only through
// memcpy, never through a typed pointer, so unaligned cells are fine.
//
// Invariants of a cell:
// - jdtNone: payload all zero (a fresh cell).
// - jdtString: the payload is one counted reference to a TJsonString (its unit pointer);
//   the empty string is the null pointer.
// - jdtArray / jdtObject: the payload is the only owner of the container, or null (for
//   jdtObject that is a JSON null). Destroying the cell's content destroys the container
//   and everything it owns, without recursion on the depth.
// - scalars: the value in the leading bytes of the payload, the other bytes zero.
//
// Cells are plain storage: containers create, move and release them. A PJsonDataValue
// (a cell's address) stays valid until the next structural change of its container.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "model/json_string.h"
#include "platform/datetime.h"

namespace quillmere {
class TVariant;
}

namespace quillmere::json {

class TJsonBaseObject;
class TJsonArray;
class TJsonObject;

enum TJsonDataType : std::uint8_t {
  jdtNone,
  jdtString,
  jdtInt,
  jdtLong,
  jdtULong,
  jdtFloat,
  jdtDateTime,
  jdtUtcDateTime,
  jdtBool,
  jdtArray,
  jdtObject,
};

// The kind names used in error messages. Only jdtNone is "null"; a JSON null is "Object".
inline constexpr std::u16string_view KindNames[] = {
    u"null",     u"String",       u"Integer", u"Long",  u"ULong",  u"Float",
    u"DateTime", u"UTC-DateTime", u"Bool",    u"Array", u"Object",
};

struct TJsonDataValue {
  unsigned char FValue[8];  // the payload (TJsonDataValueRec)
  TJsonDataType FTyp;

  // --- Payload access (no kind check; the caller knows the kind) ---
  template <class T>
  T Payload() const noexcept {
    static_assert(sizeof(T) <= sizeof(FValue));
    T value;
    std::memcpy(&value, FValue, sizeof(T));
    return value;
  }
  template <class T>
  void SetPayload(T value) noexcept {
    static_assert(sizeof(T) <= sizeof(FValue));
    std::memset(FValue, 0, sizeof(FValue));
    std::memcpy(FValue, &value, sizeof(T));
  }
  const char16_t* StringUnits() const noexcept { return Payload<const char16_t*>(); }
  std::u16string_view StringView() const noexcept {
    const char16_t* units = StringUnits();
    return {units, TJsonString::RawLength(units)};
  }
  std::int32_t IntValue() const noexcept { return Payload<std::int32_t>(); }
  std::int64_t LongValue() const noexcept { return Payload<std::int64_t>(); }
  std::uint64_t ULongValue() const noexcept { return Payload<std::uint64_t>(); }
  double FloatValue() const noexcept { return Payload<double>(); }
  bool BoolValue() const noexcept { return Payload<bool>(); }
  TJsonArray* ArrayValue() const noexcept { return Payload<TJsonArray*>(); }
  TJsonObject* ObjectValue() const noexcept { return Payload<TJsonObject*>(); }
  // The container of an array or object cell (possibly null); null for any other kind.
  TJsonBaseObject* Container() const noexcept;

  // Makes this a fresh cell (kind jdtNone, zero payload) without releasing anything.
  void Reset() noexcept {
    std::memset(FValue, 0, sizeof(FValue));
    FTyp = jdtNone;
  }

  // Releases the content (string reference, owned container with everything below it) and
  // leaves a fresh cell.
  void ClearValue() noexcept;
  // jdtNone, or jdtObject without an object.
  bool IsNull() const noexcept {
    return FTyp == jdtNone || (FTyp == jdtObject && ObjectValue() == nullptr);
  }

  // --- Reads: the content converted by the conversion rules (json_convert.h). Raise
  // EJsonCastException for a forbidden read, EConvertError for malformed text. ---
  TJsonString ReadString() const;
  std::int32_t ReadInt() const;
  std::int64_t ReadLong() const;
  std::uint64_t ReadULong() const;
  double ReadFloat() const;
  TDateTime ReadDateTime() const;
  TDateTime ReadUtcDateTime() const;
  bool ReadBool() const;
  TVariant ReadVariant() const;
  // jdtArray: the array (possibly null); jdtNone: null; anything else raises.
  TJsonArray* ReadArray() const;
  // jdtObject: the object (null for a JSON null); jdtNone: null; anything else raises.
  TJsonObject* ReadObject() const;

  // --- Stores: nothing happens when the cell already holds this kind and an equal value;
  // otherwise the old content is released and the new value set. ---
  void StoreString(const TJsonString& value);
  void StoreInt(std::int32_t value) noexcept;
  void StoreLong(std::int64_t value) noexcept;
  void StoreULong(std::uint64_t value) noexcept;
  void StoreFloat(double value) noexcept;
  void StoreDateTime(TDateTime value) noexcept;
  void StoreUtcDateTime(TDateTime value) noexcept;
  void StoreBool(bool value) noexcept;
  // The cell takes ownership of `value` (may be null). Storing the container the cell
  // already holds does nothing; a different one held before is destroyed.
  void StoreArray(TJsonArray* value) noexcept;
  void StoreObject(TJsonObject* value) noexcept;
  // Releases the old content first, then maps the variant's type code; an unsupported
  // code raises EJsonCastException and leaves the cell fresh (jdtNone).
  void StoreVariant(const TVariant& value);

  // --- First stores into a fresh cell: no equality test, no release (the parser's path).
  void InitString(TJsonString&& value) noexcept {
    SetPayload(value.ReleaseRaw());
    FTyp = jdtString;
  }
  void InitInt(std::int32_t value) noexcept { InitScalar(jdtInt, value); }
  void InitLong(std::int64_t value) noexcept { InitScalar(jdtLong, value); }
  void InitULong(std::uint64_t value) noexcept { InitScalar(jdtULong, value); }
  void InitFloat(double value) noexcept { InitScalar(jdtFloat, value); }
  void InitDateTime(TDateTime value) noexcept { InitScalar(jdtDateTime, value.Value); }
  void InitUtcDateTime(TDateTime value) noexcept { InitScalar(jdtUtcDateTime, value.Value); }
  void InitBool(bool value) noexcept { InitScalar(jdtBool, value); }
  // Takes ownership of `value` (null gives an array cell without array / a JSON null).
  void InitArray(TJsonArray* value) noexcept { InitScalar(jdtArray, value); }
  void InitObject(TJsonObject* value) noexcept { InitScalar(jdtObject, value); }

  // Hands the container of an array or object cell to the caller; any other content is
  // released. The cell is fresh afterwards.
  std::unique_ptr<TJsonBaseObject> TakeContainer() noexcept;

  // Makes this fresh cell a deep copy of `source`: strings shared, scalars copied,
  // containers copied into new containers (iteratively, whatever the depth). On an error
  // (out of memory) this cell stays fresh.
  void CopyFrom(const TJsonDataValue& source);
  // Takes over the content of `source` (which becomes fresh), releasing this cell's own
  // content afterwards unless both hold the same container.
  void MoveFrom(TJsonDataValue& source) noexcept;

  // Raises EJsonCastException "Cannot cast <this kind> into <target>".
  [[noreturn]] void RaiseCastError(TJsonDataType target) const;

 private:
  template <class T>
  void StoreScalar(TJsonDataType kind, T value) noexcept {
    if (FTyp == kind && Payload<T>() == value) return;
    if (FTyp != jdtNone) ClearValue();
    InitScalar(kind, value);
  }
  template <class T>
  void InitScalar(TJsonDataType kind, T value) noexcept {
    SetPayload(value);
    FTyp = kind;
  }
};

static_assert(sizeof(TJsonDataValue) == 9, "a cell is one payload word and one kind byte");
static_assert(alignof(TJsonDataValue) == 1);

using PJsonDataValue = TJsonDataValue*;

}  // namespace quillmere::json
