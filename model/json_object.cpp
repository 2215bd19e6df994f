/*
 * Implements TJsonObject on two parallel arrays: counted UTF-16 name pointers and value cells, in
 * one block that ApplyCapacity lays out and moves. Every read goes through FindCell, which runs
 * the linear IndexOf unless the one-entry cache (FLastValueItem, keyed by a literal name's unit
 * address) already holds the answer. Every write goes through RequireCell, which appends the
 * member when it is missing. Anything that can move or shift cells must empty the cache. Assign
 * builds a full copy first and then swaps storage with it.
 */
#include "model/json_object.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "model/json_array.h"
#include "model/json_errors.h"

namespace quillmere::json {

TJsonObject::~TJsonObject() {
  // FNames is the start of the block, because names come before cells, so this frees the whole
  // block. Embedded storage is not freed here.
  ReleaseEntriesFrom(0);
  if (!FEmbeddedStorage) std::free(static_cast<void*>(FNames));
}

// Names and cells share one heap block: FCapacity name pointers, then FCapacity cells
// (cells have alignment 1, so they may start at any offset). A capacity change reallocates
// the block and moves the cells to their new offset.
void TJsonObject::ApplyCapacity() {
  // A capacity change moves cells, so a cached cell pointer would dangle.
  FLastValueItem = nullptr;
  using Name = const char16_t*;
  if (FEmbeddedStorage) {
    // Storage in the object's own block cannot be resized: the entries move to a block of
    // their own, and the old room stays unused until the object is freed.
    const auto n = static_cast<std::size_t>(FCapacity);
    // Only the first FCount entries hold data. The slots above them are filled later by
    // AppendCell, which resets each cell.
    const auto count = static_cast<std::size_t>(FCount);
    char* block = nullptr;
    // With capacity 0, FNames and FItems both stay null. The destructor's free and the
    // non-embedded path both accept null.
    if (n > 0) {
      block = static_cast<char*>(std::malloc((sizeof(Name) + sizeof(TJsonDataValue)) * n));
      if (block == nullptr) throw std::bad_alloc();
      std::memcpy(block, static_cast<const void*>(FNames), sizeof(Name) * count);
      std::memcpy(block + sizeof(Name) * n, FItems, sizeof(TJsonDataValue) * count);
    }
    FNames = reinterpret_cast<Name*>(block);
    FItems =
        block == nullptr ? nullptr : reinterpret_cast<TJsonDataValue*>(block + sizeof(Name) * n);
    FEmbeddedStorage = false;
    return;
  }
  if (FCapacity == 0) {
    std::free(static_cast<void*>(FNames));
    FItems = nullptr;
    FNames = nullptr;
    return;
  }
  const auto n = static_cast<std::size_t>(FCapacity);
  // The old capacity is read back from the cells' offset. For example, if FItems lies 8 *
  // sizeof(Name) bytes past FNames, then old = 8.
  const std::size_t old = FNames == nullptr
                              ? 0
                              : static_cast<std::size_t>(reinterpret_cast<char*>(FItems) -
                                                         reinterpret_cast<char*>(FNames)) /
                                    sizeof(Name);
  const std::size_t cells = sizeof(TJsonDataValue) * static_cast<std::size_t>(FCount);
  char* block = reinterpret_cast<char*>(FNames);
  // The cells must move down before realloc, because realloc keeps only the first bytes of the
  // block. This relies on FCount <= FCapacity.
  if (n < old) {
    // Shrinking: the cells move down first; should the smaller block not be had, they go
    // back and the old block stays.
    std::memmove(block + sizeof(Name) * n, block + sizeof(Name) * old, cells);
    void* smaller = std::realloc(block, (sizeof(Name) + sizeof(TJsonDataValue)) * n);
    if (smaller == nullptr) {
      std::memmove(block + sizeof(Name) * old, block + sizeof(Name) * n, cells);
      throw std::bad_alloc();
    }
    block = static_cast<char*>(smaller);
  } else {
    // realloc keeps the old bytes in place, so the cells still sit at the old offset and are moved
    // up to the new one. The two ranges may overlap (n < 2 * old), hence memmove. When old is 0,
    // FNames was null: realloc acts as malloc and there are no cells to move.
    void* larger = std::realloc(block, (sizeof(Name) + sizeof(TJsonDataValue)) * n);
    if (larger == nullptr) throw std::bad_alloc();
    block = static_cast<char*>(larger);
    if (old > 0) std::memmove(block + sizeof(Name) * n, block + sizeof(Name) * old, cells);
  }
  FNames = reinterpret_cast<Name*>(block);
  FItems = reinterpret_cast<TJsonDataValue*>(block + sizeof(Name) * n);
}

// ---------------------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------------------

std::int32_t TJsonObject::IndexOf(std::u16string_view name) const noexcept {
  // The comparison is exact, by UTF-16 units, and returns the first match. memcmp is skipped for
  // the empty name, whose data pointer may be null.
  for (std::int32_t i = 0; i < FCount; ++i) {
    const char16_t* units = FNames[i];
    if (TJsonString::RawLength(units) == name.size() &&
        (name.empty() || std::memcmp(units, name.data(), name.size() * sizeof(char16_t)) == 0)) {
      return i;
    }
  }
  return -1;
}

void TJsonObject::RememberCell(const TJsonString& name, TJsonDataValue* cell) noexcept {
  // Only non-empty literal names enter the cache. Any other name empties it, so a later lookup
  // cannot match a stale address.
  if (!name.Empty() && name.IsLiteral()) {
    FLastValueItem = cell;
    FLastValueItemNamePtr = name.Data();
  } else {
    FLastValueItem = nullptr;
  }
}

TJsonDataValue* TJsonObject::FindCell(const TJsonString& name) {
  // A cache hit is decided by the name's unit address alone, with no length or content comparison.
  if (FLastValueItem != nullptr && name.Data() == FLastValueItemNamePtr) return FLastValueItem;
  const std::int32_t index = IndexOf(name.View());
  if (index < 0) return nullptr;
  TJsonDataValue* cell = FItems + index;
  RememberCell(name, cell);
  return cell;
}

TJsonDataValue* TJsonObject::RequireCell(const TJsonString& name) {
  if (TJsonDataValue* cell = FindCell(name)) return cell;
  // AppendCell may grow the storage and move every cell. The returned pointer is the new address,
  // and it is remembered only after the append.
  TJsonDataValue* cell = AppendCell(name);
  RememberCell(name, cell);
  return cell;
}

// ---------------------------------------------------------------------------------------
// Member access
// ---------------------------------------------------------------------------------------

TJsonDataValueHelper TJsonObject::GetValue(const TJsonString& name) {
  if (TJsonDataValue* cell = FindCell(name)) return TJsonDataValueHelper::Reference(cell);
  return TJsonDataValueHelper::PendingName(this, name);
}

void TJsonObject::SetValue(const TJsonString& name, TJsonDataValueHelper value) {
  // Take the value before the member is created (which may move this object's cells), and
  // leave a handle to the member itself alone.
  if (value.IsReference() && FindCell(name) == value.Cell()) return;
  // The value is taken before RequireCell runs, because growth would move the cell a reference
  // into this object points at. If RequireCell raises (for example bad_alloc), the taken value is
  // released so it does not leak.
  TJsonDataValue cell = value.TakeCell();
  TJsonDataValue* target = nullptr;
  try {
    target = RequireCell(name);
  } catch (...) {
    cell.ClearValue();
    throw;
  }
  target->MoveFrom(cell);
}

TJsonDataType TJsonObject::GetType(const TJsonString& name) {
  const TJsonDataValue* cell = FindCell(name);
  return cell == nullptr ? jdtNone : cell->FTyp;
}

bool TJsonObject::IsNull(const TJsonString& name) {
  const TJsonDataValue* cell = FindCell(name);
  return cell == nullptr || cell->IsNull();
}

// ---------------------------------------------------------------------------------------
// Typed access
// ---------------------------------------------------------------------------------------

TJsonString TJsonObject::GetString(const TJsonString& name) {
  const TJsonDataValue* cell = FindCell(name);
  return cell == nullptr ? TJsonString() : cell->ReadString();
}

std::int32_t TJsonObject::GetInt(const TJsonString& name) {
  const TJsonDataValue* cell = FindCell(name);
  return cell == nullptr ? 0 : cell->ReadInt();
}

std::int64_t TJsonObject::GetLong(const TJsonString& name) {
  const TJsonDataValue* cell = FindCell(name);
  return cell == nullptr ? 0 : cell->ReadLong();
}

std::uint64_t TJsonObject::GetULong(const TJsonString& name) {
  const TJsonDataValue* cell = FindCell(name);
  return cell == nullptr ? 0 : cell->ReadULong();
}

double TJsonObject::GetFloat(const TJsonString& name) {
  const TJsonDataValue* cell = FindCell(name);
  return cell == nullptr ? 0.0 : cell->ReadFloat();
}

TDateTime TJsonObject::GetDateTime(const TJsonString& name) {
  const TJsonDataValue* cell = FindCell(name);
  return cell == nullptr ? TDateTime() : cell->ReadDateTime();
}

TDateTime TJsonObject::GetUtcDateTime(const TJsonString& name) {
  const TJsonDataValue* cell = FindCell(name);
  return cell == nullptr ? TDateTime() : cell->ReadUtcDateTime();
}

bool TJsonObject::GetBool(const TJsonString& name) {
  const TJsonDataValue* cell = FindCell(name);
  return cell != nullptr && cell->ReadBool();
}

TJsonArray* TJsonObject::GetArray(const TJsonString& name) {
  if (const TJsonDataValue* cell = FindCell(name)) return cell->ReadArray();
  // The array is released from its unique_ptr only after AppendCell succeeds. An allocation
  // failure while appending therefore still frees the array.
  auto array = std::make_unique<TJsonArray>();
  TJsonArray* result = array.get();
  AppendCell(name)->InitArray(array.release());
  FLastValueItem = nullptr;
  return result;
}

TJsonObject* TJsonObject::GetObject(const TJsonString& name) {
  if (const TJsonDataValue* cell = FindCell(name)) return cell->ReadObject();
  auto object = std::make_unique<TJsonObject>();
  TJsonObject* result = object.get();
  AppendCell(name)->InitObject(object.release());
  FLastValueItem = nullptr;
  return result;
}

void TJsonObject::SetString(const TJsonString& name, const TJsonString& value) {
  RequireCell(name)->StoreString(value);
}
void TJsonObject::SetInt(const TJsonString& name, std::int32_t value) {
  RequireCell(name)->StoreInt(value);
}
void TJsonObject::SetLong(const TJsonString& name, std::int64_t value) {
  RequireCell(name)->StoreLong(value);
}
void TJsonObject::SetULong(const TJsonString& name, std::uint64_t value) {
  RequireCell(name)->StoreULong(value);
}
void TJsonObject::SetFloat(const TJsonString& name, double value) {
  RequireCell(name)->StoreFloat(value);
}
void TJsonObject::SetDateTime(const TJsonString& name, TDateTime value) {
  RequireCell(name)->StoreDateTime(value);
}
void TJsonObject::SetUtcDateTime(const TJsonString& name, TDateTime value) {
  RequireCell(name)->StoreUtcDateTime(value);
}
void TJsonObject::SetBool(const TJsonString& name, bool value) {
  RequireCell(name)->StoreBool(value);
}
void TJsonObject::SetArray(const TJsonString& name, std::unique_ptr<TJsonArray> value) {
  // RequireCell runs while `value` still owns the array. If RequireCell raises, the unique_ptr
  // destroys it.
  TJsonDataValue* cell = RequireCell(name);
  cell->StoreArray(value.release());
}
void TJsonObject::SetObject(const TJsonString& name, std::unique_ptr<TJsonObject> value) {
  TJsonDataValue* cell = RequireCell(name);
  cell->StoreObject(value.release());
}

// ---------------------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------------------

void TJsonObject::RemoveEntry(std::int32_t index) noexcept {
  // A cached cell at or after `index` would point at a shifted entry. For example, with the cache
  // at 5 and index 3 deleted, slot 5 now holds the former member 6.
  if (FLastValueItem != nullptr && FLastValueItem >= FItems + index) FLastValueItem = nullptr;
  // Only the name reference is released here. Whatever the cell holds is either cleared beforehand
  // (Delete) or already taken (Extract).
  TJsonString::Release(FNames[index]);
  --FCount;
  // Removing the last entry needs no shifting.
  if (index < FCount) {
    const auto tail = static_cast<std::size_t>(FCount - index);
    std::memmove(static_cast<void*>(FItems + index), FItems + index + 1,
                 sizeof(TJsonDataValue) * tail);
    std::memmove(static_cast<void*>(FNames + index), FNames + index + 1,
                 sizeof(const char16_t*) * tail);
  }
}

void TJsonObject::Delete(std::int32_t index) {
  // The unsigned cast rejects negative values too. For example, -1 becomes 4294967295, which is at
  // least any count.
  if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(FCount)) {
    RaiseListIndexError(index);
  }
  FItems[index].ClearValue();
  RemoveEntry(index);
}

void TJsonObject::Remove(std::u16string_view name) {
  const std::int32_t index = IndexOf(name);
  if (index >= 0) Delete(index);
}

std::unique_ptr<TJsonBaseObject> TJsonObject::Extract(std::u16string_view name) {
  const std::int32_t index = IndexOf(name);
  if (index < 0) return nullptr;
  TJsonDataValue& cell = FItems[index];
  // TakeContainer hands over the container. The cell is then dropped by RemoveEntry without being
  // cleared, so the container is not freed twice.
  std::unique_ptr<TJsonBaseObject> result = cell.TakeContainer();
  RemoveEntry(index);
  return result;
}

template <class T>
std::unique_ptr<T> TJsonObject::ExtractTyped(std::u16string_view name, TJsonDataType wrong_kind) {
  const std::int32_t index = IndexOf(name);
  // The check runs before Extract, so a member of the wrong kind that holds a container raises and
  // stays in place. A wrong-kind member without a container falls through to Extract.
  if (index >= 0 && FItems[index].FTyp == wrong_kind && FItems[index].Container() != nullptr) {
    RaiseInvalidClassTypecast();
  }
  return std::unique_ptr<T>(static_cast<T*>(Extract(name).release()));
}

std::unique_ptr<TJsonArray> TJsonObject::ExtractArray(std::u16string_view name) {
  return ExtractTyped<TJsonArray>(name, jdtObject);
}

std::unique_ptr<TJsonObject> TJsonObject::ExtractObject(std::u16string_view name) {
  return ExtractTyped<TJsonObject>(name, jdtArray);
}

void TJsonObject::Clear() noexcept {
  FLastValueItem = nullptr;
  // ReleaseEntriesFrom(0) releases the names and values but keeps the block, so the capacity is
  // unchanged.
  ReleaseEntriesFrom(0);
}

void TJsonObject::SwapStorage(TJsonObject& other) noexcept {
  std::swap(FItems, other.FItems);
  std::swap(FNames, other.FNames);
  std::swap(FEmbeddedStorage, other.FEmbeddedStorage);
  std::swap(FCapacity, other.FCapacity);
  std::swap(FCount, other.FCount);
  // Both caches point into blocks that have just changed owner, so both are emptied.
  FLastValueItem = nullptr;
  other.FLastValueItem = nullptr;
}

void TJsonObject::Assign(const TJsonObject* source) {
  if (source == this) return;
  // Copy first: the source may be part of this object's own content. The copy's storage
  // has exactly the source's size, which is the capacity an assigned object ends with.
  TJsonObject copy;
  if (source != nullptr) {
    // A null source skips this step: copy keeps capacity 0 and no storage, and after the swap this
    // object has none either.
    copy.FCapacity = source->FCount;
    copy.ApplyCapacity();
    copy.CopyEntriesFrom(*source);
  }
  // If building the copy raises, this object has not yet been touched. After the swap, copy holds
  // the cleared old storage, and its destructor frees it.
  Clear();
  SwapStorage(copy);
}

std::unique_ptr<TJsonObject> TJsonObject::Clone() const {
  auto copy = std::make_unique<TJsonObject>();
  copy->Assign(this);
  return copy;
}

TJsonNameValuePair TJsonObjectEnumerator::GetCurrent() {
  // The position is checked again on every access, because the object may have shrunk since
  // MoveNext.
  if (static_cast<std::uint32_t>(FIndex) >= static_cast<std::uint32_t>(FObject->Count())) {
    RaiseListIndexError(FIndex);
  }
  // The name is shared rather than copied. The handle refers to the live cell, so a structural
  // change to the object invalidates it.
  return {FObject->GetName(FIndex), TJsonDataValueHelper::Reference(FObject->GetItem(FIndex))};
}

}  // namespace quillmere::json
