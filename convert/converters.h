// Conversions between JSON texts: reformatting through the streaming reader and writer.
#pragma once

#include <string>
#include <string_view>

namespace quillmere::convert {

class TConverters {
 public:
  TConverters() = delete;

  // The JSON text re-emitted token by token: indented (one token per line, four spaces
  // per level, empty containers as "{}" and "[]") or compact (no whitespace). The reader
  // is lenient (comments, single quotes, unquoted names, trailing commas, ...); input
  // that ends inside open containers is re-emitted as far as it goes, without closers.
  // No tree is built and nothing recurses, so depth is limited by memory alone.
  //
  // Errors: EJsonReaderException for malformed text, EJsonWriterException for a malformed
  // `new Date(n)`, EConvertError for a date out of range, and EOutOfMemory when the
  // result would exceed TextOutputLimit of the input's length (the indentation of very
  // deeply nested text). Safe to call from several threads at once.
  static std::u16string JsonReformat(std::u16string_view AJson, bool Indented);
};

}  // namespace quillmere::convert
