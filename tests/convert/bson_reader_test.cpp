/*
 * Tests the reader that turns BSON bytes into JSON tokens, using documents built by hand with the
 * small byte helpers below, malformed ones included. Each case feeds either a TBsonReader directly
 * or TConverters::Bson2Json through ToJson and ErrorOf. The cases cover the token stream and
 * depths of a document with every known element type, and a byte-for-byte copy into TBsonWriter.
 * They also cover a table of malformed inputs with their expected message prefixes, sweeps over
 * every truncation and every single-byte change, 100,000 levels of nesting on a small stack, and
 * Close. Tests that touch dates set a fixed local zone with TimeZoneScope first.
 */
#include "convert/bson_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/bson_writer.h"
#include "convert/converters.h"
#include "convert/json_exceptions.h"
#include "convert/json_text_writer.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "support/small_stack.h"
#include "support/time_zone_scope.h"

namespace quillmere::convert {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- Building documents by hand, malformed ones included ----

Bytes Int32(std::int32_t value) {
  // Casting to unsigned first makes the shifts logical and gives negative values their two's
  // complement bytes, lowest byte first: -1 becomes FF FF FF FF, 258 becomes 02 01 00 00.
  const auto bits = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

Bytes Int64(std::int64_t value) {
  // The low half goes first, then the high half from an arithmetic shift. For example, 4294967298
  // (2^32 + 2) gives 02 00 00 00 then 01 00 00 00.
  Bytes bytes = Int32(static_cast<std::int32_t>(value & 0xFFFFFFFF));
  const Bytes high = Int32(static_cast<std::int32_t>(value >> 32));
  bytes.insert(bytes.end(), high.begin(), high.end());
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  // Parts are appended in the order given, with no separators.
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

Bytes CString(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  // The appended 0 is the C-string terminator that BSON element names and regular expression parts
  // need.
  bytes.push_back(0);
  return bytes;
}

// A string value: length with the terminator, the bytes, the terminator.
Bytes String(const std::string& text) {
  // The length counts the terminator but not itself: String("db.c") is 05 00 00 00, then the four
  // characters, then 00.
  return Join({Int32(static_cast<std::int32_t>(text.size() + 1)), CString(text)});
}

Bytes Element(std::uint8_t type, const std::string& name, const Bytes& value = {}) {
  // The value is left empty for types that carry no payload, such as null, undefined, MinKey and
  // MaxKey.
  return Join({Bytes{type}, CString(name), value});
}

// A document of `elements` with its correct length, adjusted by `length_delta`.
Bytes Document(const Bytes& elements, int length_delta = 0) {
  // The +5 counts the four length bytes and the trailing 0, so Document({}) is 05 00 00 00 00. A
  // nonzero length_delta changes only the declared length, not the bytes, which is how the
  // malformed-length rows are made.
  return Join(
      {Int32(static_cast<std::int32_t>(elements.size() + 5) + length_delta), elements, Bytes{0}});
}

// Twelve bytes, the size an object id element takes. The expected JSON shows them as uppercase
// hex.
const Bytes kOid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// One element of every type the reader knows, nested documents and arrays included.
Bytes EveryType() {
  // Scope document for the code-with-scope element "w", whose total length is 4 for itself, 9 for
  // String("code") (4 + 5) and the scope's size.
  const Bytes scope = Document(Element(0x10, "x", Int32(1)));
  // In the binary values the int32 length is followed by the subtype byte. "old" uses subtype
  // 0x02, whose payload repeats the length, so its outer length is 6 (inner length 4 + 2 bytes).
  // "t" is 86,400,000 ms, one day after the epoch.
  return Document(Join({
      Element(0x01, "d", Int64(0x4004000000000000)),  // 2.5
      Element(0x02, "s", String("\xC3\xA9")),
      Element(0x03, "o", Document(Element(0x0A, "n"))),
      Element(0x04, "a", Document(Join({Element(0x10, "0", Int32(7)), Element(0x08, "1", {1})}))),
      Element(0x05, "b", Join({Int32(3), Bytes{0x00, 1, 2, 3}})),
      Element(0x05, "old", Join({Int32(6), Bytes{0x02}, Int32(2), Bytes{1, 2}})),
      Element(0x06, "u"),
      Element(0x07, "id", kOid),
      Element(0x09, "t", Int64(86'400'000)),
      Element(0x0B, "re", Join({CString("a+"), CString("i")})),
      Element(0x0C, "p", Join({String("db.c"), kOid})),
      Element(0x0D, "js", String("f()")),
      Element(0x0E, "sy", String("y")),
      Element(
          0x0F, "w",
          Join({Int32(4 + 9 + static_cast<std::int32_t>(scope.size())), String("code"), scope})),
      Element(0x11, "ts", Int64(4294967298)),
      Element(0x12, "l", Int64(-5)),
      Element(0x7F, "M"),
      Element(0xFF, "m"),
  }));
}

std::u16string ToJson(const Bytes& bytes) {
  return TConverters::Bson2Json(bytes);
}

// Only the reader's own exception is caught. Any other exception escapes to the test, and a clean
// decode yields "no error".
std::string ErrorOf(const Bytes& bytes) {
  try {
    ToJson(bytes);
  } catch (const EJsonReaderException& e) {
    return e.what();
  }
  return "no error";
}

// ---- Tokens ----

TEST(BsonReaderTest, TokensOfEveryType) {
  testing::TimeZoneScope zone(testing::kZoneUtc);
  const Bytes bytes = EveryType();
  TBsonReader reader(bytes);
  std::vector<std::string> log;
  // Read returns false once the root's closing token has been consumed.
  while (reader.Read()) {
    std::string entry =
        utf::Utf16ToUtf8(TokenName(reader.TokenType())) + "@" + std::to_string(reader.Depth());
    if (reader.TokenType() == TJsonToken::PropertyName) {
      entry += " " + utf::Utf16ToUtf8(reader.StringValue());
    }
    // Both the 0x10 and the 0x12 elements arrive as Integer tokens; ValueKind tells their widths
    // apart.
    if (reader.TokenType() == TJsonToken::Integer) {
      entry += reader.ValueKind() == TJsonValueKind::Int32 ? " int32" : " int64";
    }
    log.push_back(entry);
  }
  // 44 tokens: 2 for the root start and end, 18 property names, and 24 value tokens. Of these, 16
  // elements give one token each, and "o" and "a" give four each (start, one member, its value,
  // end), with no property names inside the array.
  EXPECT_EQ(log.size(), 44u);
  // A container's start token is reported at its parent's depth and its members one level deeper,
  // as "StartObject@1" followed by "PropertyName@2 n" shows.
  const std::vector<std::string> head(log.begin(), log.begin() + 14);
  EXPECT_EQ(head,
            (std::vector<std::string>{
                "StartObject@0", "PropertyName@1 d", "Float@1", "PropertyName@1 s", "String@1",
                "PropertyName@1 o", "StartObject@1", "PropertyName@2 n", "Null@2", "EndObject@1",
                "PropertyName@1 a", "StartArray@1", "Integer@2 int32", "Boolean@2"}));
  EXPECT_EQ(log.back(), "EndObject@0");
  // After the final EndObject has been read past, the token type resets to None.
  EXPECT_EQ(reader.TokenType(), TJsonToken::None);
  EXPECT_FALSE(reader.Read());

  // Binary values appear as base64, with the old subtype's inner length dropped, so "old" gives
  // only its two data bytes. The object id appears as 24 hex digits, the regular expression as
  // /pattern/options, and the pointer as namespace, dot, id. Code with scope keeps only its code,
  // the timestamp appears as its 64-bit integer, and undefined, MaxKey and MinKey appear as bare
  // words.
  EXPECT_EQ(ToJson(bytes),
            u"{\"d\":2.5,\"s\":\"\u00e9\",\"o\":{\"n\":null},\"a\":[7,true],\"b\":\"AQID\","
            u"\"old\":\"AQI=\",\"u\":undefined,\"id\":\"0102030405060708090A0B0C\","
            u"\"t\":\"1970-01-02T00:00:00.000Z\",\"re\":\"/a+/i\","
            u"\"p\":\"db.c.0102030405060708090A0B0C\",\"js\":\"f()\",\"sy\":\"y\","
            u"\"w\":\"code\",\"ts\":4294967298,\"l\":-5,\"M\":MaxKey,\"m\":MinKey}");
}

// Copied token by token into a BSON writer, a document of the types that both sides map
// one to one comes back byte for byte (the token copy writes every binary value with the
// generic subtype).
TEST(BsonReaderTest, CopyIntoTheWriterKeepsTheBytes) {
  // The zone here is not UTC, yet the date's eight bytes must still come back unchanged.
  testing::TimeZoneScope zone(testing::kZoneNewYork);
  const Bytes scope = Document(Element(0x02, "x", String("1")));
  const Bytes bytes = Document(Join({
      Element(0x01, "d", Int64(0x4004000000000000)),
      Element(0x03, "o", Document(Element(0x04, "a", Document(Element(0x06, "0"))))),
      Element(0x05, "b", Join({Int32(2), Bytes{0x00, 1, 2}})),
      Element(0x07, "id", kOid),
      Element(0x08, "f", {0}),
      Element(0x09, "t", Int64(1'700'000'000'123)),
      Element(0x0B, "re", Join({CString("x"), CString("")})),
      Element(0x0C, "p", Join({String("db.c"), kOid})),
      Element(
          0x0F, "w",
          Join({Int32(4 + 9 + static_cast<std::int32_t>(scope.size())), String("code"), scope})),
      Element(0x10, "i", Int32(-1)),
      Element(0x12, "l", Int64(1)),
      Element(0x7F, "M"),
      Element(0xFF, "m"),
  }));
  TBsonReader reader(bytes);
  TBsonWriter writer;
  // WriteToken is called before any Read, and the comparison below expects the whole document to
  // arrive in the writer.
  writer.WriteToken(reader);
  // Both sides are compared as hex text, so a mismatch prints readable bytes.
  EXPECT_EQ(TConverters::Bytes2String(writer.Bytes()), TConverters::Bytes2String(bytes));
}

// ---- Malformed input ----

struct MalformedCase {
  const char* name;
  Bytes bytes;
  // Expected prefix of the exception text. Rows that stop before the path leave the path and
  // position unchecked.
  const char* message;
};

class MalformedBson : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedBson, RaisesTheReaderError) {
  const MalformedCase& row = GetParam();
  const std::string error = ErrorOf(row.bytes);
  // A prefix comparison: if nothing was raised, the "no error" text fails it unless the expected
  // message is itself a prefix of that text.
  EXPECT_EQ(error.substr(0, std::string(row.message).size()), row.message)
      << row.name << ": " << error;
}

// Seven bytes: type 0x10, the name "a" with its terminator, and the int32 1. Document(kA1) is
// twelve bytes with its only member at offset 4.
const Bytes kA1 = Element(0x10, "a", Int32(1));

// Positions are byte offsets from the buffer's start. In "missing terminator", the 12-byte buffer
// holds 1 at offset 11, where the closing 0 belongs, and the error reports position 11. In "bytes
// after the document", the extra byte sits at offset 12. The code-with-scope minimum is 14: 4
// length bytes, 5 for an empty string, and 5 for an empty scope.
INSTANTIATE_TEST_SUITE_P(
    BsonReaderTest, MalformedBson,
    ::testing::Values(
        // Lengths of the root document.
        MalformedCase{"length past the end", Document(kA1, 1),
                      "Read past end of current container context. Path '', position 0."},
        MalformedCase{"length one short", Document(kA1, -1),
                      "Read past end of current container context. Path 'a', position 7."},
        MalformedCase{"length below the minimum", Join({Int32(4), Bytes{0}}),
                      "Invalid BSON length 4. Path '', position 0."},
        MalformedCase{"negative length", Join({Int32(-1), Bytes{0}}), "Invalid BSON length -1."},
        MalformedCase{"huge length", Join({Int32(0x7FFFFFFF), Bytes{0}}),
                      "Read past end of current container context"},
        MalformedCase{"fewer than four bytes", Bytes{5, 0}, "Read past end of current container"},
        MalformedCase{"one byte", Bytes{0}, "Read past end of current container"},
        // Terminators.
        MalformedCase{"missing terminator", Join({Int32(12), kA1, Bytes{1}}),
                      "Unexpected end of object byte value. Path '', position 11."},
        MalformedCase{"terminator before the length's end", Join({Int32(6), Bytes{0, 0}}),
                      "Unexpected end of object byte value. Path '', position 4."},
        MalformedCase{"bytes after the document", Join({Document(kA1), Bytes{0}}),
                      "Additional bytes after the end of the BSON document. Path '', position 12."},
        // Embedded documents.
        MalformedCase{"embedded length past its parent",
                      Document(Element(0x03, "o", Document({}, 1))),
                      "Read past end of current container context. Path 'o', position 7."},
        MalformedCase{"embedded length below the minimum",
                      Document(Element(0x03, "o", Join({Int32(3), Bytes{0, 0, 0}}))),
                      "Invalid BSON length 3. Path 'o', position 7."},
        MalformedCase{"embedded missing terminator",
                      Document(Element(0x04, "o", Join({Int32(5), Bytes{7}}))),
                      "Unexpected end of object byte value. Path 'o', position 11."},
        MalformedCase{"name without terminator", Join({Int32(8), Bytes{0x10, 'a', 'b', 0}}),
                      "Read past end of current container context. Path '', position 7."},
        // Values that run past their document.
        MalformedCase{"int32 cut", Document(Element(0x10, "a", {1, 0})),
                      "Read past end of current container context. Path 'a', position 7."},
        MalformedCase{"double cut", Document(Element(0x01, "a", Int32(0))),
                      "Read past end of current container context"},
        MalformedCase{"string length past the end", Document(Element(0x02, "s", Int32(2))),
                      "Read past end of current container context. Path 's', position 11."},
        MalformedCase{"string length zero", Document(Element(0x02, "s", Int32(0))),
                      "Invalid BSON length 0. Path 's', position 7."},
        MalformedCase{"string length negative", Document(Element(0x02, "s", Int32(-8))),
                      "Invalid BSON length -8."},
        MalformedCase{"string without its terminator",
                      Document(Element(0x02, "s", Join({Int32(2), Bytes{'x', 'y'}}))),
                      "Unexpected end of string byte value. Path 's', position 12."},
        MalformedCase{"binary negative length",
                      Document(Element(0x05, "b", Join({Int32(-1), Bytes{0}}))),
                      "Invalid BSON length -1. Path 'b', position 7."},
        MalformedCase{"binary past the end",
                      Document(Element(0x05, "b", Join({Int32(4), Bytes{0, 1}}))),
                      "Read past end of current container context"},
        MalformedCase{"object id cut", Document(Element(0x07, "i", Bytes(11, 1))),
                      "Read past end of current container context"},
        MalformedCase{"regular expression without options",
                      Document(Element(0x0B, "r", CString("x"))),
                      "Read past end of current container context"},
        MalformedCase{"database pointer without its id",
                      Document(Element(0x0C, "p", String("db.c"))),
                      "Read past end of current container context"},
        MalformedCase{"code with scope below the minimum",
                      Document(Element(0x0F, "w", Join({Int32(13), Bytes(9, 0)}))),
                      "Invalid BSON length 13. Path 'w', position 7."},
        MalformedCase{"code with scope past the end",
                      Document(Element(0x0F, "w", Join({Int32(40), String("c"), Document({})}))),
                      "Read past end of current container context"},
        MalformedCase{
            "code with scope longer than its parts",
            Document(Element(0x0F, "w", Join({Int32(16), String("c"), Document({}), Bytes{0}}))),
            "Invalid BSON length 16. Path 'w', position 7."},
        MalformedCase{"code with scope string past the total",
                      Document(Element(0x0F, "w", Join({Int32(14), Int32(9), Bytes(6, 0)}))),
                      "Read past end of current container context"},
        MalformedCase{
            "code with scope shorter than its scope",
            Document(Element(0x0F, "w",
                             Join({Int32(14), String("c"), Join({Int32(6), Bytes{0, 0}})}))),
            "Read past end of current container context"},
        // Types.
        MalformedCase{"128-bit decimal", Document(Element(0x13, "x", Bytes(16, 0))),
                      "Unsupported BSON element type: 0x13. Path 'x', position 7."},
        MalformedCase{"unknown type in an array",
                      Document(Element(0x04, "a", Document(Element(0x80, "0")))),
                      "Unsupported BSON element type: 0x80. Path 'a', position 14."},
        MalformedCase{"date beyond the year 9999", Document(Element(0x09, "t", Int64(INT64_MAX))),
                      "BSON date-time 9223372036854775807 is outside the years 1 to 9999. Path "
                      "'t', position 7."}));

TEST(BsonReaderTest, EveryTruncationRaises) {
  // The second document comes from Json2Bson, so writer output is swept as well as hand-built
  // bytes.
  for (const Bytes& valid : {EveryType(), TConverters::Json2Bson(u"{\"a\":[1,{\"b\":\"c\"}]}")}) {
    // Asserting that the full input decodes ensures any failure below comes from the cut.
    ASSERT_NO_THROW(ToJson(valid));
    // Every proper prefix from 1 byte up to size - 1 must raise the reader's exception, never
    // decode.
    for (std::size_t n = 1; n < valid.size(); ++n) {
      const Bytes cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_THROW(ToJson(cut), EJsonReaderException) << "cut to " << n << " bytes";
    }
  }
}

// Every value of every byte: the document decodes or the reader raises its own error.
// The sanitizer build proves that no read leaves the buffer.
TEST(BsonReaderTest, EverySingleByteChangeDecodesOrRaises) {
  testing::TimeZoneScope zone(testing::kZoneUtc);
  for (const Bytes& valid : {EveryType(), TConverters::Json2Bson(u"{\"a\":[1,{\"b\":\"c\"}]}")}) {
    std::size_t decoded = 0;
    std::size_t raised = 0;
    // Each offset takes all 256 values, the original one included, so each document yields size *
    // 256 decodes.
    for (std::size_t i = 0; i < valid.size(); ++i) {
      Bytes changed = valid;
      for (int value = 0; value < 256; ++value) {
        changed[i] = static_cast<std::uint8_t>(value);
        try {
          ToJson(changed);
          ++decoded;
        } catch (const EJsonReaderException&) {
          ++raised;
        } catch (const std::exception& e) {
          ADD_FAILURE() << "byte " << i << " = " << value << ": " << e.what();
        }
      }
    }
    // Both outcomes must occur more often than the buffer has bytes, so the sweep cannot pass by
    // always decoding or always raising.
    EXPECT_GT(decoded, valid.size());
    EXPECT_GT(raised, valid.size());
  }
}

TEST(BsonReaderTest, HundredThousandNestedDocuments) {
  constexpr std::size_t kDepth = 100'000;
  // {"a":{"a":...{}...}}: each level but the innermost holds one embedded document.
  Bytes bytes;
  // Each outer level takes 8 bytes: 4 length bytes, type 0x03, the name "a" with its terminator,
  // and, at the end, its closing 0.
  bytes.reserve(kDepth * 8);
  for (std::size_t level = 0; level + 1 < kDepth; ++level) {
    // The length of the document at this level counts everything inside it. At level kDepth - 2,
    // the last outer one, this is 1 * 8 + 5 = 13: its 7 header bytes, the 5-byte empty document
    // and its own terminator.
    const Bytes length = Int32(static_cast<std::int32_t>((kDepth - 1 - level) * 8 + 5));
    bytes.insert(bytes.end(), length.begin(), length.end());
    bytes.insert(bytes.end(), {0x03, 'a', 0});
  }
  // The innermost level is the empty document.
  bytes.insert(bytes.end(), {5, 0, 0, 0, 0});
  // One closing 0 for each of the kDepth - 1 outer levels, innermost first.
  bytes.insert(bytes.end(), kDepth - 1, 0);
  // The reader must handle this depth on a reduced stack, so it cannot afford a stack frame per
  // level.
  quillmere::testing::RunWithSmallStack([&] {
    std::u16string expected;
    for (std::size_t i = 1; i < kDepth; ++i) expected += u"{\"a\":";
    expected += u"{}" + std::u16string(kDepth - 1, u'}');
    EXPECT_EQ(ToJson(bytes), expected);
    // The same depth with the innermost terminator missing fails at the bottom.
    Bytes broken = bytes;
    // The innermost document starts after kDepth - 1 headers of 7 bytes each, and its terminator
    // is 4 bytes further on.
    broken[(kDepth - 1) * 7 + 4] = 1;
    EXPECT_THROW(ToJson(broken), EJsonReaderException);
  });
}

TEST(BsonReaderTest, CloseEndsReading) {
  const Bytes bytes = Document(kA1);
  TBsonReader reader(bytes);
  ASSERT_TRUE(reader.Read());
  // Close ends the token stream even though the document is not finished.
  reader.Close();
  EXPECT_FALSE(reader.Read());
  EXPECT_EQ(reader.TokenType(), TJsonToken::None);
}

}  // namespace
}  // namespace quillmere::convert
