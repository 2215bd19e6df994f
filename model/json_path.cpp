#include "model/json_path.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "model/json_array.h"
#include "model/json_helper.h"
#include "platform/utf.h"

namespace quillmere::json {

namespace {

[[noreturn]] void RaiseInvalidPath(std::u16string_view quoted) {
  throw EJsonPathException(u"Invalid JSON path \"" + std::u16string(quoted) + u"\"");
}

[[noreturn]] void RaiseNullOnPath(std::u16string_view quoted) {
  throw EJsonPathException(u"JSON path contains null value (\"" + std::u16string(quoted) + u"\")");
}

[[noreturn]] void RaiseIndexOutOfBounds(std::int32_t count, std::u16string_view quoted) {
  throw EJsonPathException(u"JSON path index out of bounds (" +
                           utf::AsciiToUtf16(std::to_string(count)) + u") \"" +
                           std::u16string(quoted) + u"\"");
}

// Appends a member holding a new empty container of class T under `name` and returns it.
template <class T>
T* AppendContainer(TJsonObject& object, std::u16string_view name) {
  auto container = std::make_unique<T>();
  TJsonString owned_name(name);
  TJsonDataValue* cell = object.AppendCellTakingName(std::move(owned_name));
  if constexpr (std::is_same_v<T, TJsonArray>) {
    cell->InitArray(container.get());
  } else {
    cell->InitObject(container.get());
  }
  return container.release();
}

// ---------------------------------------------------------------------------------------
// The walk, shared by GetPath/SetPath (kCreate: missing members are created) and
// LookupPath (read-only: a missing object is walked through as an absent empty one, a
// missing array counts as empty). One template keeps both on exactly the same syntax,
// checks, errors and messages.
// ---------------------------------------------------------------------------------------

enum class TWalkEnd { kRoot, kCell, kPending, kNone };

template <bool kCreate>
struct TWalk {
  using Object = std::conditional_t<kCreate, TJsonObject, const TJsonObject>;
  using Array = std::conditional_t<kCreate, TJsonArray, const TJsonArray>;
  using Cell = std::conditional_t<kCreate, TJsonDataValue, const TJsonDataValue>;

  TWalkEnd end = TWalkEnd::kNone;
  Cell* cell = nullptr;  // kCell
  // kCell of a member: its object and position, so that the cell can be found again
  // after something was appended to that object.
  Object* member_owner = nullptr;
  std::int32_t member_index = -1;
  // kPending: the object lacking the last name, and that name (a view into the path).
  Object* resolver = nullptr;
  std::u16string_view name;
  // kNone: the length of the path before the delimiter that ended the previous name.
  std::size_t previous_end = 0;
  bool created = false;  // whether the walk added anything to the document
};

// Reads the index after a '[' at `pos` through its ']' and leaves `pos` after the ']'.
// Values beyond the 32-bit range saturate, so they always fail the bounds check.
std::int64_t ReadIndex(std::u16string_view path, std::size_t& pos) {
  constexpr std::int64_t kSaturated = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t index = 0;
  while (pos < path.size() && path[pos] >= u'0' && path[pos] <= u'9') {
    if (index < kSaturated) index = index * 10 + (path[pos] - u'0');
    ++pos;
  }
  if (pos == path.size() || path[pos] != u']') RaiseInvalidPath(path.substr(0, pos + 1));
  ++pos;
  return index < kSaturated ? index : kSaturated;
}

template <bool kCreate>
TWalk<kCreate> WalkPath(typename TWalk<kCreate>::Object* root, std::u16string_view path) {
  using Walk = TWalk<kCreate>;
  Walk walk;
  if (path.empty()) {
    walk.end = TWalkEnd::kRoot;
    return walk;
  }
  const std::size_t n = path.size();
  typename Walk::Object* current = root;
  // Read-only walk only: `current` stands for an object GetPath would have created here.
  bool absent = false;
  std::size_t previous_end = 0;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t name_start = pos;
    while (pos < n && path[pos] != u'.' && path[pos] != u'[') ++pos;
    const std::u16string_view name = path.substr(name_start, pos - name_start);

    if (pos == n) {
      if (name.empty()) RaiseInvalidPath(path);
      walk.previous_end = previous_end;
      if (current == nullptr) return walk;  // kNone: a null container, or an absent one
      const std::int32_t index = current->IndexOf(name);
      if (index >= 0) {
        walk.end = TWalkEnd::kCell;
        walk.cell = current->GetItem(index);
        walk.member_owner = current;
        walk.member_index = index;
      } else {
        walk.end = TWalkEnd::kPending;
        walk.resolver = current;
        walk.name = name;
      }
      return walk;
    }

    const std::size_t delimiter = pos++;
    if (name.empty()) RaiseInvalidPath(path.substr(0, pos));
    if (current == nullptr && !absent) RaiseNullOnPath(path.substr(0, previous_end));
    const std::int32_t index = current == nullptr ? -1 : current->IndexOf(name);

    if (path[delimiter] == u'.') {
      if (index >= 0) {
        current = current->GetItem(index)->ReadObject();
        absent = false;
      } else if constexpr (kCreate) {
        current = AppendContainer<TJsonObject>(*current, name);
        walk.created = true;
      } else {
        current = nullptr;
        absent = true;
      }
      previous_end = delimiter;
      continue;
    }

    // '[': the member must be an array; then one index (several in a read-only walk).
    typename Walk::Array* array = nullptr;
    if (index >= 0) {
      typename Walk::Cell* member = current->GetItem(index);
      array = member->ReadArray();
      if constexpr (kCreate) {
        if (array == nullptr) {
          auto created = std::make_unique<TJsonArray>();
          member->StoreArray(created.get());
          array = created.release();
          walk.created = true;
        }
      }
    } else if constexpr (kCreate) {
      array = AppendContainer<TJsonArray>(*current, name);
      walk.created = true;
    }
    for (;;) {
      const std::int64_t element_index = ReadIndex(path, pos);
      const std::int32_t count = array == nullptr ? 0 : array->Count();
      if (element_index >= count) RaiseIndexOutOfBounds(count, path.substr(0, pos));
      typename Walk::Cell* element = &array->Cell(static_cast<std::int32_t>(element_index));
      if (pos == n) {
        walk.end = TWalkEnd::kCell;
        walk.cell = element;
        return walk;
      }
      if (path[pos] == u'.') {
        ++pos;
        current = element->ReadObject();
        absent = false;
        previous_end = delimiter;
        break;
      }
      if (kCreate || path[pos] != u'[') RaiseInvalidPath(path.substr(0, pos + 1));
      ++pos;
      array = element->ReadArray();
    }
  }
}

// A detached cell that releases its content unless it was moved into the document.
struct TDetachedCell {
  TJsonDataValue Value{{}, jdtNone};
  TDetachedCell() = default;
  TDetachedCell(const TDetachedCell&) = delete;
  TDetachedCell& operator=(const TDetachedCell&) = delete;
  ~TDetachedCell() { Value.ClearValue(); }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TJsonObject::GetPath / SetPath
// ---------------------------------------------------------------------------------------

TJsonDataValueHelper TJsonObject::GetPath(std::u16string_view name_path) {
  const TWalk<true> walk = WalkPath<true>(this, name_path);
  switch (walk.end) {
    case TWalkEnd::kRoot:
      return TJsonDataValueHelper(this);
    case TWalkEnd::kCell:
      return TJsonDataValueHelper::Reference(walk.cell);
    case TWalkEnd::kPending:
      return TJsonDataValueHelper::PendingName(walk.resolver, TJsonString(walk.name));
    case TWalkEnd::kNone:
      break;
  }
  return TJsonDataValueHelper();
}

void TJsonObject::SetPath(std::u16string_view name_path, TJsonDataValueHelper new_value) {
  // A referred value is copied before the walk can append to (and so move) its
  // container; a held value is taken now so that an error releases a held container.
  // A pending name is bound only after the walk, as a store binds it: the member may be
  // one the walk has just created.
  TDetachedCell value;
  const TJsonDataValue* source = new_value.Cell();
  const bool pending = new_value.IsPendingName();
  if (!pending) value.Value = new_value.TakeCell();
  if (name_path.empty()) RaiseInvalidPath(name_path);

  TWalk<true> walk = WalkPath<true>(this, name_path);
  if (walk.end == TWalkEnd::kNone) RaiseNullOnPath(name_path.substr(0, walk.previous_end));
  // Nothing was created, so no cell moved: the pointers still compare.
  if (source != nullptr && !walk.created && walk.cell == source) return;

  if (pending) value.Value = new_value.TakeCell();
  TJsonDataValue* target = nullptr;
  if (walk.end == TWalkEnd::kPending) {
    target = walk.resolver->RequireCell(TJsonString(walk.name));
  } else if (walk.member_owner != nullptr) {
    // Binding the value's pending name may have appended to this member's object.
    target = walk.member_owner->GetItem(walk.member_index);
  } else {
    target = walk.cell;
  }
  target->MoveFrom(value.Value);
}

// ---------------------------------------------------------------------------------------
// LookupPath
// ---------------------------------------------------------------------------------------

TJsonPathValue TJsonPathValue::Root(const TJsonObject* object) noexcept {
  TJsonPathValue value;
  value.FRoot = object;
  value.FIsRoot = true;
  return value;
}

TJsonPathValue TJsonPathValue::Reference(const TJsonDataValue* cell) noexcept {
  TJsonPathValue value;
  value.FCell = cell;
  return value;
}

TJsonDataType TJsonPathValue::ValueType() const noexcept {
  if (FCell != nullptr) return FCell->FTyp;
  return FIsRoot ? jdtObject : jdtNone;
}

bool TJsonPathValue::IsNull() const noexcept {
  if (FCell != nullptr) return FCell->IsNull();
  return FRoot == nullptr;
}

const TJsonObject* TJsonPathValue::AsObject() const noexcept {
  if (FCell != nullptr) return FCell->FTyp == jdtObject ? FCell->ObjectValue() : nullptr;
  return FRoot;
}

const TJsonArray* TJsonPathValue::AsArray() const noexcept {
  return FCell != nullptr && FCell->FTyp == jdtArray ? FCell->ArrayValue() : nullptr;
}

TJsonString TJsonPathValue::ToString() const {
  return FCell != nullptr ? FCell->ReadString() : TJsonString();
}

TJsonPathValue LookupPath(const TJsonObject* root, std::u16string_view name_path) {
  const TWalk<false> walk = WalkPath<false>(root, name_path);
  switch (walk.end) {
    case TWalkEnd::kRoot:
      return TJsonPathValue::Root(root);
    case TWalkEnd::kCell:
      return TJsonPathValue::Reference(walk.cell);
    case TWalkEnd::kPending:
    case TWalkEnd::kNone:
      break;
  }
  return TJsonPathValue();
}

}  // namespace quillmere::json
