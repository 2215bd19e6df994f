// Reflection over the published properties of application objects.
//
// An application class takes part by deriving from TObject (once, not virtually) and
// overriding ClassInfo() with a TClassInfo built by TClassRegistration, one line per
// property:
//
//   class TPerson : public TObject {
//    public:
//     std::u16string Name;
//     std::int32_t Age = 0;
//     bool HasAge() const { return Age != 0; }
//     const TClassInfo* ClassInfo() const noexcept override { return &Info(); }
//     static const TClassInfo& Info() {
//       static const TClassInfo info = TClassRegistration<TPerson>(u"TPerson")
//                                          .Property(u"Name", &TPerson::Name)
//                                          .Property(u"Age", &TPerson::Age)
//                                          .Stored(&TPerson::HasAge);  // for Age
//       return info;
//     }
//   };
//
// A derived class passes its base's TClassInfo to its registration: the base's
// properties come first, and a property registered again under the same name (exact
// comparison) keeps its first position and takes the new declaration. A class that does
// not override ClassInfo() inherits its base's (none for TObject itself).
//
// The kind of a property follows from the C++ type of its member or getter:
//   bool -> pkBoolean; char -> pkChar; char16_t -> pkWideChar; other integers of up to
//   32 bits -> pkInteger; 64-bit integers -> pkInt64; enumerations -> pkEnumeration
//   (they must have a fixed underlying type, so that every ordinal is a valid value);
//   TDateTime -> pkDateTime; float, double, long double -> pkFloat; std::u16string and
//   std::string (UTF-8) -> pkString; TVariant -> pkVariant; anything else -> pkOther,
//   listed but without accessors. A set is registered with Set(): an unsigned integer
//   member whose bit i stands for element i of the given names.
//
// Values cross the accessors in four forms: ordinals as int64 (booleans 0/1, characters
// as unsigned code units, enumerations by their underlying value, unsigned 64-bit values
// reinterpreted, set bits), floats and date-times as double, strings as UTF-16, variants
// as TVariant. Storing an ordinal converts it to the member's type modulo 2^bits (a bool
// becomes ordinal != 0).
//
// Thread safety: a TClassInfo is immutable once built; a function-local static built as
// above is initialised once, safely. The accessors touch only the object given.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/object.h"
#include "platform/variant.h"

namespace quillmere {

// A property used with accessors of another kind, or set text naming no element.
class EPropertyError : public Exception {
 public:
  using Exception::Exception;
};

enum TPropertyKind : std::uint8_t {
  pkInteger,      // integers of up to 32 bits
  pkChar,         // 8-bit character
  pkWideChar,     // UTF-16 code unit
  pkBoolean,      // bool
  pkEnumeration,  // other enumerations
  pkDateTime,     // TDateTime
  pkFloat,        // other floating-point types
  pkString,       // std::u16string, std::string
  pkSet,          // bits of an unsigned integer, with element names
  pkVariant,      // TVariant
  pkInt64,        // 64-bit integers
  pkOther,        // anything else: listed, never read or written
};

// The value of a property in its transport form (see the top of this file).
using TPropertyValue = std::variant<std::int64_t, double, std::u16string, TVariant>;

class TPropertyInfo {
 public:
  using TGetter = std::function<TPropertyValue(const TObject&)>;
  using TSetter = std::function<void(TObject&, TPropertyValue)>;
  using TStored = std::function<bool(const TObject&)>;

  TPropertyInfo(std::u16string name, TPropertyKind kind, TGetter getter, TSetter setter)
      : FName(std::move(name)),
        FKind(kind),
        FGetter(std::move(getter)),
        FSetter(std::move(setter)) {}

  const std::u16string& Name() const noexcept { return FName; }
  TPropertyKind Kind() const noexcept { return FKind; }
  // Whether the property is stored for `object` (always, unless a predicate was given).
  bool IsStored(const TObject& object) const { return !FStored || FStored(object); }

  // Typed access. `object` must be of the class (or a class derived from the one) whose
  // TClassInfo lists this property. Using accessors that do not match the kind raises
  // EPropertyError "Property "%s" is not of that kind".
  // pkInteger, pkChar, pkWideChar, pkBoolean, pkEnumeration, pkInt64, pkSet (the bits):
  std::int64_t GetOrdinal(const TObject& object) const;
  void SetOrdinal(TObject& object, std::int64_t value) const;
  // pkFloat, pkDateTime (TDateTime::Value):
  double GetFloat(const TObject& object) const;
  void SetFloat(TObject& object, double value) const;
  // pkString:
  std::u16string GetString(const TObject& object) const;
  void SetString(TObject& object, std::u16string value) const;
  // pkVariant:
  TVariant GetVariant(const TObject& object) const;
  void SetVariant(TObject& object, TVariant value) const;

  // pkSet: the element names, bit i standing for ElementNames()[i].
  const std::vector<std::u16string>& ElementNames() const noexcept { return FElements; }
  // The set as text: the names of its elements in bit order, joined by "," (no spaces, no
  // brackets). Bits without a name are left out.
  std::u16string GetSetText(const TObject& object) const;
  // Sets the set from text: element names separated by ",", optionally enclosed in "[" and
  // "]", blanks (code <= 32) around each name ignored, names compared ignoring case
  // (Unicode simple case folding); "" and "[]" give the empty set. An unknown or empty
  // name raises EPropertyError "Invalid set element "%s"" and leaves the property as it
  // was.
  void SetSetText(TObject& object, std::u16string_view text) const;

 private:
  template <class T>
  friend class TClassRegistration;
  TPropertyValue Get(const TObject& object, std::size_t form) const;
  void Set(TObject& object, TPropertyValue value, std::size_t form) const;

  std::u16string FName;
  TPropertyKind FKind;
  TGetter FGetter;
  TSetter FSetter;
  TStored FStored;
  std::vector<std::u16string> FElements;
};

// The published properties of a class, in list order (base classes' first).
class TClassInfo {
 public:
  TClassInfo(std::u16string class_name, std::vector<TPropertyInfo> properties)
      : FClassName(std::move(class_name)), FProperties(std::move(properties)) {}
  const std::u16string& ClassName() const noexcept { return FClassName; }
  const std::vector<TPropertyInfo>& Properties() const noexcept { return FProperties; }

 private:
  std::u16string FClassName;
  std::vector<TPropertyInfo> FProperties;
};

namespace detail {

template <class M>
concept FixedEnumeration = std::is_enum_v<M> && requires {
  M{std::underlying_type_t<M>{}};
};

template <class M>
constexpr TPropertyKind KindOf() {
  if constexpr (std::is_same_v<M, bool>) {
    return pkBoolean;
  } else if constexpr (std::is_same_v<M, char>) {
    return pkChar;
  } else if constexpr (std::is_same_v<M, char16_t>) {
    return pkWideChar;
  } else if constexpr (std::is_integral_v<M>) {
    return sizeof(M) <= 4 ? pkInteger : (sizeof(M) == 8 ? pkInt64 : pkOther);
  } else if constexpr (std::is_enum_v<M>) {
    static_assert(FixedEnumeration<M>, "give the enumeration a fixed underlying type");
    return pkEnumeration;
  } else if constexpr (std::is_same_v<M, TDateTime>) {
    return pkDateTime;
  } else if constexpr (std::is_floating_point_v<M>) {
    return pkFloat;
  } else if constexpr (std::is_same_v<M, std::u16string> || std::is_same_v<M, std::string>) {
    return pkString;
  } else if constexpr (std::is_same_v<M, TVariant>) {
    return pkVariant;
  } else {
    return pkOther;
  }
}

std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

template <class M>
TPropertyValue ToTransport(const M& value) {
  constexpr TPropertyKind kind = KindOf<M>();
  if constexpr (kind == pkChar) {
    return std::int64_t{static_cast<unsigned char>(value)};
  } else if constexpr (kind == pkEnumeration) {
    return static_cast<std::int64_t>(static_cast<std::underlying_type_t<M>>(value));
  } else if constexpr (kind == pkBoolean || kind == pkWideChar || kind == pkInteger ||
                       kind == pkInt64) {
    return static_cast<std::int64_t>(value);
  } else if constexpr (kind == pkDateTime) {
    return value.Value;
  } else if constexpr (kind == pkFloat) {
    return static_cast<double>(value);
  } else if constexpr (std::is_same_v<M, std::string>) {
    return Utf8ToUtf16(value);
  } else {
    return value;  // std::u16string, TVariant
  }
}

template <class M>
M FromTransport(TPropertyValue&& value) {
  constexpr TPropertyKind kind = KindOf<M>();
  if constexpr (kind == pkBoolean) {
    return std::get<std::int64_t>(value) != 0;
  } else if constexpr (kind == pkEnumeration) {
    return static_cast<M>(static_cast<std::underlying_type_t<M>>(std::get<std::int64_t>(value)));
  } else if constexpr (kind == pkChar || kind == pkWideChar || kind == pkInteger ||
                       kind == pkInt64) {
    return static_cast<M>(std::get<std::int64_t>(value));
  } else if constexpr (kind == pkDateTime) {
    return TDateTime(std::get<double>(value));
  } else if constexpr (kind == pkFloat) {
    return static_cast<M>(std::get<double>(value));
  } else if constexpr (std::is_same_v<M, std::string>) {
    return Utf16ToUtf8(std::get<std::u16string>(value));
  } else if constexpr (std::is_same_v<M, std::u16string>) {
    return std::move(std::get<std::u16string>(value));
  } else {
    return std::move(std::get<TVariant>(value));
  }
}

}  // namespace detail

// Builds the TClassInfo of class T (see the top of this file). Members and accessors may
// belong to T or to a base class of T.
template <class T>
class TClassRegistration {
  static_assert(std::is_base_of_v<TObject, T>, "published classes derive from TObject");

 public:
  explicit TClassRegistration(std::u16string_view class_name) : FClassName(class_name) {}
  // Starts with the properties of `base` (the TClassInfo of a base class of T).
  TClassRegistration(std::u16string_view class_name, const TClassInfo& base)
      : FClassName(class_name), FProperties(base.Properties()) {}

  // A data member.
  template <class M, class C>
  TClassRegistration& Property(std::u16string_view name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    return AddTyped<M>(
        name, [member](const T& object) -> const M& { return object.*member; },
        [member](T& object, M value) { object.*member = std::move(value); });
  }

  // A getter and a setter of the same value type.
  template <class R, class A, class C, class D>
  TClassRegistration& Property(std::u16string_view name, R (C::*getter)() const,
                               void (D::*setter)(A)) {
    static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<D, T>);
    using M = std::remove_cvref_t<R>;
    static_assert(std::is_same_v<M, std::remove_cvref_t<A>>, "getter and setter types differ");
    return AddTyped<M>(
        name, [getter](const T& object) -> M { return (object.*getter)(); },
        [setter](T& object, M value) { (object.*setter)(std::move(value)); });
  }

  // A set kept in the bits of an unsigned integer member: bit i is element elements[i].
  template <class M, class C>
  TClassRegistration& Set(std::u16string_view name, M C::*member,
                          std::initializer_list<std::u16string_view> elements) {
    static_assert(std::is_base_of_v<C, T>);
    static_assert(std::is_unsigned_v<M> && !std::is_same_v<M, bool>,
                  "a set is kept in an unsigned integer");
    TPropertyInfo info(
        std::u16string(name), pkSet,
        [member](const TObject& object) {
          return TPropertyValue(static_cast<std::int64_t>(static_cast<const T&>(object).*member));
        },
        [member](TObject& object, TPropertyValue value) {
          static_cast<T&>(object).*member = static_cast<M>(std::get<std::int64_t>(value));
        });
    if (elements.size() > sizeof(M) * 8) {
      throw EPropertyError(u"Set \"" + std::u16string(name) + u"\" has more elements than bits");
    }
    for (std::u16string_view element : elements) info.FElements.emplace_back(element);
    return Add(std::move(info));
  }

  // The property registered last is stored only when `predicate` holds for the object.
  template <class C>
  TClassRegistration& Stored(bool (C::*predicate)() const) {
    static_assert(std::is_base_of_v<C, T>);
    LastProperty();
    FProperties[FLast].FStored = [predicate](const TObject& object) {
      return (static_cast<const T&>(object).*predicate)();
    };
    return *this;
  }
  // The property registered last is always (true) or never (false) stored.
  TClassRegistration& Stored(bool stored) {
    LastProperty();
    FProperties[FLast].FStored = [stored](const TObject&) { return stored; };
    return *this;
  }

  // The finished class information. The registration is used up by it.
  operator TClassInfo() { return TClassInfo(std::move(FClassName), std::move(FProperties)); }

 private:
  // A property of value type M read by get(const T&) and written by put(T&, M).
  template <class M, class Get, class Put>
  TClassRegistration& AddTyped(std::u16string_view name, Get get, Put put) {
    constexpr TPropertyKind kind = detail::KindOf<M>();
    if constexpr (kind == pkOther) {
      return Add(TPropertyInfo(std::u16string(name), kind, nullptr, nullptr));
    } else {
      return Add(TPropertyInfo(
          std::u16string(name), kind,
          [get](const TObject& object) {
            return detail::ToTransport<M>(get(static_cast<const T&>(object)));
          },
          [put](TObject& object, TPropertyValue value) {
            put(static_cast<T&>(object), detail::FromTransport<M>(std::move(value)));
          }));
    }
  }

  void LastProperty() const {
    if (FProperties.empty()) throw EPropertyError(u"Stored() follows no property");
  }
  TClassRegistration& Add(TPropertyInfo info) {
    for (std::size_t i = 0; i < FProperties.size(); ++i) {
      if (FProperties[i].Name() == info.Name()) {
        FProperties[i] = std::move(info);
        FLast = i;
        return *this;
      }
    }
    FLast = FProperties.size();
    FProperties.push_back(std::move(info));
    return *this;
  }

  std::u16string FClassName;
  std::vector<TPropertyInfo> FProperties;
  std::size_t FLast = 0;
};

}  // namespace quillmere
