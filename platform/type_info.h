// Run-time descriptions of records and enumerations.
//
// A TEnumTypeInfo names the members of an enumeration by ordinal. A TRecordTypeInfo lists
// the fields of a record type in declaration order, each with its name, its kind and a
// reader that takes the value out of a record given by address. The templates Field, Enum
// and Record build readers from member pointers, so a description is written once per type:
//
//   TRecordTypeInfo point(u"TPoint");
//   point.Field(u"x", &Point::x).Field(u"y", &Point::y);
//
// Descriptions are immutable once built and may be shared between threads. A description
// must outlive every TFieldValue read through it, and a nested description the one it is
// nested in. Readers must be given the address of a record of the described type.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/exception.h"

namespace quillmere {

// Kinds of field values (the names follow the platform's type kinds).
enum TTypeKind {
  tkInteger,  // up to 32 bits
  tkInt64,
  tkFloat,
  tkBoolean,
  tkString,
  tkChar,         // one UTF-16 code unit
  tkEnumeration,  // an ordinal of an enumeration
  tkSet,          // a set of members of an enumeration (bit i = ordinal i)
  tkRecord,
  tkArray,
};

// An address that does not lead to a value: "Invalid pointer operation".
class EInvalidPointer : public Exception {
 public:
  EInvalidPointer() : Exception(u"Invalid pointer operation") {}
};

class TEnumTypeInfo {
 public:
  // Members in ordinal order, starting at ordinal 0.
  TEnumTypeInfo(std::u16string name, std::vector<std::u16string> members)
      : FName(std::move(name)), FMembers(std::move(members)) {}

  const std::u16string& Name() const noexcept { return FName; }
  const std::vector<std::u16string>& Members() const noexcept { return FMembers; }
  // The name of the member with `ordinal`, or null when there is none.
  const std::u16string* MemberName(std::int64_t ordinal) const noexcept {
    if (ordinal < 0 || static_cast<std::uint64_t>(ordinal) >= FMembers.size()) return nullptr;
    return &FMembers[static_cast<std::size_t>(ordinal)];
  }

 private:
  std::u16string FName;
  std::vector<std::u16string> FMembers;
};

class TRecordTypeInfo;

// One value read from a record. Which members are meaningful depends on Kind: Int for
// integers, enumeration ordinals, characters and set bits; Float; Bool; Text for strings;
// Enum for enumerations and sets; Record and RecordData for a nested record (a view into
// the record it was read from); Elements for arrays.
struct TFieldValue {
  TTypeKind Kind = tkInteger;
  std::int64_t Int = 0;
  double Float = 0;
  bool Bool = false;
  std::u16string Text;
  const TEnumTypeInfo* Enum = nullptr;
  const TRecordTypeInfo* Record = nullptr;
  const void* RecordData = nullptr;
  std::vector<TFieldValue> Elements;
};

// The value of a plain C++ value, its kind inferred from its type.
template <class T>
TFieldValue ToFieldValue(const T& value) {
  TFieldValue v;
  if constexpr (std::is_same_v<T, bool>) {
    v.Kind = tkBoolean;
    v.Bool = value;
  } else if constexpr (std::is_same_v<T, char16_t>) {
    v.Kind = tkChar;
    v.Int = value;
  } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
    v.Kind = tkInteger;
    v.Int = static_cast<std::int64_t>(value);
  } else if constexpr (std::is_integral_v<T>) {
    v.Kind = tkInt64;
    v.Int = static_cast<std::int64_t>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    v.Kind = tkFloat;
    v.Float = static_cast<double>(value);
  } else if constexpr (std::is_convertible_v<const T&, std::u16string_view>) {
    v.Kind = tkString;
    v.Text = std::u16string(std::u16string_view(value));
  } else {
    // Arrays: std::vector, std::array and anything else iterable over such values.
    v.Kind = tkArray;
    for (const auto& element : value) v.Elements.push_back(ToFieldValue(element));
  }
  return v;
}

class TRecordTypeInfo {
 public:
  using TReader = std::function<TFieldValue(const void* record)>;
  struct TField {
    std::u16string Name;
    TTypeKind Kind;
    TReader Read;  // may raise: the field then cannot be read
  };

  explicit TRecordTypeInfo(std::u16string name) : FName(std::move(name)) {}

  const std::u16string& Name() const noexcept { return FName; }
  const std::vector<TField>& Fields() const noexcept { return FFields; }

  TRecordTypeInfo& AddField(std::u16string name, TTypeKind kind, TReader read) {
    FFields.push_back({std::move(name), kind, std::move(read)});
    return *this;
  }

  // A field of a plain type (integer, float, bool, char16_t, string, array of those).
  template <class R, class M>
  TRecordTypeInfo& Field(std::u16string name, M R::*member) {
    const TTypeKind kind = ToFieldValue(M{}).Kind;
    return AddField(std::move(name), kind, [member](const void* record) {
      return ToFieldValue(static_cast<const R*>(record)->*member);
    });
  }

  // A field holding an enumeration (or an integer ordinal) described by `info`.
  template <class R, class E>
  TRecordTypeInfo& Enum(std::u16string name, E R::*member, const TEnumTypeInfo& info) {
    return OrdinalField(std::move(name), tkEnumeration, member, info);
  }

  // A field holding a set of members of `info`, as bits (bit i for ordinal i).
  template <class R, class B>
  TRecordTypeInfo& Set(std::u16string name, B R::*member, const TEnumTypeInfo& info) {
    return OrdinalField(std::move(name), tkSet, member, info);
  }

  // A field holding a nested record described by `info`.
  template <class R, class N>
  TRecordTypeInfo& Record(std::u16string name, N R::*member, const TRecordTypeInfo& info) {
    const TRecordTypeInfo* described = &info;
    return AddField(std::move(name), tkRecord, [member, described](const void* record) {
      TFieldValue v;
      v.Kind = tkRecord;
      v.Record = described;
      v.RecordData = &(static_cast<const R*>(record)->*member);
      return v;
    });
  }

 private:
  template <class R, class T>
  TRecordTypeInfo& OrdinalField(std::u16string name, TTypeKind kind, T R::*member,
                                const TEnumTypeInfo& info) {
    const TEnumTypeInfo* described = &info;
    return AddField(std::move(name), kind, [kind, member, described](const void* record) {
      TFieldValue v;
      v.Kind = kind;
      v.Int = static_cast<std::int64_t>(static_cast<const R*>(record)->*member);
      v.Enum = described;
      return v;
    });
  }

  std::u16string FName;
  std::vector<TField> FFields;
};

}  // namespace quillmere
