// The BSON and byte-text functions of TConverters.
#include <limits>
#include <string>

#include "convert/bson_reader.h"
#include "convert/bson_writer.h"
#include "convert/converters.h"
#include "convert/json_exceptions.h"
#include "convert/json_text_reader.h"
#include "convert/json_text_writer.h"
#include "convert/text_io.h"
#include "platform/hex_digit.h"
#include "platform/out_of_memory.h"

namespace quillmere::convert {

std::u16string TConverters::Bson2Json(std::span<const std::uint8_t> a_bytes,
                                      TConverterOptions a_options) {
  std::u16string text;
  TStringWriter sink(text);
  Bson2Json(a_bytes, a_options, sink);
  return text;
}

void TConverters::Bson2Json(std::span<const std::uint8_t> a_bytes, TConverterOptions a_options,
                            TTextWriter& a_sink) {
  TBsonReader reader(a_bytes);
  TLimitedWriter limited(a_sink, TextOutputLimit(a_bytes.size()));
  TJsonTextWriter writer(limited);
  const TLeaveContainersOpen keep(writer);
  if (a_options.Contains(TConverterOption::Indented)) {
    writer.SetFormatting(TJsonFormatting::Indented);
  }
  writer.SetExactValues(a_options.Contains(TConverterOption::ExactValues));
  writer.WriteToken(reader);
  writer.Flush();
}

namespace {

// Text that ends inside an open container would leave documents without their length and
// terminator: bytes no BSON reader accepts, so it is refused rather than returned.
std::vector<std::uint8_t> WriteBson(TJsonTextReader& reader, std::size_t room = 0) {
  TBsonWriter writer;
  writer.Reserve(room);
  writer.WriteToken(reader);
  if (writer.Depth() != 0) {
    throw EJsonWriterException(
        u"Cannot write incomplete JSON as BSON: the text ends inside an open container");
  }
  return writer.ExtractBytes();
}

}  // namespace

std::vector<std::uint8_t> TConverters::Json2Bson(std::u16string_view a_json,
                                                 TConverterOptions a_options) {
  TJsonStringReader reader(a_json);
  // BSON strings are UTF-8, which holds no lone surrogate: only numbers change.
  reader.SetLargeNumbers(a_options.Contains(TConverterOption::ExactValues));
  return WriteBson(reader);
}

std::vector<std::uint8_t> TConverters::Json2Bson(TTextReader& a_source,
                                                 TConverterOptions a_options) {
  return Json2Bson(a_source, 0, a_options);
}

std::vector<std::uint8_t> TConverters::Json2Bson(TTextReader& a_source, std::size_t a_length,
                                                 TConverterOptions a_options) {
  TJsonTextReader reader(a_source);
  // BSON strings are UTF-8, which holds no lone surrogate: only numbers change.
  reader.SetLargeNumbers(a_options.Contains(TConverterOption::ExactValues));
  return WriteBson(
      reader, a_length <= std::numeric_limits<std::size_t>::max() / 2 ? 2 * a_length : a_length);
}

std::u16string TConverters::BsonString2Json(std::u16string_view a_bson_string,
                                            TConverterOptions a_options) {
  return Bson2Json(String2Bytes(a_bson_string), a_options);
}

std::u16string TConverters::Json2BsonString(std::u16string_view a_json,
                                            TConverterOptions a_options) {
  return Bytes2String(Json2Bson(a_json, a_options));
}

std::u16string TConverters::Bytes2String(std::span<const std::uint8_t> a_bytes) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  if (a_bytes.empty()) return {};
  // Laid out at once, the dashes in place: two digits every three units.
  std::u16string text(a_bytes.size() * 3 - 1, u'-');
  char16_t* out = text.data();
  for (const std::uint8_t byte : a_bytes) {
    out[0] = kHex[byte >> 4];
    out[1] = kHex[byte & 0xF];
    out += 3;
  }
  return text;
}

std::vector<std::uint8_t> TConverters::String2Bytes(std::u16string_view a_string) {
  std::u16string digits;
  digits.reserve(a_string.size());
  for (const char16_t c : a_string) {
    if (c != u'-') digits += c;
  }
  // Half the digit count rounded to the nearest integer, ties to the even one.
  const std::size_t half = digits.size() / 2;
  const std::size_t count = digits.size() % 2 == 1 && half % 2 == 1 ? half + 1 : half;
  std::vector<std::uint8_t> bytes(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (2 * i + 1 >= digits.size()) break;
    const int high = HexDigitValue(digits[2 * i]);
    const int low = HexDigitValue(digits[2 * i + 1]);
    if (high < 0 || low < 0) break;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return bytes;
}

}  // namespace quillmere::convert
