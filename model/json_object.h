// TJsonObject: a JSON object, members in insertion order.
//
// Names are TJsonStrings compared by their UTF-16 units (case-sensitive, no
// normalisation); the empty name is a valid name. Names need not be unique: appending
// never checks, and every lookup finds the first member of a name.
//
// Lookup is a linear search plus a one-entry cache: a successful lookup by a literal name
// (u"name"_jl, see json_string.h) remembers the cell, keyed by the literal's unit address,
// and the next lookup with that literal skips the search. Names made at run time never
// enter the cache. Growth, Clear, Assign and capacity changes empty the cache, and so do
// deletions at or before the cached member; every lookup gives the result IndexOf would.
//
// A missing member never raises on reading: GetValue gives a pending-name handle, the
// typed getters give the empty value of their type, and nothing is added (except by
// GetArray and GetObject, which create the member). Names and Items do not check the
// position; callers keep it within 0 .. Count-1. Delete checks it (EListError).
//
// Ownership, handle validity and thread safety: see json_base.h. Reading may update the
// cache, so even concurrent reads need the caller's exclusion.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "model/json_base.h"
#include "model/json_helper.h"
#include "model/json_string.h"
#include "model/json_value.h"
#include "platform/datetime.h"

namespace quillmere {
class TObject;
}

namespace quillmere::json {

class TJsonArray;
class TJsonObjectEnumerator;

// What the object enumerator yields: the member's name and a reference handle to its cell.
struct TJsonNameValuePair {
  TJsonString Name;
  TJsonDataValueHelper Value;
};

class TJsonObject final : public TJsonBaseObject {
 public:
  TJsonObject() noexcept : TJsonBaseObject(true) {}
  ~TJsonObject() override;

  TJsonDataType ContainerKind() const noexcept override { return jdtObject; }

  // --- Lookup ---
  // The first member of this name, through the cache; null when missing (cache unchanged).
  TJsonDataValue* FindCell(const TJsonString& name);
  // FindCell, else appends the member (jdtNone) and remembers it.
  TJsonDataValue* RequireCell(const TJsonString& name);
  // Position of the first member of this name, or -1. Linear; never uses the cache.
  std::int32_t IndexOf(std::u16string_view name) const noexcept;
  bool Contains(const TJsonString& name) { return FindCell(name) != nullptr; }

  // --- Appending (no check for an existing member of the name) ---
  // Appends a fresh cell (jdtNone) under `Name` (a new reference to it) and returns it.
  TJsonDataValue* AppendCell(const TJsonString& name) {
    TJsonString copy = name;
    return AppendCellTakingName(std::move(copy));
  }
  // The same, taking over the caller's reference: `Name` is empty afterwards.
  TJsonDataValue* AppendCellTakingName(TJsonString&& name) {
    if (FCount == FCapacity) GrowStorage();
    FNames[FCount] = name.ReleaseRaw();
    TJsonDataValue* cell = FItems + FCount;
    cell->Reset();
    ++FCount;
    return cell;
  }

  // --- Member access ---
  // Found: a reference handle; missing: a pending-name handle (nothing is added).
  TJsonDataValueHelper GetValue(const TJsonString& name);
  // Stores the handle into the member (created when missing). The value the handle refers
  // to is taken before the member is created, so a handle into this object stays right.
  void SetValue(const TJsonString& name, TJsonDataValueHelper value);
  TJsonDataType GetType(const TJsonString& name);  // jdtNone when missing
  bool IsNull(const TJsonString& name);            // true when missing
  // The name at `Index` (shared, not copied) and a view of it (valid while the member
  // lives and the object is not changed structurally).
  TJsonString GetName(std::int32_t index) const noexcept {
    return TJsonString::ShareRaw(FNames[index]);
  }
  std::u16string_view NameView(std::int32_t index) const noexcept {
    return {FNames[index], TJsonString::RawLength(FNames[index])};
  }
  PJsonDataValue GetItem(std::int32_t index) noexcept { return FItems + index; }
  const TJsonDataValue* GetItem(std::int32_t index) const noexcept { return FItems + index; }

  // --- Typed access: a missing member reads as "", 0, 0.0, false and adds nothing ---
  TJsonString GetString(const TJsonString& name);
  std::int32_t GetInt(const TJsonString& name);
  std::int64_t GetLong(const TJsonString& name);
  std::uint64_t GetULong(const TJsonString& name);
  double GetFloat(const TJsonString& name);
  TDateTime GetDateTime(const TJsonString& name);
  TDateTime GetUtcDateTime(const TJsonString& name);
  bool GetBool(const TJsonString& name);
  // Found: ReadArray (a jdtNone member gives null; a JSON null raises). Missing: a new
  // empty array is appended under the name and returned (owned by this object).
  TJsonArray* GetArray(const TJsonString& name);
  // Found: ReadObject (null for a JSON null or jdtNone). Missing: a new empty object.
  TJsonObject* GetObject(const TJsonString& name);

  void SetString(const TJsonString& name, const TJsonString& value);
  void SetInt(const TJsonString& name, std::int32_t value);
  void SetLong(const TJsonString& name, std::int64_t value);
  void SetULong(const TJsonString& name, std::uint64_t value);
  void SetFloat(const TJsonString& name, double value);
  void SetDateTime(const TJsonString& name, TDateTime value);
  void SetUtcDateTime(const TJsonString& name, TDateTime value);
  void SetBool(const TJsonString& name, bool value);
  void SetArray(const TJsonString& name, std::unique_ptr<TJsonArray> value);
  void SetObject(const TJsonString& name, std::unique_ptr<TJsonObject> value);

  // --- Path access (json_path.h: syntax, errors, LookupPath for read-only callers) ---
  // The value at `NamePath`: a handle holding this object (empty path), a reference to
  // the member's or element's cell, a pending-name handle when the last name is missing
  // in its object (nothing is added for it), or a handle of kind jdtNone without pending
  // name when the last container is a JSON null or a member without value. Missing
  // intermediate members are created on the way ("." gives an empty object, "[" an empty
  // array, a jdtNone member indexed receives an empty array) and stay, also when a later
  // step raises. The handle is valid until the next structural change of its container.
  TJsonDataValueHelper GetPath(std::u16string_view name_path);
  // Stores `Value` at `NamePath`: walks as GetPath does, creates a missing last member
  // and stores the value there (a referred value deep-copied, taken before anything is
  // created, so it may lie in this document; a held value stored; a held container moved
  // in). A handle referring to the target itself changes nothing. The empty path raises
  // `Invalid JSON path ""`, a path whose last container is a JSON null or jdtNone raises
  // the null-value error; the path errors of GetPath propagate. On every error nothing is
  // stored (what the walk created stays) and a held container passed in is destroyed, as
  // the caller gave it up.
  void SetPath(std::u16string_view name_path, TJsonDataValueHelper value);

  // --- Object mapping (json_mapping.h: what each property kind maps to, and errors) ---
  // Clears this object, then appends one member per stored property of `AObject` (none:
  // the object stays empty); with `ALowerCamelCase` each name's first character is
  // lower-cased.
  void FromSimpleObject(const TObject* a_object, bool a_lower_camel_case);
  // Sets each stored property of `AObject` from the member of its name (exact, or ignoring
  // case when `ACaseSensitive` is false); properties without a member keep their value.
  void ToSimpleObject(TObject* a_object, bool a_case_sensitive);

  // --- Editing ---
  // Removes the member at `Index` (EListError outside 0 .. Count-1).
  void Delete(std::int32_t index);
  // Removes the first member of that name; nothing when there is none.
  void Remove(std::u16string_view name);
  // Removes the first member of that name and hands its container to the caller (null
  // for a missing name, which changes nothing, and for any other value, which is lost).
  std::unique_ptr<TJsonBaseObject> Extract(std::u16string_view name);
  // As Extract; a member holding an object raises EInvalidCast and stays.
  std::unique_ptr<TJsonArray> ExtractArray(std::u16string_view name);
  // As Extract; a member holding an array raises EInvalidCast and stays.
  std::unique_ptr<TJsonObject> ExtractObject(std::u16string_view name);
  // Removes every member; the storage and capacity stay.
  void Clear() noexcept;
  // Replaces the content with a deep copy of `source` (names shared); the capacity becomes
  // exactly source->Count(). Null empties the object and releases its storage. `source`
  // may be this object or lie inside it. On an error the object is unchanged.
  void Assign(const TJsonObject* source);
  std::unique_ptr<TJsonObject> Clone() const;

  TJsonObjectEnumerator GetEnumerator();
  TJsonEnumerationIterator<TJsonObjectEnumerator> begin();
  static std::nullptr_t end() noexcept { return nullptr; }

 protected:
  void ApplyCapacity() override;

 private:
  friend class TJsonBaseObject;

  // Remembers `cell` for a literal `Name`; any other name empties the cache.
  void RememberCell(const TJsonString& name, TJsonDataValue* cell) noexcept;
  // Removes entry `Index` (already checked) without releasing its cell's content.
  void RemoveEntry(std::int32_t index) noexcept;
  void SwapStorage(TJsonObject& other) noexcept;
  template <class T>
  std::unique_ptr<T> ExtractTyped(std::u16string_view name, TJsonDataType wrong_kind);

  const char16_t** FNames = nullptr;  // FCapacity counted name references
  TJsonDataValue* FLastValueItem = nullptr;
  const void* FLastValueItemNamePtr = nullptr;
};

class TJsonObjectEnumerator {
 public:
  explicit TJsonObjectEnumerator(TJsonObject* object) noexcept : FObject(object) {}
  bool MoveNext() noexcept {
    if (FIndex < FObject->Count() - 1) {
      ++FIndex;
      return true;
    }
    return false;
  }
  // The current member. Checks its position: EListError when the object shrank below it.
  TJsonNameValuePair GetCurrent();

 private:
  std::int32_t FIndex = -1;
  TJsonObject* FObject;
};

inline TJsonObjectEnumerator TJsonObject::GetEnumerator() {
  return TJsonObjectEnumerator(this);
}
inline TJsonEnumerationIterator<TJsonObjectEnumerator> TJsonObject::begin() {
  return TJsonEnumerationIterator<TJsonObjectEnumerator>(GetEnumerator());
}

}  // namespace quillmere::json
