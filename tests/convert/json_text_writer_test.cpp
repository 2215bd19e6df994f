/*
 * Checks the exact text the JSON text writer produces. It covers compact output for every scalar
 * and special kind, integer digits at each power of ten, binary and structured values, indented
 * layout with custom indent and quote characters, and closing and flushing over a string sink.
 * Most tests compare ToString() of a TJsonStringWriter with the expected UTF-16 text. The last two
 * use TJsonTextWriter over a TStringWriter, one borrowed and one owned.
 */
#include "convert/json_text_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "convert/json_exceptions.h"
#include "platform/out_of_memory.h"

namespace quillmere::convert {
namespace {

// Each call maps to one array element: 0.1f comes out with its float error as 0.100000001490116,
// -0.0 as 0, 1e300L as 1E300, and the character u'\n' as a quoted escaped string. NaN, -Infinity,
// undefined, MinKey and MaxKey are bare words, and the raw value is copied unchanged.
TEST(JsonTextWriterTest, CompactValuesOfEveryKind) {
  TJsonStringWriter writer;
  writer.WriteStartArray();
  writer.WriteValue(std::int32_t{-2147483647 - 1});
  writer.WriteValue(std::uint32_t{4294967295u});
  writer.WriteValue(std::int64_t{-9223372036854775807 - 1});
  writer.WriteValue(std::uint64_t{18446744073709551615u});
  writer.WriteValue(0.1f);
  writer.WriteValue(-0.0);
  writer.WriteValue(std::numeric_limits<double>::quiet_NaN());
  writer.WriteValue(-std::numeric_limits<double>::infinity());
  writer.WriteValue(1e300L);
  writer.WriteValue(false);
  writer.WriteValue(u'\n');
  writer.WriteValue(std::uint8_t{255});
  writer.WriteValue(u"s");
  writer.WriteUndefined();
  writer.WriteRawValue(u"<raw>");
  writer.WriteMinKey();
  writer.WriteMaxKey();
  writer.WriteEndArray();
  EXPECT_EQ(writer.ToString(),
            u"[-2147483648,4294967295,-9223372036854775808,18446744073709551615,"
            u"0.100000001490116,0,NaN,-Infinity,1E300,false,\"\\n\",255,\"s\",undefined,<raw>,"
            u"MinKey,MaxKey]");
}

// Integers are written with a digit count worked out up front: each side of every power
// of ten must come out whole.
TEST(JsonTextWriterTest, IntegersAtEveryPowerOfTen) {
  // Also digits in every place, and zeros inside the eight-digit groups.
  std::vector<std::uint64_t> values = {0,
                                       1,
                                       std::numeric_limits<std::uint64_t>::max(),
                                       12345678901234567890u,
                                       1000000020000000300u,
                                       987654321};
  // Pushes 9 and 10, 99 and 100, and so on up to 10^19 - 1 and 10^19. The break after 10^19 stops
  // the loop before power *= 10 would wrap past the uint64 maximum and leave the condition still
  // true.
  for (std::uint64_t power = 10; power <= 10000000000000000000u; power *= 10) {
    values.push_back(power - 1);
    values.push_back(power);
    if (power > std::numeric_limits<std::uint64_t>::max() / 10) break;
  }
  for (const std::uint64_t value : values) {
    TJsonStringWriter writer;
    writer.WriteStartArray();
    writer.WriteValue(value);
    // Only values that fit in int64 get a negated twin; 0 negates to 0, so its expected text is ,0
    // rather than ,-0.
    if (value <= 9223372036854775807u) writer.WriteValue(-static_cast<std::int64_t>(value));
    writer.WriteEndArray();
    std::string expected = "[" + std::to_string(value);
    if (value <= 9223372036854775807u) {
      expected += value == 0 ? ",0" : ",-" + std::to_string(value);
    }
    expected += "]";
    // The expected text is only ASCII digits and punctuation, so widening each char to char16_t
    // gives the right UTF-16 string.
    EXPECT_EQ(writer.ToString(), std::u16string(expected.begin(), expected.end()));
  }
}

TEST(JsonTextWriterTest, BinaryKinds) {
  TJsonStringWriter writer;
  writer.WriteStartArray();
  // Base64 in groups of three bytes: five bytes give four characters plus three and one = pad,
  // three give exactly four, one gives two plus ==, and an empty span gives an empty string. MD5
  // is written the same way as generic.
  const std::uint8_t bytes[] = {'M', 'a', 'n', 'M', 'a'};
  writer.WriteValue(std::span<const std::uint8_t>(bytes, 5), TJsonBinaryType::Generic);
  writer.WriteValue(std::span<const std::uint8_t>(bytes, 3), TJsonBinaryType::MD5);
  writer.WriteValue(std::span<const std::uint8_t>(bytes, 1), TJsonBinaryType::Generic);
  writer.WriteValue(std::span<const std::uint8_t>(), TJsonBinaryType::Generic);
  TJsonOid oid;
  for (std::size_t i = 0; i < 12; ++i) oid.Bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
  writer.WriteValue(oid);
  writer.WriteValue(TJsonRegEx{u"a\"b", u"i"});
  // Object ids are their twelve bytes in uppercase hex; a DB reference joins database, collection
  // and id with dots, and an empty database drops both its part and its dot.
  writer.WriteValue(TJsonDBRef{u"db", u"coll", oid});
  writer.WriteValue(TJsonDBRef{u"", u"coll", oid});
  writer.WriteValue(TJsonCodeWScope{u"f(\"x\")", {}});
  writer.WriteValue(
      TGUID{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}});
  writer.WriteEndArray();
  EXPECT_EQ(writer.ToString(),
            u"[\"TWFuTWE=\",\"TWFu\",\"TQ==\",\"\",\"A0A1A2A3A4A5A6A7A8A9AAAB\",\"/a\\\"b/i\","
            u"\"db.coll.A0A1A2A3A4A5A6A7A8A9AAAB\",\"coll.A0A1A2A3A4A5A6A7A8A9AAAB\","
            u"\"f(\"x\")\",\"{01234567-89AB-CDEF-0123-456789ABCDEF}\"]");
}

TEST(JsonTextWriterTest, IndentedLayoutOptions) {
  TJsonStringWriter writer;
  writer.SetFormatting(TJsonFormatting::Indented);
  writer.SetIndentation(1);
  writer.SetIndentChar(u'\t');
  // With ' as the quote char, the apostrophe in the name is escaped as \' while the double quotes
  // in the value stay as they are.
  writer.SetQuoteChar(u'\'');
  writer.WriteStartObject();
  writer.WritePropertyName(u"it's");
  writer.WriteValue(u"say \"hi\"");
  writer.WritePropertyName(u"e");
  writer.WriteStartConstructor(u"F");
  writer.WriteEndConstructor();
  writer.WriteEndObject();
  EXPECT_EQ(writer.ToString(), u"{\n\t'it\\'s': 'say \"hi\"',\n\t'e': new F()\n}");
}

TEST(JsonTextWriterTest, PropertyNameAtTopLevelStartsALine) {
  TJsonStringWriter writer;
  writer.SetFormatting(TJsonFormatting::Indented);
  writer.WritePropertyName(u"a");
  writer.WriteValue(1);
  EXPECT_EQ(writer.ToString(), u"\n\"a\": 1");
}

// Indentation deeper than one piece of ten characters, and text longer than the buffer.
TEST(JsonTextWriterTest, LongIndentationAndLongStrings) {
  TJsonStringWriter writer;
  writer.SetFormatting(TJsonFormatting::Indented);
  writer.SetIndentation(7);
  for (int i = 0; i < 3; ++i) writer.WriteStartArray();
  const std::u16string text(20000, u'y');
  writer.WriteValue(text);
  writer.Close();
  // Three levels at seven spaces each put the string at 21 spaces; Close ends all three arrays,
  // each bracket on its own line at 14, 7 and 0 spaces.
  const std::u16string pad21(21, u' ');
  EXPECT_EQ(writer.ToString(), u"[\n       [\n              [\n" + pad21 + u"\"" + text + u"\"\n" +
                                   std::u16string(14, u' ') + u"]\n       ]\n]");
}

TEST(JsonTextWriterTest, DestructionClosesOpenContainers) {
  std::u16string text;
  {
    TStringWriter sink(text);
    // The writer is declared after the sink, so it is destroyed first and can still write its
    // closing brackets into the sink.
    TJsonTextWriter writer(sink);
    writer.WriteStartObject();
    writer.WritePropertyName(u"a");
    writer.WriteStartArray();
  }
  EXPECT_EQ(text, u"{\"a\":[]}");
}

TEST(JsonTextWriterTest, OwnedSinkAndLimit) {
  std::u16string text;
  {
    TJsonTextWriter writer(std::make_unique<TStringWriter>(text, 8));
    writer.WriteValue(u"abcdefghij");
    // The limit of 8 is below the twelve characters of the quoted string, so Flush throws, and
    // nothing reaches text, even after the writer is destroyed.
    EXPECT_THROW(writer.Flush(), EOutOfMemory);
  }
  EXPECT_EQ(text, u"");
}

}  // namespace
}  // namespace quillmere::convert
