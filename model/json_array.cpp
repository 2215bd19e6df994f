#include "model/json_array.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "model/json_convert.h"
#include "model/json_errors.h"
#include "model/json_object.h"
#include "platform/variant.h"

namespace quillmere::json {

TJsonArray::~TJsonArray() {
  ReleaseEntriesFrom(0);
  if (!FEmbeddedStorage) std::free(FItems);
}

void TJsonArray::ApplyCapacity() {
  if (FEmbeddedStorage) {
    // Storage in the array's own block cannot be resized: the entries move to a block of
    // their own, and the old room stays unused until the array is freed.
    TJsonDataValue* block = nullptr;
    if (FCapacity > 0) {
      block = static_cast<TJsonDataValue*>(
          std::malloc(sizeof(TJsonDataValue) * static_cast<std::size_t>(FCapacity)));
      if (block == nullptr) throw std::bad_alloc();
      std::memcpy(static_cast<void*>(block), FItems,
                  sizeof(TJsonDataValue) * static_cast<std::size_t>(FCount));
    }
    FItems = block;
    FEmbeddedStorage = false;
    return;
  }
  if (FCapacity == 0) {
    std::free(FItems);
    FItems = nullptr;
    return;
  }
  void* block = std::realloc(FItems, sizeof(TJsonDataValue) * static_cast<std::size_t>(FCapacity));
  if (block == nullptr) throw std::bad_alloc();
  FItems = static_cast<TJsonDataValue*>(block);
}

void TJsonArray::SetCount(std::int32_t value) {
  if (value == FCount) return;
  if (value < 0) {
    RaiseListCountError(value);
  }
  SetCapacity(value);
  for (std::int32_t i = FCount; i < value; ++i) {
    FItems[i].Reset();
    FItems[i].InitObject(nullptr);
  }
  FCount = value;
}

TJsonDataValue& TJsonArray::Cell(std::int32_t Index) {
  if (static_cast<std::uint32_t>(Index) >= static_cast<std::uint32_t>(FCount)) {
    RaiseListIndexError(Index);
  }
  return FItems[Index];
}

const TJsonDataValue& TJsonArray::Cell(std::int32_t Index) const {
  return const_cast<TJsonArray*>(this)->Cell(Index);
}

// ---------------------------------------------------------------------------------------
// Appending and element access
// ---------------------------------------------------------------------------------------

void TJsonArray::Add(std::unique_ptr<TJsonArray> value) {
  AppendCell()->InitArray(value.release());
}

void TJsonArray::Add(std::unique_ptr<TJsonObject> value) {
  AppendCell()->InitObject(value.release());
}

void TJsonArray::Add(const TVariant& value) {
  VariantKind(value);
  AppendCell()->StoreVariant(value);
}

TJsonArray* TJsonArray::AddArray() {
  auto array = std::make_unique<TJsonArray>();
  TJsonArray* result = array.get();
  Add(std::move(array));
  return result;
}

TJsonObject* TJsonArray::AddObject() {
  auto object = std::make_unique<TJsonObject>();
  TJsonObject* result = object.get();
  Add(std::move(object));
  return result;
}

void TJsonArray::AddObject(std::unique_ptr<TJsonObject> value) {
  Add(std::move(value));
}

TJsonDataValueHelper TJsonArray::GetValue(std::int32_t Index) {
  return TJsonDataValueHelper::Reference(&Cell(Index));
}

void TJsonArray::SetValue(std::int32_t Index, TJsonDataValueHelper value) {
  TJsonDataValue& target = Cell(Index);
  if (value.Cell() == &target) return;
  // Binding a pending name appends to an object, never to this array, so `target` stays put.
  TJsonDataValue cell = value.TakeCell();
  target.MoveFrom(cell);
}

TVariant TJsonArray::GetVariant(std::int32_t Index) const {
  return Cell(Index).ReadVariant();
}

void TJsonArray::SetArray(std::int32_t Index, std::unique_ptr<TJsonArray> value) {
  Cell(Index).StoreArray(value.release());
}

void TJsonArray::SetObject(std::int32_t Index, std::unique_ptr<TJsonObject> value) {
  Cell(Index).StoreObject(value.release());
}

void TJsonArray::SetVariant(std::int32_t Index, const TVariant& value) {
  Cell(Index).StoreVariant(value);
}

// ---------------------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------------------

TJsonDataValue* TJsonArray::InsertCell(std::int32_t Index) {
  if (static_cast<std::uint32_t>(Index) > static_cast<std::uint32_t>(FCount)) {
    RaiseListIndexError(Index);
  }
  if (FCount == FCapacity) GrowStorage();
  if (Index < FCount) {
    std::memmove(static_cast<void*>(FItems + Index + 1), FItems + Index,
                 sizeof(TJsonDataValue) * static_cast<std::size_t>(FCount - Index));
  }
  FItems[Index].Reset();
  ++FCount;
  return FItems + Index;
}

void TJsonArray::Insert(std::int32_t Index, std::unique_ptr<TJsonArray> value) {
  InsertCell(Index)->InitArray(value.release());
}

void TJsonArray::Insert(std::int32_t Index, std::unique_ptr<TJsonObject> value) {
  InsertCell(Index)->InitObject(value.release());
}

void TJsonArray::Insert(std::int32_t Index, const TVariant& value) {
  VariantKind(value);
  InsertCell(Index)->StoreVariant(value);
}

TJsonArray* TJsonArray::InsertArray(std::int32_t Index) {
  auto array = std::make_unique<TJsonArray>();
  TJsonArray* result = array.get();
  Insert(Index, std::move(array));
  return result;
}

TJsonObject* TJsonArray::InsertObject(std::int32_t Index) {
  auto object = std::make_unique<TJsonObject>();
  TJsonObject* result = object.get();
  Insert(Index, std::move(object));
  return result;
}

void TJsonArray::InsertObject(std::int32_t Index, std::unique_ptr<TJsonObject> value) {
  Cell(Index);  // unlike Insert, the position must hold an element
  Insert(Index, std::move(value));
}

void TJsonArray::RemoveCell(std::int32_t Index) noexcept {
  --FCount;
  if (Index < FCount) {
    std::memmove(static_cast<void*>(FItems + Index), FItems + Index + 1,
                 sizeof(TJsonDataValue) * static_cast<std::size_t>(FCount - Index));
  }
}

void TJsonArray::Delete(std::int32_t Index) {
  Cell(Index).ClearValue();
  RemoveCell(Index);
}

std::unique_ptr<TJsonBaseObject> TJsonArray::Extract(std::int32_t Index) {
  TJsonDataValue& cell = Cell(Index);
  std::unique_ptr<TJsonBaseObject> result = cell.TakeContainer();
  RemoveCell(Index);
  return result;
}

template <class T>
std::unique_ptr<T> TJsonArray::ExtractTyped(std::int32_t Index, TJsonDataType wrong_kind) {
  const TJsonDataValue& cell = Cell(Index);
  if (cell.FTyp == wrong_kind && cell.Container() != nullptr) RaiseInvalidClassTypecast();
  return std::unique_ptr<T>(static_cast<T*>(Extract(Index).release()));
}

std::unique_ptr<TJsonArray> TJsonArray::ExtractArray(std::int32_t Index) {
  return ExtractTyped<TJsonArray>(Index, jdtObject);
}

std::unique_ptr<TJsonObject> TJsonArray::ExtractObject(std::int32_t Index) {
  return ExtractTyped<TJsonObject>(Index, jdtArray);
}

void TJsonArray::Assign(const TJsonArray* source) {
  if (source == this) return;
  if (source == nullptr) {
    Clear();
    SetCapacity(0);
    return;
  }
  // Copy first: the source may be part of this array's own content.
  TJsonArray copy;
  copy.FCapacity = source->FCount;
  copy.ApplyCapacity();
  copy.CopyEntriesFrom(*source);
  Clear();
  if (FCapacity >= copy.FCount) {
    if (copy.FCount > 0) {
      std::memcpy(static_cast<void*>(FItems), copy.FItems,
                  sizeof(TJsonDataValue) * static_cast<std::size_t>(copy.FCount));
    }
    FCount = copy.FCount;
    copy.FCount = 0;
  } else {
    std::swap(FItems, copy.FItems);
    std::swap(FEmbeddedStorage, copy.FEmbeddedStorage);
    std::swap(FCapacity, copy.FCapacity);
    std::swap(FCount, copy.FCount);
  }
}

std::unique_ptr<TJsonArray> TJsonArray::Clone() const {
  auto copy = std::make_unique<TJsonArray>();
  copy->Assign(this);
  return copy;
}

}  // namespace quillmere::json
