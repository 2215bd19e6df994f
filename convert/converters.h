// Conversions of JSON text: reformatting through the streaming reader and writer, source
// code generation, and BSON with its hexadecimal text form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::convert {

class TTextReader;
class TTextWriter;

// Indented: the indented layout (Bson2Json, BsonString2Json and the options form of
// JsonReformat). ExactValues: every value is kept exactly (see
// TJsonTextWriter::SetExactValues). In the options form of JsonReformat a number in the
// strict JSON grammar is copied as written ("-0", "1e400", "43.421379000000059", integers
// of any length), other number forms (0x1F, 007, .5, NaN) keep the usual rule, and a lone
// surrogate escape stays that surrogate, written "\uD800". In Bson2Json and
// BsonString2Json a double is written in the shortest form that reads back as the same
// double ("0.1", "43.421379000000059", "-0.0", "1.0"). In Json2Bson a number in the strict
// JSON grammar beyond the double range is stored as the infinity it rounds to, where it
// would raise without the option (strings are UTF-8 there, so a lone surrogate escape
// still becomes U+FFFD). ExtendedMode is accepted and ignored.
enum class TConverterOption : std::uint8_t { ExtendedMode, Indented, ExactValues };

// A set of TConverterOption.
class TConverterOptions {
 public:
  TConverterOptions() = default;
  TConverterOptions(std::initializer_list<TConverterOption> options) {
    for (const TConverterOption option : options) FBits |= Bit(option);
  }
  bool Contains(TConverterOption option) const noexcept { return (FBits & Bit(option)) != 0; }

 private:
  static constexpr unsigned Bit(TConverterOption option) noexcept {
    return 1u << static_cast<unsigned>(option);
  }
  unsigned FBits = 0;
};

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
  static std::u16string JsonReformat(std::u16string_view a_json, bool indented);
  // The same with its layout and its handling of values as options (Indented,
  // ExactValues). A strict JSON number too large for a double raises with ExactValues off
  // ("Input string 1e400 is not a valid number") and is copied with it on.
  static std::u16string JsonReformat(std::u16string_view a_json, TConverterOptions a_options);
  // The same text in UTF-8 (utf::Utf16ToUtf8 of JsonReformat's result), for text read in
  // chunks from `ASource`, which holds `ALength` characters in all (they bound the result
  // as the length of AJson does): neither the input nor the result is ever held as UTF-16
  // text. The source is closed when this returns. Errors as JsonReformat.
  static std::string JsonReformatUtf8(TTextReader& a_source, std::size_t a_length, bool indented);

  // The sink forms of the conversions to text. Each reads the JSON text from `ASource`
  // (which holds `ALength` characters in all and is closed when the function returns)
  // and hands the same text as its string form to `ASink` in pieces as it is made, so
  // that neither the input nor the result needs to be held as UTF-16 text. The result is
  // bounded by TextOutputLimit(ALength) as the string form's is (for Json2KorvoCode: its
  // JSON text), and containers the input leaves open stay open. Errors as the string form
  // and the sink's; on an error the sink has received a part of the text, so a caller
  // that must not show a part holds it until the function returns.
  static void JsonReformat(TTextReader& a_source, std::size_t a_length, bool indented,
                           TTextWriter& a_sink);
  static void JsonReformat(TTextReader& a_source, std::size_t a_length, TConverterOptions a_options,
                           TTextWriter& a_sink);
  static void Json2JsonWriterCode(TTextReader& a_source, std::size_t a_length,
                                  std::u16string_view a_writer_name, TTextWriter& a_sink);
  static void Json2JsonBuilderCode(TTextReader& a_source, std::size_t a_length,
                                   std::u16string_view a_builder_name, TTextWriter& a_sink);
  static void Json2KorvoCode(TTextReader& a_source, std::size_t a_length, TTextWriter& a_sink);

  // Source text that rebuilds the JSON: one call of the writer named `AWriterName` per
  // token, each after a line feed ("\nW.StartObject;\nW.PropertyName('a');..."). See
  // TJsonWriterGenerator (convert/code_generators.h); floats use the decimal separator of
  // the process locale (LC_NUMERIC).
  // Errors: EJsonReaderException for malformed text; EJsonWriterException for a malformed
  // `new Date(n)`; EOutOfMemory past TextOutputLimit of the input's length.
  static std::u16string Json2JsonWriterCode(std::u16string_view a_json,
                                            std::u16string_view a_writer_name);
  // Source text that rebuilds the JSON as a fluent chain of the builder named
  // `ABuilderName` ("B\n.BeginObject\n  .Add('a', 1)\n.EndObject"); see
  // TJsonBuilderGenerator. Errors as Json2JsonWriterCode.
  static std::u16string Json2JsonBuilderCode(std::u16string_view a_json,
                                             std::u16string_view a_builder_name);
  // A Pascal string-constant assignment holding the indented JSON, one source line per
  // JSON line: "var\n  S: string;\nbegin\n  S := ''\n  + '{' + SLineBreak\n  + ...';\nend;\n".
  // Single quotes in the JSON are not doubled. Errors as JsonReformat.
  static std::u16string Json2KorvoCode(std::u16string_view a_json);

  // The JSON text of the BSON document in `ABytes` (its root is always an object),
  // indented when AOptions contains Indented, doubles exactly with ExactValues (else with
  // 15 significant digits). Empty bytes give the empty text. Binary
  // values are written as Base64 strings, object ids as 24 hexadecimal digits, UTC
  // date-times as local date-time strings, min and max keys as MinKey and MaxKey.
  // Errors: EJsonReaderException for malformed bytes (a length or terminator that does
  // not fit, bytes missing, bytes after the document, a 128-bit decimal or an unknown
  // element type, a date-time outside the years 1 to 9999); nothing is returned.
  static std::u16string Bson2Json(std::span<const std::uint8_t> a_bytes,
                                  TConverterOptions a_options = {});
  // The same text handed to `ASink` in pieces as it is made (see the sink forms above),
  // bounded by TextOutputLimit of the byte count.
  static void Bson2Json(std::span<const std::uint8_t> a_bytes, TConverterOptions a_options,
                        TTextWriter& a_sink);
  // The BSON document of the JSON text; a top-level array becomes a document with the
  // keys "0", "1", ... Empty input (or only whitespace) gives no bytes. Each double is the
  // one nearest to its number's text (ties to even), and "-0" is the double -0.0.
  // Errors: EJsonReaderException for malformed text; EJsonWriterException for a
  // top-level scalar, a comment, a constructor other than `new Date(n)`, a member name
  // with a null character, and text that ends inside an open container.
  static std::vector<std::uint8_t> Json2Bson(std::u16string_view a_json,
                                             TConverterOptions a_options = {});
  // The same for the text read from `ASource` (closed when this returns).
  static std::vector<std::uint8_t> Json2Bson(TTextReader& a_source,
                                             TConverterOptions a_options = {});
  // The same, with room made at once for twice as many bytes as the text has characters
  // (`a_length`, about as many as the reader will give): BSON of most documents is shorter
  // than that (long arrays of small numbers take about 1.6 bytes a character), and the
  // bytes are then never copied as they grow.
  static std::vector<std::uint8_t> Json2Bson(TTextReader& a_source, std::size_t a_length,
                                             TConverterOptions a_options = {});
  // Bson2Json(String2Bytes(ABsonString), AOptions).
  static std::u16string BsonString2Json(std::u16string_view a_bson_string,
                                        TConverterOptions a_options = {});
  // Bytes2String(Json2Bson(AJson, AOptions)).
  static std::u16string Json2BsonString(std::u16string_view a_json,
                                        TConverterOptions a_options = {});
  // Every byte as two upper-case hexadecimal digits, separated by "-": "0C-00-FF".
  static std::u16string Bytes2String(std::span<const std::uint8_t> a_bytes);
  // The bytes of a hexadecimal text form: "-" are dropped, and the remaining digits are
  // read in pairs into half their count rounded to even bytes; reading stops at the first
  // pair that is not two hexadecimal digits, leaving the rest 0. Never raises.
  static std::vector<std::uint8_t> String2Bytes(std::u16string_view a_string);
};

}  // namespace quillmere::convert
