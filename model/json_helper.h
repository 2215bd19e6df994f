// TJsonDataValueHelper: the transient handle through which callers read and write one
// value without touching cells.
//
// A handle is in one of three states:
// - reference: it refers to a cell of a container (FIntern). Reads and writes go to that
//   cell. It does not keep the container alive and is valid only until the container's
//   next structural change.
// - pending name: made by TJsonObject::GetValue for a missing member. It reads as null;
//   BindPendingName (storing the handle, converting it to an array or object) creates the
//   member in that object.
// - value: it holds a value of its own (FTyp and the value fields). A handle made from a
//   container pointer holds that pointer WITHOUT owning it: storing the handle into a cell
//   moves the container into the document, which then owns it. So a container pointer put
//   into a handle must be one the caller owns and gives up by that store (for example
//   through std::unique_ptr::release()); otherwise use the unique_ptr setters of the
//   containers.
//
// Conversions out of a handle: a reference applies the cell's read with all its errors; a
// pending name reads as kind jdtNone; a held value follows lenient rules that never raise
// the cast error (a held container reads as "", 0, false).
//
// Thread safety: none (a handle is used by one thread, like its document).
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/json_string.h"
#include "model/json_value.h"
#include "platform/datetime.h"

namespace quillmere {
class TVariant;
}

namespace quillmere::json {

class TJsonDataValueHelper {
 public:
  // A held value of kind jdtNone.
  TJsonDataValueHelper() noexcept = default;
  TJsonDataValueHelper(const TJsonString& value) noexcept;
  TJsonDataValueHelper(const char16_t* value) : TJsonDataValueHelper(TJsonString(value)) {}
  TJsonDataValueHelper(std::int32_t value) noexcept;
  TJsonDataValueHelper(std::int64_t value) noexcept;
  TJsonDataValueHelper(double value) noexcept;
  TJsonDataValueHelper(long double value) noexcept;  // rounded to double
  TJsonDataValueHelper(TDateTime value) noexcept;    // kind jdtDateTime (local)
  TJsonDataValueHelper(bool value) noexcept;
  // Held containers, not owned: see the comment at the top of this file.
  TJsonDataValueHelper(TJsonArray* value) noexcept;
  TJsonDataValueHelper(TJsonObject* value) noexcept;
  // A JSON null (the way code assigns null).
  TJsonDataValueHelper(std::nullptr_t) noexcept;
  // By the variant's type code; raises EJsonCastException "VarType %d is not supported".
  TJsonDataValueHelper(const TVariant& value);

  // A reference handle to `cell`.
  static TJsonDataValueHelper Reference(TJsonDataValue* cell) noexcept;
  // A pending-name handle for member `name` of `resolver`.
  static TJsonDataValueHelper PendingName(TJsonObject* resolver, const TJsonString& name) noexcept;

  // The kind of the referred cell, else the held kind (jdtNone for a pending name).
  TJsonDataType ValueType() const noexcept;
  bool IsNull() const noexcept;
  bool IsReference() const noexcept { return FIntern != nullptr; }
  bool IsPendingName() const noexcept { return FIntern == nullptr && FNameResolver != nullptr; }
  // The referred cell, or null.
  TJsonDataValue* Cell() const noexcept { return FIntern; }

  // A pending name becomes a reference to the member, created (as jdtNone) when the object
  // still lacks it. May move the cells of that object. Nothing for other states.
  void BindPendingName();

  // --- Conversions out ---
  TJsonString ToString() const;
  std::int32_t ToInt() const;
  std::int64_t ToLong() const;
  double ToFloat() const;
  long double ToExtended() const;
  TDateTime ToDateTime() const;
  bool ToBool() const;
  TVariant ToVariant() const;
  // Binds a pending name first. Reference: a jdtNone cell receives a new empty array;
  // then the cell's ReadArray (raises for other kinds). Held value: the array when the
  // held kind is jdtArray, else null. The result is owned by its document (or, for a
  // held value, by whoever owned it before).
  TJsonArray* ToArray();
  // The same with objects (a JSON null gives null).
  TJsonObject* ToObject();

  // --- Storing ---
  // Stores this handle into `target`: a reference is deep-copied (the copy is made before
  // the target's old content is released, so the source may lie inside it; a handle that
  // refers to `target` itself changes nothing), a held value is stored (a held container
  // moves into the cell), jdtNone clears the cell. A pending name is bound first, which may
  // move cells of its object: `target` must not be a cell of that object (the containers'
  // SetValue handles that case).
  void AssignTo(TJsonDataValue& target);
  // The value this handle stands for, as a detached cell that the caller must store or
  // release: a deep copy of a referred cell, or the held value (a held container moving
  // into the cell). Binds a pending name first.
  TJsonDataValue TakeCell();

 private:
  // A held value in cell form. A held string's reference belongs to FValue, which keeps
  // the units alive; the cell only points at them.
  void Hold(TJsonDataType kind) noexcept { FHeld.FTyp = kind; }
  // The shape every conversion out shares: a reference reads its cell, a pending name and a
  // held container give `empty`, a held string converts by `from_text`, and any other held
  // value reads like a cell of its kind.
  template <class T, class CellRead, class TextRead>
  T Convert(CellRead read, TextRead from_text, T empty) const;

  TJsonDataValue* FIntern = nullptr;
  TJsonString FName;
  TJsonObject* FNameResolver = nullptr;
  TJsonString FValue;
  TJsonDataValue FHeld{{}, jdtNone};  // FTyp and the held scalar or container (FObj)
};

}  // namespace quillmere::json
