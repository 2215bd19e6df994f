// The token log of the streaming reader over one source: one line per token with its
// kind, value, path, line and position, and the error message at the end ("!" first).
// Two reads of the same text compare as two strings. Header-only, so that the fuzz
// targets and the tests share it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "convert/json_exceptions.h"
#include "convert/json_text_reader.h"
#include "platform/exception.h"

namespace quillmere::fuzz {

inline std::u16string LogNumber(std::int64_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

inline std::u16string TokenLog(convert::TTextReader& source) {
  using convert::TJsonValueKind;
  std::u16string log;
  try {
    convert::TJsonTextReader reader(source);
    while (reader.Read()) {
      log += convert::TokenName(reader.TokenType());
      log += u' ';
      switch (reader.ValueKind()) {
        case TJsonValueKind::String:
          log += reader.StringValue();
          break;
        case TJsonValueKind::Int32:
        case TJsonValueKind::Int64:
          log += LogNumber(reader.IntegerValue());
          break;
        case TJsonValueKind::Double: {
          const double value = reader.FloatValue();
          std::int64_t bits;
          std::memcpy(&bits, &value, sizeof bits);
          log += LogNumber(bits);
          break;
        }
        case TJsonValueKind::Boolean:
          log += reader.BooleanValue() ? u"true" : u"false";
          break;
        default:
          break;
      }
      log += u" @" + reader.Path() + u' ' + LogNumber(reader.LineNumber()) + u':' +
             LogNumber(reader.LinePosition()) + u'\n';
    }
  } catch (const Exception& e) {
    log += u"!" + e.Message();
  }
  return log;
}

}  // namespace quillmere::fuzz
