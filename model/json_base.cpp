#include "model/json_base.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "model/json_array.h"
#include "model/json_convert.h"
#include "model/json_errors.h"
#include "model/json_object.h"
#include "platform/block_pool.h"

namespace quillmere::json {

void* TJsonBaseObject::operator new(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void TJsonBaseObject::operator delete(void* block) noexcept {
  std::free(block);
}

void TJsonBaseObject::operator delete(TJsonBaseObject* object, std::destroying_delete_t) noexcept {
  const bool pooled = object->FPooledBlock;
  object->~TJsonBaseObject();
  if (pooled) {
    pool::Free(object);
  } else {
    std::free(object);
  }
}

// The reader builds each container once its closing bracket is read, so the entries are
// known and one heap block holds the container and its storage: half the allocations of a
// container made empty and grown, and no slack.
std::unique_ptr<TJsonBaseObject> TJsonBaseObject::MakeFilled(bool is_object,
                                                             const TJsonDataValue* cells,
                                                             const char16_t* const* names,
                                                             std::int32_t count) {
  using Name = const char16_t*;
  const auto n = static_cast<std::size_t>(count);
  const std::size_t cell_bytes = sizeof(TJsonDataValue) * n;
  const std::size_t head = is_object ? sizeof(TJsonObject) : sizeof(TJsonArray);
  const std::size_t storage = is_object ? sizeof(Name) * n + cell_bytes : cell_bytes;
  void* block = pool::TryAllocate(head + storage);
  const bool pooled = block != nullptr;
  if (!pooled) block = std::malloc(head + storage);
  if (block == nullptr) throw std::bad_alloc();
  char* const tail = static_cast<char*>(block) + head;
  std::unique_ptr<TJsonBaseObject> result;
  if (is_object) {
    // sizeof(TJsonObject) is a multiple of the pointer alignment, so the names are aligned.
    auto* object = ::new (block) TJsonObject();
    result.reset(object);
    if (n > 0) {
      object->FNames = reinterpret_cast<Name*>(tail);
      std::memcpy(static_cast<void*>(object->FNames), names, sizeof(Name) * n);
      object->FItems = reinterpret_cast<TJsonDataValue*>(tail + sizeof(Name) * n);
    }
  } else {
    result.reset(::new (block) TJsonArray());
    if (n > 0) result->FItems = reinterpret_cast<TJsonDataValue*>(tail);
  }
  if (n > 0) {
    std::memcpy(static_cast<void*>(result->FItems), cells, cell_bytes);
    result->FEmbeddedStorage = true;
  }
  result->FPooledBlock = pooled;
  result->FCapacity = count;
  result->FCount = count;
  return result;
}

void TJsonBaseObject::AppendFilled(const TJsonDataValue* cells, const char16_t* const* names,
                                   std::int32_t count) {
  if (count <= 0) return;
  const std::int64_t total = static_cast<std::int64_t>(FCount) + count;
  if (total > std::numeric_limits<std::int32_t>::max()) throw std::bad_alloc();
  if (total > FCapacity) {
    const std::int32_t old = FCapacity;
    FCapacity = static_cast<std::int32_t>(total);
    try {
      ApplyCapacity();
    } catch (...) {
      FCapacity = old;
      throw;
    }
  }
  const auto n = static_cast<std::size_t>(count);
  std::memcpy(static_cast<void*>(FItems + FCount), cells, sizeof(TJsonDataValue) * n);
  if (ContainerKind() == jdtObject) {
    std::memcpy(static_cast<void*>(static_cast<TJsonObject*>(this)->FNames + FCount), names,
                sizeof(const char16_t*) * n);
  }
  FCount = static_cast<std::int32_t>(total);
}

void TJsonBaseObject::GrowStorage() {
  const std::int64_t grown = static_cast<std::int64_t>(FCapacity) + GrowDelta(FCapacity);
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (FCapacity >= kMax) throw std::bad_alloc();
  const std::int32_t old = FCapacity;
  FCapacity = static_cast<std::int32_t>(grown > kMax ? kMax : grown);
  try {
    ApplyCapacity();
  } catch (...) {
    // The storage kept its old size, and so must the capacity.
    FCapacity = old;
    throw;
  }
}

void TJsonBaseObject::SetCapacity(std::int32_t value) {
  if (value == FCapacity) return;
  if (value < 0) RaiseListCapacityError(value);
  if (value < FCount) ReleaseEntriesFrom(value);
  const std::int32_t old = FCapacity;
  FCapacity = value;
  try {
    ApplyCapacity();
  } catch (...) {
    FCapacity = old;
    throw;
  }
}

// Destroys a container whose entries were released and gives its block back.
void TJsonBaseObject::DestroyEmpty(TJsonBaseObject* container,
                                   TJsonStringReleases& releases) noexcept {
  const bool pooled = container->FPooledBlock;
  // An empty container whose storage lies in its own block owns nothing else: its block
  // is all there is to give back. Otherwise the destructor of its class frees the
  // storage, called directly: the kind is known.
  if (container->FEmbeddedStorage) {
  } else if (container->FIsObject) {
    static_cast<TJsonObject*>(container)->TJsonObject::~TJsonObject();
  } else {
    static_cast<TJsonArray*>(container)->TJsonArray::~TJsonArray();
  }
  if (pooled) {
    releases.Blocks().Free(container);
  } else {
    std::free(container);
  }
}

// Most containers hold no containers (the points of a shape, the fields of a record):
// those are released and destroyed right where the walk meets them, without the descent
// and the climb back. Returns false, having changed nothing, for any other container.
// The container kinds are the last two.
static_assert(jdtObject == jdtArray + 1);

bool TJsonBaseObject::ReleaseIfFlat(TJsonBaseObject* container,
                                    TJsonStringReleases& releases) noexcept {
  const TJsonDataValue* const items = container->FItems;
  const std::int32_t count = container->FCount;
  bool strings = false;
  for (std::int32_t i = 0; i < count; ++i) {
    const TJsonDataType kind = items[i].FTyp;
    strings |= kind == jdtString;
    if (kind >= jdtArray && items[i].Payload<void*>() != nullptr) return false;
  }
  if (container->FIsObject) {
    const char16_t** const names = static_cast<TJsonObject*>(container)->FNames;
    for (std::int32_t i = count; i > 0; --i) releases.Release(names[i - 1]);
  }
  if (strings) {
    for (std::int32_t i = count; i > 0; --i) {
      if (items[i - 1].FTyp == jdtString) releases.Release(items[i - 1].StringUnits());
    }
  }
  container->FCount = 0;
  DestroyEmpty(container, releases);
  return true;
}

// Destruction without recursion and without memory: the walk descends into the last
// container entry of the current container, and the cell that held that child (now beyond
// the count, so nobody reads it as a value) keeps the pointer to the current container's
// own parent. Climbing back reads that pointer from the cell just past the parent's count.
// Entries are released from the end, so the count is the walk's position in each container.
void TJsonBaseObject::ReleaseEntriesWalk(std::int32_t keep) noexcept {
  TJsonStringReleases releases;
  TJsonBaseObject* current = this;
  TJsonBaseObject* parent = nullptr;
  std::int32_t stop = keep;
  for (;;) {
    TJsonBaseObject* child = nullptr;
    const char16_t** const names =
        current->FIsObject ? static_cast<TJsonObject*>(current)->FNames : nullptr;
    TJsonDataValue* const items = current->FItems;
    std::int32_t count = current->FCount;
    // A nested container is freed once it is empty, so its released entries need not be
    // left fresh; only this container's own entries are.
    const bool keeps_storage = current == this;
    while (count > stop) {
      --count;
      if (names != nullptr) {
        releases.Release(names[count]);
        if (keeps_storage) names[count] = nullptr;
      }
      TJsonDataValue& cell = items[count];
      const TJsonDataType kind = cell.FTyp;
      if (kind == jdtString) {
        releases.Release(cell.StringUnits());
      } else if (kind == jdtArray || kind == jdtObject) {
        child = kind == jdtArray ? static_cast<TJsonBaseObject*>(cell.ArrayValue())
                                 : static_cast<TJsonBaseObject*>(cell.ObjectValue());
        if (child != nullptr && ReleaseIfFlat(child, releases)) child = nullptr;
        if (child != nullptr) {
          cell.SetPayload(parent);
          cell.FTyp = jdtNone;
          break;
        }
      }
      if (keeps_storage) cell.Reset();
    }
    current->FCount = count;
    if (child != nullptr) {
      parent = current;
      current = child;
      stop = 0;
      continue;
    }
    if (current == this) return;
    // `current` is empty now, so deleting it releases nothing else.
    TJsonBaseObject* up = parent;
    parent = up->FItems[up->FCount].Payload<TJsonBaseObject*>();
    up->FItems[up->FCount].Reset();
    DestroyEmpty(current, releases);
    current = up;
    stop = current == this ? keep : 0;
  }
}

void TJsonBaseObject::CopyEntriesFrom(const TJsonBaseObject& source) {
  std::vector<std::pair<TJsonBaseObject*, const TJsonBaseObject*>> pending;
  pending.emplace_back(this, &source);
  while (!pending.empty()) {
    auto [target, from] = pending.back();
    pending.pop_back();
    const std::int32_t n = from->FCount;
    if (target->FCapacity < n) {
      const std::int32_t old = target->FCapacity;
      target->FCapacity = n;
      try {
        target->ApplyCapacity();
      } catch (...) {
        target->FCapacity = old;
        throw;
      }
    }
    // Fresh cells (and empty names) first, so the target is a valid container whatever
    // fails below.
    if (n > 0) std::memset(static_cast<void*>(target->FItems), 0, sizeof(TJsonDataValue) * n);
    const bool is_object = from->ContainerKind() == jdtObject;
    if (is_object) {
      auto* names = static_cast<TJsonObject*>(target)->FNames;
      const auto* source_names = static_cast<const TJsonObject*>(from)->FNames;
      for (std::int32_t i = 0; i < n; ++i) {
        TJsonString::AddRef(source_names[i]);
        names[i] = source_names[i];
      }
    }
    target->FCount = n;
    for (std::int32_t i = 0; i < n; ++i) {
      const TJsonDataValue& cell = from->FItems[i];
      TJsonDataValue& copy = target->FItems[i];
      const TJsonBaseObject* nested = cell.Container();
      if (nested == nullptr) {
        copy = cell;
        if (cell.FTyp == jdtString) TJsonString::AddRef(cell.StringUnits());
        continue;
      }
      if (cell.FTyp == jdtArray) {
        auto child = std::make_unique<TJsonArray>();
        pending.emplace_back(child.get(), nested);
        copy.InitArray(child.release());
      } else {
        auto child = std::make_unique<TJsonObject>();
        pending.emplace_back(child.get(), nested);
        copy.InitObject(child.release());
      }
    }
  }
}

std::unique_ptr<TJsonBaseObject> TJsonBaseObject::Clone() const {
  if (ContainerKind() == jdtArray) return static_cast<const TJsonArray*>(this)->Clone();
  return static_cast<const TJsonObject*>(this)->Clone();
}

TDateTime TJsonBaseObject::JSONToDateTime(const TJsonString& value, bool convert_to_local_time) {
  return json::JSONToDateTime(value.View(), convert_to_local_time);
}

TJsonString TJsonBaseObject::DateTimeToJSON(TDateTime value, bool use_utc_time) {
  return json::DateTimeToJSON(value, use_utc_time);
}

TJsonString TJsonBaseObject::UtcDateTimeToJSON(TDateTime utc_date_time) {
  return json::UtcDateTimeToJSON(utc_date_time);
}

}  // namespace quillmere::json
