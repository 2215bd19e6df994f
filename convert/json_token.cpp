/*
 * Maps token kinds and container kinds to the names used in writer messages. TokenName looks the
 * name up in a table that lists the kinds in TJsonToken's order, 24 names for 24 enumerators.
 * ContainerTypeName switches over the four kinds. A value outside either enum yields an empty
 * view.
 */
#include "convert/json_token.h"

namespace quillmere::convert {

std::u16string_view TokenName(TJsonToken token) noexcept {
  static constexpr std::u16string_view kNames[] = {
      u"None",      u"StartObject", u"StartArray", u"StartConstructor", u"PropertyName", u"Comment",
      u"Raw",       u"Integer",     u"Float",      u"String",           u"Boolean",      u"Null",
      u"Undefined", u"EndObject",   u"EndArray",   u"EndConstructor",   u"Date",         u"Bytes",
      u"Oid",       u"RegEx",       u"DBRef",      u"CodeWScope",       u"MinKey",       u"MaxKey"};
  // The enumerator's value is the table index, e.g. StartArray is 2; an index past the table's end
  // gives an empty view rather than a read beyond it.
  const auto index = static_cast<std::size_t>(token);
  return index < std::size(kNames) ? kNames[index] : u"";
}

std::u16string_view ContainerTypeName(TJsonContainerType type) noexcept {
  switch (type) {
    case TJsonContainerType::None:
      return u"None";
    case TJsonContainerType::Object:
      return u"Object";
    case TJsonContainerType::Array:
      return u"Array";
    case TJsonContainerType::Constructor:
      return u"Constructor";
  }
  // Only reached for a value that is none of the four enumerators.
  return u"";
}

}  // namespace quillmere::convert
