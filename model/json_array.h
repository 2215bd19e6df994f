// TJsonArray: a JSON array, an ordered list of packed cells.
//
// Every operation that takes an element position checks 0 <= Index < Count (Insert:
// <= Count) before it changes anything and raises EListError "List index out of bounds
// (%d)" otherwise. Containers passed in as std::unique_ptr move into the array; pointers
// returned (GetArray, AddObject, ...) are owned by the array and valid until the element
// is removed or overwritten or the array destroyed. Handles and cell addresses are valid
// until the next structural change (see json_base.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "model/json_base.h"
#include "model/json_helper.h"
#include "model/json_string.h"
#include "model/json_value.h"
#include "platform/datetime.h"

namespace quillmere {
class TVariant;
}

namespace quillmere::json {

class TJsonObject;
class TJsonArrayEnumerator;

class TJsonArray final : public TJsonBaseObject {
 public:
  TJsonArray() noexcept : TJsonBaseObject(false) {}
  ~TJsonArray() override;

  TJsonDataType ContainerKind() const noexcept override { return jdtArray; }

  // Setting a larger count appends JSON nulls; a smaller one releases the elements beyond
  // it. Either way the capacity becomes exactly the new count (unless it is unchanged).
  // A negative value raises EListError "List count out of bounds (%d)".
  void SetCount(std::int32_t value);

  // --- Appending ---
  void Add(const TJsonString& value) { AppendCell()->StoreString(value); }
  void Add(const char16_t* value) { Add(TJsonString(value)); }
  void Add(std::int32_t value) { AppendCell()->StoreInt(value); }
  void Add(std::int64_t value) { AppendCell()->StoreLong(value); }
  void Add(std::uint64_t value) { AppendCell()->StoreULong(value); }
  void Add(double value) { AppendCell()->StoreFloat(value); }
  void Add(TDateTime value) { AppendCell()->StoreDateTime(value); }
  void AddUtcDateTime(TDateTime value) { AppendCell()->StoreUtcDateTime(value); }
  void Add(bool value) { AppendCell()->StoreBool(value); }
  void Add(std::unique_ptr<TJsonArray> value);   // null appends an array cell without array
  void Add(std::unique_ptr<TJsonObject> value);  // null appends a JSON null
  void Add(std::nullptr_t) { AppendCell()->InitObject(nullptr); }  // a JSON null
  // Maps the type code first (unsupported: EJsonCastException, nothing appended).
  void Add(const TVariant& value);
  TJsonArray* AddArray();
  TJsonObject* AddObject();
  void AddObject(std::unique_ptr<TJsonObject> value);

  // Appends a fresh cell (jdtNone) and returns it; for builders such as the parser, which
  // then use the cell's Init operations. Valid until the next structural change.
  TJsonDataValue* AppendCell() {
    if (FCount == FCapacity) GrowStorage();
    TJsonDataValue* cell = FItems + FCount;
    cell->Reset();
    ++FCount;
    return cell;
  }

  // --- Element access ---
  TJsonDataValueHelper GetValue(std::int32_t index);  // a reference handle
  // Stores the handle into element `Index` (deep copy of a referred cell, a held value,
  // or the bound pending name's new member).
  void SetValue(std::int32_t index, TJsonDataValueHelper value);
  TJsonDataType GetType(std::int32_t index) const { return Cell(index).FTyp; }
  bool IsNull(std::int32_t index) const { return Cell(index).IsNull(); }
  PJsonDataValue GetItem(std::int32_t index) { return &Cell(index); }
  const TJsonDataValue* GetItem(std::int32_t index) const { return &Cell(index); }

  // --- Typed access (conversion rules: json_convert.h; cast errors: EJsonCastException) ---
  TJsonString GetString(std::int32_t index) const { return Cell(index).ReadString(); }
  std::int32_t GetInt(std::int32_t index) const { return Cell(index).ReadInt(); }
  std::int64_t GetLong(std::int32_t index) const { return Cell(index).ReadLong(); }
  std::uint64_t GetULong(std::int32_t index) const { return Cell(index).ReadULong(); }
  double GetFloat(std::int32_t index) const { return Cell(index).ReadFloat(); }
  TDateTime GetDateTime(std::int32_t index) const { return Cell(index).ReadDateTime(); }
  TDateTime GetUtcDateTime(std::int32_t index) const { return Cell(index).ReadUtcDateTime(); }
  bool GetBool(std::int32_t index) const { return Cell(index).ReadBool(); }
  // Never creates anything: a jdtNone element gives null.
  TJsonArray* GetArray(std::int32_t index) const { return Cell(index).ReadArray(); }
  TJsonObject* GetObject(std::int32_t index) const { return Cell(index).ReadObject(); }
  TVariant GetVariant(std::int32_t index) const;

  void SetString(std::int32_t index, const TJsonString& value) { Cell(index).StoreString(value); }
  void SetInt(std::int32_t index, std::int32_t value) { Cell(index).StoreInt(value); }
  void SetLong(std::int32_t index, std::int64_t value) { Cell(index).StoreLong(value); }
  void SetULong(std::int32_t index, std::uint64_t value) { Cell(index).StoreULong(value); }
  void SetFloat(std::int32_t index, double value) { Cell(index).StoreFloat(value); }
  void SetDateTime(std::int32_t index, TDateTime value) { Cell(index).StoreDateTime(value); }
  void SetUtcDateTime(std::int32_t index, TDateTime value) { Cell(index).StoreUtcDateTime(value); }
  void SetBool(std::int32_t index, bool value) { Cell(index).StoreBool(value); }
  void SetArray(std::int32_t index, std::unique_ptr<TJsonArray> value);
  void SetObject(std::int32_t index, std::unique_ptr<TJsonObject> value);
  // Releases the element first; an unsupported type code raises EJsonCastException and
  // leaves the element jdtNone.
  void SetVariant(std::int32_t index, const TVariant& value);

  // --- Editing ---
  // Insert at 0 <= Index <= Count (Count appends).
  void Insert(std::int32_t index, const TJsonString& value) {
    InsertCell(index)->StoreString(value);
  }
  void Insert(std::int32_t index, const char16_t* value) { Insert(index, TJsonString(value)); }
  void Insert(std::int32_t index, std::int32_t value) { InsertCell(index)->StoreInt(value); }
  void Insert(std::int32_t index, std::int64_t value) { InsertCell(index)->StoreLong(value); }
  void Insert(std::int32_t index, std::uint64_t value) { InsertCell(index)->StoreULong(value); }
  void Insert(std::int32_t index, double value) { InsertCell(index)->StoreFloat(value); }
  void Insert(std::int32_t index, TDateTime value) { InsertCell(index)->StoreDateTime(value); }
  void InsertUtcDateTime(std::int32_t index, TDateTime value) {
    InsertCell(index)->StoreUtcDateTime(value);
  }
  void Insert(std::int32_t index, bool value) { InsertCell(index)->StoreBool(value); }
  void Insert(std::int32_t index, std::unique_ptr<TJsonArray> value);
  void Insert(std::int32_t index, std::unique_ptr<TJsonObject> value);
  void Insert(std::int32_t index, std::nullptr_t) { InsertCell(index)->InitObject(nullptr); }
  void Insert(std::int32_t index, const TVariant& value);
  TJsonArray* InsertArray(std::int32_t index);
  TJsonObject* InsertObject(std::int32_t index);
  // Unlike Insert, requires 0 <= Index < Count.
  void InsertObject(std::int32_t index, std::unique_ptr<TJsonObject> value);

  // Removes the element; a container it held is destroyed. The capacity stays.
  void Delete(std::int32_t index);
  // Removes the element and hands its container (null for any other value, which is lost)
  // to the caller.
  std::unique_ptr<TJsonBaseObject> Extract(std::int32_t index);
  // As Extract; an element holding an object raises EInvalidCast "Invalid class typecast"
  // and stays.
  std::unique_ptr<TJsonArray> ExtractArray(std::int32_t index);
  // As Extract; an element holding an array raises EInvalidCast and stays.
  std::unique_ptr<TJsonObject> ExtractObject(std::int32_t index);
  // Removes every element; the storage and capacity stay.
  void Clear() noexcept { ReleaseEntriesFrom(0); }
  // Replaces the content with a deep copy of `source` (null: empty, storage released).
  // The capacity grows to source->Count() when smaller. `source` may be this array or lie
  // inside it. On an error (out of memory) the array is unchanged.
  void Assign(const TJsonArray* source);
  std::unique_ptr<TJsonArray> Clone() const;

  TJsonArrayEnumerator GetEnumerator();
  // Range-for over reference handles, with the enumerator's rules.
  TJsonEnumerationIterator<TJsonArrayEnumerator> begin();
  static std::nullptr_t end() noexcept { return nullptr; }

  // The cell at `Index` after the index check.
  TJsonDataValue& Cell(std::int32_t index);
  const TJsonDataValue& Cell(std::int32_t index) const;

 protected:
  void ApplyCapacity() override;

 private:
  // Opens a fresh cell at `Index` (0 <= Index <= Count), moving the following cells up.
  TJsonDataValue* InsertCell(std::int32_t index);
  // Removes cell `Index` (already checked) from the list without releasing its content.
  void RemoveCell(std::int32_t index) noexcept;
  template <class T>
  std::unique_ptr<T> ExtractTyped(std::int32_t index, TJsonDataType wrong_kind);
};

// Forward enumeration: the count is read afresh at every step, so elements appended
// meanwhile are visited. The array is not owned.
class TJsonArrayEnumerator {
 public:
  explicit TJsonArrayEnumerator(TJsonArray* array) noexcept : FArray(array) {}
  bool MoveNext() noexcept {
    if (FIndex < FArray->Count() - 1) {
      ++FIndex;
      return true;
    }
    return false;
  }
  // A reference handle to the current element (list-index error when off the end).
  TJsonDataValueHelper GetCurrent() { return FArray->GetValue(FIndex); }

 private:
  std::int32_t FIndex = -1;
  TJsonArray* FArray;
};

inline TJsonArrayEnumerator TJsonArray::GetEnumerator() {
  return TJsonArrayEnumerator(this);
}
inline TJsonEnumerationIterator<TJsonArrayEnumerator> TJsonArray::begin() {
  return TJsonEnumerationIterator<TJsonArrayEnumerator>(GetEnumerator());
}

}  // namespace quillmere::json
