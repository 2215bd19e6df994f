// The token model of the conversion library: token kinds, container kinds, and the value
// types that readers and writers exchange besides strings and numbers.
//
// Every reader (the text reader, and readers of binary formats) delivers TJsonToken
// values, and every writer accepts them through the token copy (TJsonWriter::WriteToken).
// The kinds from Date on are produced only by readers of binary documents; the text
// reader never delivers them. The order of the kinds is fixed: the writer's state table
// is indexed by it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace quillmere::convert {

enum class TJsonToken : std::uint8_t {
  None,
  StartObject,
  StartArray,
  StartConstructor,
  PropertyName,
  Comment,
  Raw,
  Integer,
  Float,
  String,
  Boolean,
  Null,
  Undefined,
  EndObject,
  EndArray,
  EndConstructor,
  Date,
  Bytes,
  Oid,
  RegEx,
  DBRef,
  CodeWScope,
  MinKey,
  MaxKey,
};

enum class TJsonContainerType : std::uint8_t { None, Object, Array, Constructor };

// The kind's name as written in messages ("StartObject", "EndArray", ...).
std::u16string_view TokenName(TJsonToken token) noexcept;
// The container kind's name ("None", "Object", "Array", "Constructor").
std::u16string_view ContainerTypeName(TJsonContainerType type) noexcept;

constexpr bool IsStartToken(TJsonToken token) noexcept {
  return token == TJsonToken::StartObject || token == TJsonToken::StartArray ||
         token == TJsonToken::StartConstructor;
}
constexpr bool IsEndToken(TJsonToken token) noexcept {
  return token == TJsonToken::EndObject || token == TJsonToken::EndArray ||
         token == TJsonToken::EndConstructor;
}

// Date-times are the platform's TDateTime (platform/datetime.h).
using quillmere::TDateTime;

// A GUID in its usual field layout.
struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::array<std::uint8_t, 8> D4{};
};

// Binary subtypes of binary documents.
enum class TJsonBinaryType : std::uint8_t {
  Generic = 0x00,
  Function = 0x01,
  BinaryOld = 0x02,
  UUIDOld = 0x03,
  UUID = 0x04,
  MD5 = 0x05,
  UserDefined = 0x80,
};

// A 12-byte object id.
struct TJsonOid {
  std::array<std::uint8_t, 12> Bytes{};
};

// A regular expression: pattern and option letters.
struct TJsonRegEx {
  std::u16string RegEx;
  std::u16string Options;
};

// A database reference: optional database name, collection name and object id.
struct TJsonDBRef {
  std::u16string DB;
  std::u16string Ref;
  TJsonOid Id;
};

// JavaScript code with a scope document; the scope is kept as the bytes of its document.
struct TJsonCodeWScope {
  std::u16string Code;
  std::vector<std::uint8_t> Scope;
};

}  // namespace quillmere::convert
