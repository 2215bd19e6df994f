// Path access: walking from an object through nested objects and array elements by a
// path such as "a.b[2].c".
//
// Path syntax. A path is empty or a sequence of steps:
// - a name: a non-empty run of UTF-16 units other than '.' and '['. Everything else
//   (spaces, ']', '$', quotes) belongs to the name; there is no quoting or escaping, so a
//   member whose name contains '.' or '[' cannot be reached. Names are compared exactly
//   (UTF-16 units, case-sensitive) with the first member of that name.
// - optionally, directly after a name, one index: '[', decimal digits ('0'..'9'; none
//   means 0; there is no sign), ']'.
// - after a name or an index: '.' and the next name, or the end of the path.
// LookupPath also accepts several indexes in a row ("a[0][1]"), for arrays nested
// directly in arrays; TJsonObject::GetPath and SetPath reject them.
//
// The walk scans the path once, left to right, and compares names in place; no list of
// steps is built and no name is copied unless a member is created or a pending name
// returned.
//
// Errors (EJsonPathException; the quoted text is always a leading part of the path):
// - "Invalid JSON path "%s"":
//   * an empty name (the path starts with '.' or '[', two delimiters in a row, a trailing
//     '.'): quoted through the delimiter that ends the empty name, or the whole path when
//     the empty name is at its end (".a" -> ".", "a..b" -> "a..", "a." -> "a.",
//     "[0]" -> "[");
//   * '[' not followed by digits and ']': quoted through the first unit that is neither a
//     digit nor ']' ("a[x]" -> "a[x", "a[-1]" -> "a[-"), the whole path when it ends
//     first ("a[1" -> "a[1");
//   * anything but '.' or the end directly after ']' (GetPath/SetPath: '[' included):
//     quoted through that unit ("a[0][1]" -> "a[0][", "a[0]b" -> "a[0]b").
// - "JSON path contains null value ("%s")": a '.' or '[' after a name whose container is
//   a JSON null or a member without value (jdtNone); quoted is the path before the
//   delimiter that ended the previous name ("n.x.y" with n null -> "n"; "a[0].x.y" with
//   element 0 null -> "a").
// - "JSON path index out of bounds (%d) "%s"": an index not below the array's Count
//   (an index beyond the 32-bit range included); %d is that Count, the quoted text runs
//   through the ']' ("a[5]" on three elements -> "(3) "a[5]"").
// A member of the wrong kind on the way raises EJsonCastException "Cannot cast %s into
// Object" (a scalar or array where an object is needed) or "Cannot cast %s into Array"
// (a scalar, object or JSON null before '[').
//
// Thread safety: none. GetPath and SetPath change the document; LookupPath only reads it,
// but reading still needs the caller to keep other threads from changing the document.
#pragma once

#include <string_view>

#include "model/json_errors.h"
#include "model/json_object.h"
#include "model/json_string.h"
#include "model/json_value.h"

namespace quillmere::json {

class TJsonArray;

class EJsonPathException : public EJsonException {
 public:
  using EJsonException::EJsonException;
};

// The read-only result of LookupPath: a view of one value of a document, or no value.
// It holds only const pointers and cannot create or change anything. It is valid until
// the next structural change of the container that holds the value (see json_base.h);
// it does not keep the document alive.
class TJsonPathValue {
 public:
  // No value: kind jdtNone, reads as null and as "".
  TJsonPathValue() noexcept = default;
  // The root object itself (the empty path); a null root stands for a JSON null.
  static TJsonPathValue Root(const TJsonObject* object) noexcept;
  // The value in `cell` (a member or an element).
  static TJsonPathValue Reference(const TJsonDataValue* cell) noexcept;

  // jdtObject for the root (also a null root), the cell's kind for a member or element,
  // jdtNone for no value.
  TJsonDataType ValueType() const noexcept;
  // True for no value, a null root, a JSON null and a jdtNone cell.
  bool IsNull() const noexcept;
  // The member's or element's cell; null for the root and for no value.
  const TJsonDataValue* Cell() const noexcept { return FCell; }
  // The object: the root, or the object of an object cell (null for a JSON null, for any
  // other kind and for no value).
  const TJsonObject* AsObject() const noexcept;
  // The array of an array cell; null otherwise (also for an array cell without array).
  const TJsonArray* AsArray() const noexcept;
  // The text form, as the string conversion of the handle GetPath would return: the
  // cell's ReadString (with its errors, e.g. "Cannot cast Array into String"); "" for the
  // root and for no value.
  TJsonString ToString() const;

 private:
  const TJsonObject* FRoot = nullptr;
  const TJsonDataValue* FCell = nullptr;
  bool FIsRoot = false;
};

// Evaluates `NamePath` on `Root` without changing anything.
//
// It gives what TJsonObject::GetPath would give on the same document, except that it
// never creates anything and that it accepts several indexes in a row:
// - the empty path: the root itself (TJsonPathValue::Root);
// - a path to an existing member or element: a reference to its cell;
// - where GetPath would return a pending name (the last name is missing), or a handle
//   without value (the last container is a JSON null or jdtNone): no value (jdtNone);
// - where GetPath would create a missing object on the way and go on, the walk goes on
//   through that (absent, so empty) object: later names are missing too, so the result
//   is no value unless an error comes first;
// - a missing array, a jdtNone member or element indexed, or an array cell without array
//   counts as an empty array: "m[0]" raises "JSON path index out of bounds (0) "m[0]"";
// - every error is the one GetPath raises for the same path, with the same message.
// For several indexes in a row, each element indexed must hold an array (jdtNone counts
// as empty; a JSON null or another kind raises "Cannot cast %s into Array"), and a null
// met afterwards is quoted with the name before the first '[' ("a[0][1].x.y" -> "a").
//
// A null `Root` is evaluated as a JSON null: the empty path gives a null root (kind
// jdtObject, IsNull), a single name gives no value, a path that goes on past its first
// name raises "JSON path contains null value ("")", and syntax errors before that raise
// the invalid-path error.
TJsonPathValue LookupPath(const TJsonObject* root, std::u16string_view name_path);

}  // namespace quillmere::json
