/*
 * Copies an object's reflected properties into this JSON object's members and back again, both
 * driven by the class's registered property list. FromSimpleObject clears the object, then reads
 * each stored property into a detached cell by its kind and appends it as a new member.
 * ToSimpleObject finds a member for each stored property, by exact name or by a case-insensitive
 * search, and writes the member's value back through the property's setter. Properties of kind
 * pkOther and properties that are not stored are skipped in both directions.
 */
#include "model/json_mapping.h"

#include <string>
#include <utility>

#include "model/json_errors.h"
#include "model/json_string.h"
#include "model/json_value.h"
#include "platform/unicode_case.h"
#include "platform/variant.h"

namespace quillmere::json {

namespace {

// Both directions call this before touching any property, so a class without type information
// raises EJsonException. In FromSimpleObject this happens after the object has already been
// cleared.
const TClassInfo& RequireClassInfo(const TObject& object) {
  const TClassInfo* info = object.ClassInfo();
  if (info == nullptr) {
    throw EJsonException(u"Class \"" + object.ClassName() +
                         u"\" doesn't have type information. Its properties are not "
                         u"registered for reflection");
  }
  return *info;
}

// The member value of one property, read before its member is appended.
TJsonDataValue ReadProperty(const TPropertyInfo& property, const TObject& object) {
  // The cell starts as jdtNone, and a pkOther property leaves it that way.
  TJsonDataValue cell{{}, jdtNone};
  switch (property.Kind()) {
    case pkInteger:
    case pkChar:
    case pkWideChar:
    case pkEnumeration:
    case pkInt64:
      // Chars, enumerations and 32-bit integers all become a long cell, because the ordinal getter
      // returns one value for every ordinal kind.
      cell.InitLong(property.GetOrdinal(object));
      break;
    case pkBoolean:
      cell.InitBool(property.GetOrdinal(object) != 0);
      break;
    case pkDateTime:
      cell.InitDateTime(TDateTime(property.GetFloat(object)));
      break;
    case pkFloat:
      cell.InitFloat(property.GetFloat(object));
      break;
    case pkString:
      cell.InitString(TJsonString(property.GetString(object)));
      break;
    case pkSet:
      cell.InitString(TJsonString(property.GetSetText(object)));
      break;
    case pkVariant: {
      const TVariant value = property.GetVariant(object);
      // Empty and Null variants become a JSON null through a null object. UInt64, date, string and
      // unlisted variant kinds are stored as the variant's text.
      switch (VariantKindOf(value.VarType())) {
        case TVariantKind::Empty:
        case TVariantKind::Null:
          cell.InitObject(nullptr);
          break;
        case TVariantKind::Int32:
          cell.InitInt(value.ToInt32());
          break;
        case TVariantKind::Float:
          cell.InitFloat(value.ToDouble());
          break;
        case TVariantKind::Bool:
          cell.InitBool(value.ToBool());
          break;
        case TVariantKind::Int64:
          cell.InitLong(value.ToInt64());
          break;
        case TVariantKind::UInt64:
        case TVariantKind::Date:
        case TVariantKind::String:
        case TVariantKind::Other:
          cell.InitString(TJsonString(value.ToString()));
          break;
      }
      break;
    }
    case pkOther:
      break;
  }
  return cell;
}

TVariant ReadVariantMember(TJsonObject& json, const TJsonString& name,
                           const TJsonDataValue& found) {
  // The kind is taken from the exact-name member, not from `found`, which may have been matched
  // ignoring case. With no exact match, or a string member, the result is `found` read as a
  // string; arrays and objects give a null variant.
  const TJsonDataValue* exact = json.FindCell(name);
  switch (exact == nullptr ? jdtNone : exact->FTyp) {
    case jdtInt:
      return TVariant::FromInt32(exact->ReadInt());
    case jdtLong:
      return TVariant::FromInt64(exact->ReadLong());
    case jdtULong:
      return TVariant::FromUInt64(exact->ReadULong());
    case jdtFloat:
      return TVariant::FromDouble(exact->ReadFloat());
    case jdtDateTime:
      return TVariant::FromDate(exact->ReadDateTime().Value);
    case jdtUtcDateTime:
      return TVariant::FromDate(exact->ReadUtcDateTime().Value);
    case jdtBool:
      return TVariant::FromBool(exact->ReadBool());
    case jdtArray:
    case jdtObject:
      return TVariant::Null();
    case jdtNone:
    case jdtString:
      break;
  }
  return TVariant::FromString(found.ReadString().ToU16String());
}

}  // namespace

void TJsonObject::FromSimpleObject(const TObject* a_object, bool a_lower_camel_case) {
  // A null object still leaves this JSON object empty.
  Clear();
  if (a_object == nullptr) return;
  const TClassInfo& info = RequireClassInfo(*a_object);
  for (const TPropertyInfo& property : info.Properties()) {
    if (property.Kind() == pkOther || !property.IsStored(*a_object)) continue;
    TJsonDataValue value = ReadProperty(property, *a_object);
    TJsonString name(a_lower_camel_case ? unicode::LowerFirstCharacter(property.Name())
                                        : property.Name());
    TJsonDataValue* cell = nullptr;
    try {
      cell = AppendCellTakingName(std::move(name));
    } catch (...) {
      // The value has not reached a cell yet, so its content is released here before the append
      // error propagates.
      value.ClearValue();
      throw;
    }
    *cell = value;  // the fresh cell takes over the value's content
  }
}

void TJsonObject::ToSimpleObject(TObject* a_object, bool a_case_sensitive) {
  if (a_object == nullptr) return;
  const TClassInfo& info = RequireClassInfo(*a_object);
  for (const TPropertyInfo& property : info.Properties()) {
    if (property.Kind() == pkOther || !property.IsStored(*a_object)) continue;
    const TJsonString name(property.Name());
    const TJsonDataValue* member = nullptr;
    if (a_case_sensitive) {
      member = FindCell(name);
    } else {
      // The first member that matches wins. With members "Name" then "name" and a property named
      // "NAME", index 0 is used and later duplicates are ignored.
      for (std::int32_t i = 0; i < FCount && member == nullptr; ++i) {
        if (unicode::SameTextIgnoreCase(NameView(i), name.View())) member = FItems + i;
      }
    }
    // A property with no matching member keeps its current value.
    if (member == nullptr) continue;
    switch (property.Kind()) {
      case pkInteger:
      case pkChar:
      case pkWideChar:
      case pkBoolean:
      case pkEnumeration:
        // Booleans are read through ReadInt, the same way as the other ordinal kinds.
        property.SetOrdinal(*a_object, member->ReadInt());
        break;
      case pkInt64:
        property.SetOrdinal(*a_object, member->ReadLong());
        break;
      case pkDateTime:
        property.SetFloat(*a_object, member->ReadDateTime().Value);
        break;
      case pkFloat:
        property.SetFloat(*a_object, member->ReadFloat());
        break;
      case pkString:
        property.SetString(*a_object, member->ReadString().ToU16String());
        break;
      case pkSet:
        property.SetSetText(*a_object, member->ReadString().View());
        break;
      case pkVariant:
        // The property's own name is passed in, so the variant's kind follows an exact match even
        // when the search ignored case.
        property.SetVariant(*a_object, ReadVariantMember(*this, name, *member));
        break;
      case pkOther:
        break;
    }
  }
}

}  // namespace quillmere::json
