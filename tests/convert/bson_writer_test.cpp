/*
 * Tests TBsonWriter's encoding. Most cases write one member "v" into a root document through
 * ElementOf and compare only that element's bytes as hex text. The cases cover how each value kind
 * maps to a BSON type, how local date-times become UTC milliseconds under fixed zones, the exact
 * messages for refused inputs, the closing of open containers, and Rewind and ExtractBytes.
 */
#include "convert/bson_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "convert/converters.h"
#include "convert/json_exceptions.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/timezone.h"
#include "support/error_text.h"
#include "support/time_zone_scope.h"

namespace quillmere::convert {
namespace {

std::u16string Hex(const std::vector<std::uint8_t>& bytes) {
  // The bytes appear as two-digit uppercase hex joined by '-', as in the expected strings below.
  return TConverters::Bytes2String(bytes);
}

using quillmere::testing::ErrorOf;

// Writes `value` as the member "v" of a root document and returns the element's bytes:
// the type, the name "v" and the value, without the document's length and terminator.
std::u16string ElementOf(const std::function<void(TBsonWriter&)>& value) {
  TBsonWriter writer;
  // The writer's root must be a document (see the Errors test), so a member name is needed before
  // the value.
  writer.WriteStartObject();
  writer.WritePropertyName(u"v");
  value(writer);
  writer.WriteEndObject();
  const std::vector<std::uint8_t>& bytes = writer.Bytes();
  // Dropping the first four bytes (the document length) and the last (its terminator) leaves only
  // the element. For example, the int32 -2 gives 10-76-00-FE-FF-FF-FF: the type, the name "v" with
  // its terminator, then -2 lowest byte first.
  return Hex(std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end() - 1));
}

TEST(BsonWriterTest, ValueKinds) {
  const TJsonOid oid{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  const std::uint8_t data[] = {0xAA, 0xBB};
  const struct {
    const char* what;
    std::function<void(TBsonWriter&)> write;
    const char16_t* element;
  } rows[] = {
      {"int32", [](TBsonWriter& w) { w.WriteValue(std::int32_t{-2}); }, u"10-76-00-FE-FF-FF-FF"},
      {"byte", [](TBsonWriter& w) { w.WriteValue(std::uint8_t{200}); }, u"10-76-00-C8-00-00-00"},
      {"uint32 in range", [](TBsonWriter& w) { w.WriteValue(std::uint32_t{7}); },
       u"10-76-00-07-00-00-00"},
      {"uint32 above the int32 range",
       [](TBsonWriter& w) { w.WriteValue(std::uint32_t{0x80000000}); },
       u"12-76-00-00-00-00-80-00-00-00-00"},
      {"uint64", [](TBsonWriter& w) { w.WriteValue(std::uint64_t{1}); },
       u"12-76-00-01-00-00-00-00-00-00-00"},
      {"float", [](TBsonWriter& w) { w.WriteValue(0.5f); }, u"01-76-00-00-00-00-00-00-00-E0-3F"},
      {"extended", [](TBsonWriter& w) { w.WriteValue(0.5L); }, u"01-76-00-00-00-00-00-00-00-E0-3F"},
      {"character", [](TBsonWriter& w) { w.WriteValue(u'\u00e9'); },
       u"02-76-00-03-00-00-00-C3-A9-00"},
      {"false", [](TBsonWriter& w) { w.WriteValue(false); }, u"08-76-00-00"},
      {"null", [](TBsonWriter& w) { w.WriteNull(); }, u"0A-76-00"},
      {"undefined", [](TBsonWriter& w) { w.WriteUndefined(); }, u"06-76-00"},
      {"min key", [](TBsonWriter& w) { w.WriteMinKey(); }, u"FF-76-00"},
      {"max key", [](TBsonWriter& w) { w.WriteMaxKey(); }, u"7F-76-00"},
      {"bytes", [&](TBsonWriter& w) { w.WriteValue(data, TJsonBinaryType::MD5); },
       u"05-76-00-02-00-00-00-05-AA-BB"},
      {"old binary repeats the length",
       [&](TBsonWriter& w) { w.WriteValue(data, TJsonBinaryType::BinaryOld); },
       u"05-76-00-06-00-00-00-02-02-00-00-00-AA-BB"},
      {"GUID in network order",
       [](TBsonWriter& w) {
         // The GUID becomes a 16-byte binary with subtype 04. Its fields are written high byte
         // first, so 0x00112233 appears as 00-11-22-33.
         w.WriteValue(
             TGUID{0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}});
       },
       u"05-76-00-10-00-00-00-04-00-11-22-33-44-55-66-77-88-99-AA-BB-CC-DD-EE-FF"},
      {"object id", [&](TBsonWriter& w) { w.WriteValue(oid); },
       u"07-76-00-01-02-03-04-05-06-07-08-09-0A-0B-0C"},
      {"regular expression",
       [](TBsonWriter& w) {
         // The pattern and the options are written as two C strings with no length prefix.
         w.WriteValue(TJsonRegEx{u"a", u"i"});
       },
       u"0B-76-00-61-00-69-00"},
      {"database reference with a database",
       [&](TBsonWriter& w) {
         // Written as a database pointer: the namespace "d.c" as a string (length 4, three
         // characters plus the terminator), then the 12 id bytes.
         w.WriteValue(TJsonDBRef{u"d", u"c", oid});
       },
       u"0C-76-00-04-00-00-00-64-2E-63-00-01-02-03-04-05-06-07-08-09-0A-0B-0C"},
      {"code with an empty scope",
       [](TBsonWriter& w) {
         // The total is 15: 4 for itself, 6 for String("f"), and 5 for the empty scope document.
         w.WriteValue(TJsonCodeWScope{u"f", {}});
       },
       u"0F-76-00-0F-00-00-00-02-00-00-00-66-00-05-00-00-00-00"},
      {"variant array",
       [](TBsonWriter& w) { w.WriteValue(TVariant::FromArray(0, {TVariant::FromInt32(1)})); },
       u"04-76-00-0C-00-00-00-10-30-00-01-00-00-00-00"},
  };
  // Across the rows, unsigned values that fit int32 stay type 0x10 while 0x80000000 and any uint64
  // become 0x12. float and long double become doubles, and a char16_t becomes a UTF-8 string.
  for (const auto& row : rows) EXPECT_EQ(ElementOf(row.write), row.element) << row.what;
}

TEST(BsonWriterTest, LocalDateTimesAreStoredAsTheirInstant) {
  // Kolkata is five and a half hours ahead of UTC, hence the 5.5 / 24 days added below.
  testing::TimeZoneScope zone(testing::kZoneKolkata);
  // 1970-01-02 05:30 in Kolkata is 1970-01-02 00:00 UTC: 86,400,000 ms.
  EXPECT_EQ(ElementOf([](TBsonWriter& w) { w.WriteValue(TDateTime{25'570.0 + 5.5 / 24}); }),
            u"09-76-00-00-5C-26-05-00-00-00-00");
  // A day count this large cannot be converted, and the writer's conversion error is raised
  // instead of a reader or writer error.
  EXPECT_THROW(ElementOf([](TBsonWriter& w) { w.WriteValue(TDateTime{1e300}); }), EConvertError);
}

TEST(BsonWriterTest, LocalTimesTheClocksSkipAreRefused) {
  testing::TimeZoneScope zone(testing::kZoneNewYork);
  // 02:30 on 2023-03-12 does not exist in New York because the clocks jump from 02:00 to 03:00.
  const TDateTime skipped{EncodeDate(2023, 3, 12).Value + 2.5 / 24};
  EXPECT_THROW(ElementOf([&](TBsonWriter& w) { w.WriteValue(skipped); }), ELocalTimeInvalid);
  // 01:30 on 2023-11-05 happens twice; the first (EDT, 05:30 UTC) is taken.
  const TDateTime repeated{EncodeDate(2023, 11, 5).Value + 1.5 / 24};
  EXPECT_EQ(ElementOf([&](TBsonWriter& w) { w.WriteValue(repeated); }),
            u"09-76-00-C0-97-F5-9D-8B-01-00-00");
}

TEST(BsonWriterTest, Errors) {
  const struct {
    const char* message;
    std::function<void(TBsonWriter&)> write;
  } rows[] = {
      {"Cannot write a JSON scalar as a BSON document", [](TBsonWriter& w) { w.WriteValue(1); }},
      {"Cannot write a JSON scalar as a BSON document", [](TBsonWriter& w) { w.WriteNull(); }},
      {"Cannot write JSON comment as BSON", [](TBsonWriter& w) { w.WriteComment(u"c"); }},
      {"Cannot write JSON constructor as BSON",
       [](TBsonWriter& w) { w.WriteStartConstructor(u"F"); }},
      {"Cannot write raw JSON as BSON", [](TBsonWriter& w) { w.WriteRaw(u"1"); }},
      {"Cannot write raw JSON as BSON", [](TBsonWriter& w) { w.WriteRawValue(u"1"); }},
      {"Cannot write an unsigned 64-bit value above the signed range as BSON",
       [](TBsonWriter& w) {
         w.WriteStartArray();
         w.WriteValue(std::numeric_limits<std::uint64_t>::max());
       }},
      {"Cannot write a BSON name or regular expression containing a null character",
       [](TBsonWriter& w) {
         w.WriteStartArray();
         w.WriteValue(TJsonRegEx{std::u16string(u"a\0b", 3), u""});
       }},
      {"Cannot write a BSON name or regular expression containing a null character",
       [](TBsonWriter& w) {
         w.WriteStartObject();
         w.WritePropertyName(std::u16string(u"a\0b", 3));
         w.WriteStartArray();
       }},
      {"Cannot write a code-with-scope value whose scope is no BSON document",
       [](TBsonWriter& w) {
         w.WriteStartArray();
         w.WriteValue(TJsonCodeWScope{u"f", {6, 0, 0, 0, 0}});
       }},
      {"Token Integer in state ObjectStart would result in an invalid JSON object.",
       [](TBsonWriter& w) {
         w.WriteStartObject();
         w.WriteValue(1);
       }},
  };
  for (const auto& row : rows) {
    // Each row gets a fresh writer, so earlier rows cannot leave it in another state.
    TBsonWriter writer;
    // Messages are compared in full, not as prefixes.
    EXPECT_EQ(ErrorOf([&] { row.write(writer); }), row.message);
  }
}

TEST(BsonWriterTest, ContainersAndClosing) {
  TBsonWriter writer;
  writer.WriteStartArray();
  writer.WriteStartObject();
  writer.WritePropertyName(u"k");
  // Closing an object whose member has no value writes null for it.
  writer.WriteEndObject();
  writer.WriteValue(u"s");
  // Only the array is still open.
  EXPECT_EQ(writer.Depth(), 1);
  // Close ends the open array and, with it, the root.
  writer.Close();
  // A root array is stored as a document whose keys are "0" and "1". Its length 0x19 is 25 bytes.
  EXPECT_EQ(Hex(writer.Bytes()),
            u"19-00-00-00-03-30-00-08-00-00-00-0A-6B-00-00-02-31-00-02-00-00-00-73-00-00");
  EXPECT_EQ(TConverters::Bson2Json(writer.Bytes()), u"{\"0\":{\"k\":null},\"1\":\"s\"}");

  // Rewind drops the bytes written so far, so the writer can start a new root.
  writer.Rewind();
  EXPECT_TRUE(writer.Bytes().empty());
  writer.WriteStartObject();
  writer.WriteEndObject();
  // ExtractBytes hands the buffer out and leaves the writer empty.
  EXPECT_EQ(Hex(writer.ExtractBytes()), u"05-00-00-00-00");
  EXPECT_TRUE(writer.Bytes().empty());
}

}  // namespace
}  // namespace quillmere::convert
