/*
 * Holds the array container's storage handling and its element operations, built on the packed
 * cells of the shared base. Element reads and writes go through Cell, which checks the index.
 * Appends and inserts open a fresh cell with AppendCell or InsertCell and then fill it. Growth
 * runs through the base's GrowStorage and SetCapacity, which call ApplyCapacity here to move or
 * resize the block. Removal first releases the content (Delete) or hands it out (Extract), and
 * RemoveCell then closes the gap by moving bytes.
 */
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
  // Embedded storage lies inside the container's own block and goes back with that block, so only
  // separate storage is freed here.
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
      // Cells move as raw bytes, so the strings and containers they own change hands without any
      // reference counting. FCount never exceeds FCapacity at this point, because SetCapacity
      // releases the excess entries first.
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
  // When realloc fails, the old block stays valid and the calling base method restores FCapacity.
  void* block = std::realloc(FItems, sizeof(TJsonDataValue) * static_cast<std::size_t>(FCapacity));
  if (block == nullptr) throw std::bad_alloc();
  FItems = static_cast<TJsonDataValue*>(block);
}

void TJsonArray::SetCount(std::int32_t value) {
  if (value == FCount) return;
  if (value < 0) {
    RaiseListCountError(value);
  }
  // The capacity becomes exactly `value`, and shrinking releases the tail entries. For example, a
  // count of 3 set to 5 gives capacity 5, and cells 3 and 4 become JSON nulls below.
  SetCapacity(value);
  for (std::int32_t i = FCount; i < value; ++i) {
    // Cells added by the resize hold stray bytes, so each is reset before it is initialised.
    FItems[i].Reset();
    FItems[i].InitObject(nullptr);
  }
  FCount = value;
}

TJsonDataValue& TJsonArray::Cell(std::int32_t index) {
  // A negative index turns into a huge unsigned value, so this single comparison rejects both
  // ends.
  if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(FCount)) {
    RaiseListIndexError(index);
  }
  return FItems[index];
}

const TJsonDataValue& TJsonArray::Cell(std::int32_t index) const {
  return const_cast<TJsonArray*>(this)->Cell(index);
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
  // The type code is checked before any cell is appended, so an unsupported variant leaves the
  // array unchanged.
  VariantKind(value);
  AppendCell()->StoreVariant(value);
}

TJsonArray* TJsonArray::AddArray() {
  auto array = std::make_unique<TJsonArray>();
  // The pointer is taken before the move, because ownership passes to the cell.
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

TJsonDataValueHelper TJsonArray::GetValue(std::int32_t index) {
  return TJsonDataValueHelper::Reference(&Cell(index));
}

void TJsonArray::SetValue(std::int32_t index, TJsonDataValueHelper value) {
  TJsonDataValue& target = Cell(index);
  // A handle that refers to this very cell leaves the cell as it is.
  if (value.Cell() == &target) return;
  // Binding a pending name appends to an object, never to this array, so `target` stays put.
  TJsonDataValue cell = value.TakeCell();
  target.MoveFrom(cell);
}

TVariant TJsonArray::GetVariant(std::int32_t index) const {
  return Cell(index).ReadVariant();
}

void TJsonArray::SetArray(std::int32_t index, std::unique_ptr<TJsonArray> value) {
  Cell(index).StoreArray(value.release());
}

void TJsonArray::SetObject(std::int32_t index, std::unique_ptr<TJsonObject> value) {
  Cell(index).StoreObject(value.release());
}

void TJsonArray::SetVariant(std::int32_t index, const TVariant& value) {
  Cell(index).StoreVariant(value);
}

// ---------------------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------------------

TJsonDataValue* TJsonArray::InsertCell(std::int32_t index) {
  if (static_cast<std::uint32_t>(index) > static_cast<std::uint32_t>(FCount)) {
    RaiseListIndexError(index);
  }
  // Growth may move FItems, so every cell address is taken after it.
  if (FCount == FCapacity) GrowStorage();
  if (index < FCount) {
    // After the move, slot `index` still holds a byte copy of the shifted cell. Reset overwrites
    // that copy without releasing anything, because the content now lives at index + 1.
    std::memmove(static_cast<void*>(FItems + index + 1), FItems + index,
                 sizeof(TJsonDataValue) * static_cast<std::size_t>(FCount - index));
  }
  FItems[index].Reset();
  ++FCount;
  return FItems + index;
}

void TJsonArray::Insert(std::int32_t index, std::unique_ptr<TJsonArray> value) {
  InsertCell(index)->InitArray(value.release());
}

void TJsonArray::Insert(std::int32_t index, std::unique_ptr<TJsonObject> value) {
  InsertCell(index)->InitObject(value.release());
}

void TJsonArray::Insert(std::int32_t index, const TVariant& value) {
  VariantKind(value);
  InsertCell(index)->StoreVariant(value);
}

TJsonArray* TJsonArray::InsertArray(std::int32_t index) {
  auto array = std::make_unique<TJsonArray>();
  TJsonArray* result = array.get();
  Insert(index, std::move(array));
  return result;
}

TJsonObject* TJsonArray::InsertObject(std::int32_t index) {
  auto object = std::make_unique<TJsonObject>();
  TJsonObject* result = object.get();
  Insert(index, std::move(object));
  return result;
}

void TJsonArray::InsertObject(std::int32_t index, std::unique_ptr<TJsonObject> value) {
  // This check raises for index == Count, which Insert would accept.
  Cell(index);  // unlike Insert, the position must hold an element
  Insert(index, std::move(value));
}

void TJsonArray::RemoveCell(std::int32_t index) noexcept {
  --FCount;
  if (index < FCount) {
    std::memmove(static_cast<void*>(FItems + index), FItems + index + 1,
                 sizeof(TJsonDataValue) * static_cast<std::size_t>(FCount - index));
  }
}

void TJsonArray::Delete(std::int32_t index) {
  // The content is released first; RemoveCell only drops the slot.
  Cell(index).ClearValue();
  RemoveCell(index);
}

std::unique_ptr<TJsonBaseObject> TJsonArray::Extract(std::int32_t index) {
  TJsonDataValue& cell = Cell(index);
  std::unique_ptr<TJsonBaseObject> result = cell.TakeContainer();
  RemoveCell(index);
  return result;
}

template <class T>
std::unique_ptr<T> TJsonArray::ExtractTyped(std::int32_t index, TJsonDataType wrong_kind) {
  const TJsonDataValue& cell = Cell(index);
  // Only a non-null container of the wrong kind is rejected. A scalar or jdtNone element is
  // removed, and Extract gives null for it.
  if (cell.FTyp == wrong_kind && cell.Container() != nullptr) RaiseInvalidClassTypecast();
  return std::unique_ptr<T>(static_cast<T*>(Extract(index).release()));
}

std::unique_ptr<TJsonArray> TJsonArray::ExtractArray(std::int32_t index) {
  return ExtractTyped<TJsonArray>(index, jdtObject);
}

std::unique_ptr<TJsonObject> TJsonArray::ExtractObject(std::int32_t index) {
  return ExtractTyped<TJsonObject>(index, jdtArray);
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
  // The copy is sized to exactly the source's count, in storage of its own.
  copy.FCapacity = source->FCount;
  copy.ApplyCapacity();
  copy.CopyEntriesFrom(*source);
  // Clearing comes only after the copy has succeeded. If copying throws, the copy's destructor
  // releases its partial entries and this array stays as it was.
  Clear();
  // For example, with capacity 8 and a source of 5 entries, the 5 cells are moved in as bytes.
  // copy.FCount is then zeroed, so the copy's destructor frees only its block.
  if (FCapacity >= copy.FCount) {
    if (copy.FCount > 0) {
      std::memcpy(static_cast<void*>(FItems), copy.FItems,
                  sizeof(TJsonDataValue) * static_cast<std::size_t>(copy.FCount));
    }
    FCount = copy.FCount;
    copy.FCount = 0;
  } else {
    // Otherwise the two arrays trade storage, and the copy's destructor frees this array's former
    // block. FPooledBlock stays with each object.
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
