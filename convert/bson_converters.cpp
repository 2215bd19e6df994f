// The BSON and byte-text functions of TConverters.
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

std::u16string TConverters::Bson2Json(std::span<const std::uint8_t> ABytes,
                                      TConverterOptions AOptions) {
  std::u16string text;
  TStringWriter sink(text);
  Bson2Json(ABytes, AOptions, sink);
  return text;
}

void TConverters::Bson2Json(std::span<const std::uint8_t> ABytes, TConverterOptions AOptions,
                            TTextWriter& ASink) {
  TBsonReader reader(ABytes);
  TLimitedWriter limited(ASink, TextOutputLimit(ABytes.size()));
  TJsonTextWriter writer(limited);
  const TLeaveContainersOpen keep(writer);
  if (AOptions.Contains(TConverterOption::Indented)) {
    writer.SetFormatting(TJsonFormatting::Indented);
  }
  writer.SetExactValues(AOptions.Contains(TConverterOption::ExactValues));
  writer.WriteToken(reader);
  writer.Flush();
}

namespace {

// Text that ends inside an open container would leave documents without their length and
// terminator: bytes no BSON reader accepts, so it is refused rather than returned.
std::vector<std::uint8_t> WriteBson(TJsonTextReader& reader) {
  TBsonWriter writer;
  writer.WriteToken(reader);
  if (writer.Depth() != 0) {
    throw EJsonWriterException(
        u"Cannot write incomplete JSON as BSON: the text ends inside an open container");
  }
  return writer.ExtractBytes();
}

}  // namespace

std::vector<std::uint8_t> TConverters::Json2Bson(std::u16string_view AJson,
                                                 TConverterOptions AOptions) {
  TJsonStringReader reader(AJson);
  // BSON strings are UTF-8, which holds no lone surrogate: only numbers change.
  reader.SetLargeNumbers(AOptions.Contains(TConverterOption::ExactValues));
  return WriteBson(reader);
}

std::vector<std::uint8_t> TConverters::Json2Bson(TTextReader& ASource, TConverterOptions AOptions) {
  TJsonTextReader reader(ASource);
  // BSON strings are UTF-8, which holds no lone surrogate: only numbers change.
  reader.SetLargeNumbers(AOptions.Contains(TConverterOption::ExactValues));
  return WriteBson(reader);
}

std::u16string TConverters::BsonString2Json(std::u16string_view ABsonString,
                                            TConverterOptions AOptions) {
  return Bson2Json(String2Bytes(ABsonString), AOptions);
}

std::u16string TConverters::Json2BsonString(std::u16string_view AJson, TConverterOptions AOptions) {
  return Bytes2String(Json2Bson(AJson, AOptions));
}

std::u16string TConverters::Bytes2String(std::span<const std::uint8_t> ABytes) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  if (ABytes.empty()) return {};
  // Laid out at once, the dashes in place: two digits every three units.
  std::u16string text(ABytes.size() * 3 - 1, u'-');
  char16_t* out = text.data();
  for (const std::uint8_t byte : ABytes) {
    out[0] = kHex[byte >> 4];
    out[1] = kHex[byte & 0xF];
    out += 3;
  }
  return text;
}

std::vector<std::uint8_t> TConverters::String2Bytes(std::u16string_view AString) {
  std::u16string digits;
  digits.reserve(AString.size());
  for (const char16_t c : AString) {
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
