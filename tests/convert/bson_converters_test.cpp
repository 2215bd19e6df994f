// The BSON and byte-text functions of TConverters, checked against libbson when it is
// installed: our documents must pass its validation and read back the same, and documents
// it builds must decode to the prescribed text.
#include "convert/converters.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/json_exceptions.h"
#include "convert/json_text_reader.h"
#include "convert/text_io.h"
#include "platform/exception.h"
#include "platform/out_of_memory.h"
#include "platform/utf.h"
#include "support/corpus.h"
#include "support/error_text.h"
#include "support/number_texts.h"
#include "support/number_tokens.h"
#include "support/small_stack.h"
#include "support/time_zone_scope.h"

#if QUILLMERE_HAVE_LIBBSON
#include <bson/bson.h>
#endif

namespace quillmere::convert {
namespace {

using Bytes = std::vector<std::uint8_t>;

using quillmere::testing::ErrorOf;

// ---- Byte text ----

TEST(BytesTextTest, Bytes2String) {
  EXPECT_EQ(TConverters::Bytes2String(Bytes{0x0A, 0xFF}), u"0A-FF");
  EXPECT_EQ(TConverters::Bytes2String(Bytes{0x00}), u"00");
  EXPECT_EQ(TConverters::Bytes2String(Bytes{}), u"");
}

TEST(BytesTextTest, String2Bytes) {
  const struct {
    const char16_t* text;
    Bytes bytes;
  } rows[] = {
      {u"0a-ff", {0x0A, 0xFF}},
      {u"0AFF", {0x0A, 0xFF}},
      {u"0A-FF", {0x0A, 0xFF}},
      {u"", {}},
      {u"-", {}},
      // Half the digit count, rounded to even: 3 digits give 2 bytes, 5 give 2, 7 give 4.
      {u"ABC", {0xAB, 0x00}},
      {u"ABCDE", {0xAB, 0xCD}},
      {u"ABCDEF1", {0xAB, 0xCD, 0xEF, 0x00}},
      {u"A", {}},
      // Reading stops at the first pair that is not two hexadecimal digits.
      {u"0A-xy-FF", {0x0A, 0x00, 0x00}},
      {u"0A-F\u00e9-FF", {0x0A, 0x00, 0x00}},
      {u"A-B-C-D", {0xAB, 0xCD}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(TConverters::String2Bytes(row.text), row.bytes) << utf::Utf16ToUtf8(row.text);
  }
}

// ---- JSON to BSON ----

TEST(Json2BsonTest, DocumentsOfTheExamples) {
  EXPECT_EQ(TConverters::Json2BsonString(u"{\"a\":1}"), u"0C-00-00-00-10-61-00-01-00-00-00-00");
  EXPECT_EQ(TConverters::BsonString2Json(u"0C-00-00-00-10-61-00-01-00-00-00-00"), u"{\"a\":1}");
  // A top-level array is the root document with the keys "0", "1".
  EXPECT_EQ(TConverters::Json2BsonString(u"[1,\"x\"]"),
            u"15-00-00-00-10-30-00-01-00-00-00-02-31-00-02-00-00-00-78-00-00");
  EXPECT_EQ(TConverters::Json2BsonString(u"{\"n\":2147483648}"),
            u"10-00-00-00-12-6E-00-00-00-00-80-00-00-00-00-00");
  EXPECT_EQ(TConverters::Json2BsonString(u"{\"n\":1.0}"),
            u"10-00-00-00-01-6E-00-00-00-00-00-00-00-F0-3F-00");
  // Undefined, empty array elements, null, booleans.
  EXPECT_EQ(TConverters::Json2BsonString(u"{u:[,],z:null,t:true}"),
            u"17-00-00-00-04-75-00-08-00-00-00-06-30-00-00-0A-7A-00-08-74-00-01-00");
  EXPECT_EQ(TConverters::Json2Bson(u""), Bytes{});
  EXPECT_EQ(TConverters::Json2Bson(u"  \n"), Bytes{});
}

TEST(Json2BsonTest, DateConstructorsAreStoredAsTheInstant) {
  // In a zone with daylight saving the instant survives unchanged, also in the hour that
  // the clocks repeat (2023-11-05 01:30 EDT and EST are both local 01:30).
  testing::TimeZoneScope zone(testing::kZoneNewYork);
  for (const std::int64_t ms : {std::int64_t{1699162200000}, std::int64_t{1699165800000},
                                std::int64_t{-62135596800000}, std::int64_t{0}}) {
    const std::u16string json = u"{\"d\":new Date(" + utf::AsciiToUtf16(std::to_string(ms)) + u")}";
    const Bytes bytes = TConverters::Json2Bson(json);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[4], 0x09);
    std::uint64_t stored = 0;
    for (int i = 0; i < 8; ++i) stored |= std::uint64_t{bytes[7 + i]} << (8 * i);
    EXPECT_EQ(static_cast<std::int64_t>(stored), ms);
  }
  EXPECT_EQ(TConverters::Bson2Json(TConverters::Json2Bson(u"[new Date(1700000000123)]")),
            u"{\"0\":\"2023-11-14T17:13:20.123-05:00\"}");
}

TEST(Json2BsonTest, Errors) {
  const struct {
    const char16_t* json;
    const char* message;
  } rows[] = {
      {u"42", "Cannot write a JSON scalar as a BSON document"},
      {u"\"s\"", "Cannot write a JSON scalar as a BSON document"},
      {u"/*c*/", "Cannot write JSON comment as BSON"},
      {u"{\"a\":1/*c*/}", "Cannot write JSON comment as BSON"},
      {u"{\"a\":new F(1)}", "Cannot write JSON constructor as BSON"},
      {u"{\"a\\u0000b\":1}",
       "Cannot write a BSON name or regular expression containing a null character"},
      // Text that stops inside a container would give a document without its length.
      {u"{\"a\":[1,2",
       "Cannot write incomplete JSON as BSON: the text ends inside an open container"},
      {u"{\"a\":", "Cannot write incomplete JSON as BSON: the text ends inside an open container"},
      {u"{\"a\":new Date(x)}",
       "Unexpected character encountered while parsing value: x. Path 'a', "
       "line 1, position 15"},
      {u"{\"a\":new Date(\"x\")}",
       "Unexpected token when reading date constructor. Expected Integer, got String"},
      {u"{\"a\":1]",
       "JsonToken EndArray is not valid for closing JsonType Object. Path 'a', line 1, "
       "position 7"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ErrorOf([&] { TConverters::Json2Bson(row.json); }), row.message)
        << utf::Utf16ToUtf8(row.json);
  }
  EXPECT_THROW(TConverters::Json2Bson(u"{\"a\":1]"), EJsonReaderException);
  EXPECT_THROW(TConverters::Json2Bson(u"[1"), EJsonWriterException);
}

// Text read in chunks gives the bytes, or the error, of the same text in one string.
TEST(Json2BsonTest, TextFromASourceAsFromAString) {
  for (const std::u16string json :
       {u"{\"a\":[1,{\"b\":\"c\"}],\"d\":{}}", u"{\"a\":[1,2", u"[1 2]", u""}) {
    Bytes expected;
    const std::string expected_error = ErrorOf([&] { expected = TConverters::Json2Bson(json); });
    TStringReader source(json);
    Bytes got;
    EXPECT_EQ(ErrorOf([&] { got = TConverters::Json2Bson(source); }), expected_error);
    EXPECT_EQ(got, expected) << utf::Utf16ToUtf8(json);
    // With room made from the text's length (exact, too small, or none at all).
    for (const std::size_t length : {json.size(), std::size_t{1}, std::size_t{0}}) {
      TStringReader sized(json);
      Bytes sized_bytes;
      EXPECT_EQ(ErrorOf([&] { sized_bytes = TConverters::Json2Bson(sized, length); }),
                expected_error);
      EXPECT_EQ(sized_bytes, expected) << utf::Utf16ToUtf8(json) << " " << length;
    }
  }
}

// ---- BSON to JSON ----

TEST(Bson2JsonTest, RoundTripsThroughJson2Bson) {
  const struct {
    const char16_t* json;
    const char16_t* expected;
  } rows[] = {
      {u"{}", u"{}"},
      {u"{\"a\":{},\"b\":[],\"c\":[[1],{\"d\":\"e\"}]}",
       u"{\"a\":{},\"b\":[],\"c\":[[1],{\"d\":\"e\"}]}"},
      {u"{\"n\":[0,-2147483648,2147483647,-9223372036854775808,1.5,1e300,NaN,-Infinity]}",
       u"{\"n\":[0,-2147483648,2147483647,-9223372036854775808,1.5,1E300,NaN,-Infinity]}"},
      {u"{'s':'\u00e9\\u0000\\ud83d\\ude00\\t\"'}", u"{\"s\":\"\u00e9\\u0000\U0001F600\\t\\\"\"}"},
      {u"[true,false,null,undefined]", u"{\"0\":true,\"1\":false,\"2\":null,\"3\":undefined}"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(TConverters::Bson2Json(TConverters::Json2Bson(row.json)), row.expected)
        << utf::Utf16ToUtf8(row.json);
  }
}

// Each double of Json2Bson is the one the C library reads for its text (the nearest, ties
// to even): random texts of 17 digits over the whole range, texts where rounding twice
// goes wrong, and every number of canada.json when the performance corpus is there. With
// ExactValues, Bson2Json writes texts that read back as the same doubles, and numbers
// beyond the range are the infinities they round to.
TEST(Json2BsonTest, DoublesAreTheNearestToTheirText) {
  std::vector<std::string> texts = quillmere::testing::SeventeenDigitTexts(100'000, 21);
  const std::filesystem::path canada = std::filesystem::path(QUILLMERE_PERF_DIR) / "canada.json";
  if (std::filesystem::is_regular_file(canada)) {
    const std::string bytes = quillmere::testing::ReadFileBytes(canada);
    for (std::string& number : quillmere::testing::NumberTokens<char>(bytes)) {
      if (number.find_first_of(".eE") != std::string::npos) texts.push_back(std::move(number));
    }
  }
  std::string json = "[";
  for (const std::string& text : texts) json += text + ",";
  json.back() = ']';
  const Bytes bson =
      TConverters::Json2Bson(utf::Utf8ToUtf16(json), {TConverterOption::ExactValues});
  quillmere::testing::ExpectNearestDoubles(texts, bson.data(), bson.size());
  // Back to JSON and to BSON again: the same doubles.
  const std::u16string back = TConverters::Bson2Json(bson, {TConverterOption::ExactValues});
  EXPECT_TRUE(TConverters::Json2Bson(back) == bson);
  // Strings stay UTF-8: a lone surrogate escape is U+FFFD with the option too.
  EXPECT_TRUE(TConverters::Json2Bson(u"[\"\\ud800\"]", {TConverterOption::ExactValues}) ==
              TConverters::Json2Bson(u"[\"\uFFFD\"]"));
  // Without ExactValues a number beyond the range has no double.
  EXPECT_EQ(ErrorOf([] { TConverters::Json2Bson(u"[1e400]"); }),
            "Input string 1e400 is not a valid number. Path '', line 1, position 6");
}

// "-0" is negative zero, which only a double holds; Bson2Json with ExactValues writes every
// double so that it reads back as a double.
TEST(Json2BsonTest, MinusZeroAndExactDoubleTexts) {
  const Bytes bson = TConverters::Json2Bson(u"[-0, 0, -0.0, 1.0, 0.1, 1e21, 5e-324, -0x0]");
  const auto numbers = quillmere::testing::BsonNumbers(bson.data(), bson.size());
  ASSERT_EQ(numbers.size(), 8u);
  EXPECT_EQ(numbers[0].Type, 0x01);
  EXPECT_TRUE(std::signbit(numbers[0].Double) && numbers[0].Double == 0);
  EXPECT_EQ(numbers[1].Type, 0x10);
  EXPECT_EQ(numbers[7].Type, 0x01);
  EXPECT_EQ(TConverters::Bson2Json(bson, {TConverterOption::ExactValues}),
            u"{\"0\":-0.0,\"1\":0,\"2\":-0.0,\"3\":1.0,\"4\":0.1,\"5\":1e+21,"
            u"\"6\":5e-324,\"7\":-0.0}");
  EXPECT_EQ(TConverters::Bson2Json(bson),
            u"{\"0\":0,\"1\":0,\"2\":0,\"3\":1,\"4\":0.1,\"5\":1E21,"
            u"\"6\":4.94065645841247E-324,\"7\":0}");
}

TEST(Bson2JsonTest, IndentedAndEmpty) {
  const Bytes bytes = TConverters::Json2Bson(u"{\"e\":{}}");
  EXPECT_EQ(TConverters::Bson2Json(bytes, {TConverterOption::Indented}), u"{\n    \"e\": {}\n}");
  EXPECT_EQ(TConverters::Bson2Json(bytes, {TConverterOption::ExtendedMode}), u"{\"e\":{}}");
  EXPECT_EQ(TConverters::Bson2Json(Bytes{}), u"");
  EXPECT_EQ(TConverters::BsonString2Json(u""), u"");
}

// A text form with other characters leaves the rest of the bytes 0, which are then read
// as BSON as they are: here the root document loses its contents.
TEST(Bson2JsonTest, BadTextFormIsReadAsItComes) {
  EXPECT_EQ(TConverters::BsonString2Json(u"0C-00-00-00-10-61-00-zz-00-00-00-00"), u"{\"a\":0}");
  EXPECT_EQ(ErrorOf([] { TConverters::BsonString2Json(u"0C-00-00-00-1x-61-00-01-00-00-00-00"); }),
            "Unexpected end of object byte value. Path '', position 4.");
}

TEST(Bson2JsonTest, DeepNestingDoesNotRecurse) {
  constexpr int kDepth = 100'000;
  const std::u16string json = std::u16string(kDepth, u'[') + std::u16string(kDepth, u']');
  quillmere::testing::RunWithSmallStack([&] {
    const Bytes bytes = TConverters::Json2Bson(json);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(kDepth - 1) * 8 + 5);
    const std::u16string back = TConverters::Bson2Json(bytes);
    const std::u16string expected =
        u"{\"0\":" + std::u16string(kDepth - 1, u'[') + std::u16string(kDepth - 1, u']') + u"}";
    EXPECT_EQ(back, expected);
    // Indentation would grow with the square of the depth: the output is bounded.
    EXPECT_THROW(TConverters::Bson2Json(bytes, {TConverterOption::Indented}), EOutOfMemory);
  });
}

// ---- The peer: libbson ----

#if QUILLMERE_HAVE_LIBBSON

// The events of a JSON text as the BSON of it must hold them: names, the BSON type of each
// value with the value, and the containers. A `new Date(n)` is one date event.
std::vector<std::string> JsonEvents(std::u16string_view json) {
  std::vector<std::string> events;
  TJsonStringReader reader(json);
  while (reader.Read()) {
    switch (reader.TokenType()) {
      case TJsonToken::StartObject:
        events.push_back("{");
        break;
      case TJsonToken::EndObject:
        events.push_back("}");
        break;
      case TJsonToken::StartArray:
        events.push_back("[");
        break;
      case TJsonToken::EndArray:
        events.push_back("]");
        break;
      case TJsonToken::PropertyName:
        events.push_back("key " + utf::Utf16ToUtf8(reader.StringValue()));
        break;
      case TJsonToken::Integer:
        events.push_back((reader.ValueKind() == TJsonValueKind::Int32 ? "int32 " : "int64 ") +
                         std::to_string(reader.IntegerValue()));
        break;
      case TJsonToken::Float:
        events.push_back("double " +
                         std::to_string(std::bit_cast<std::uint64_t>(reader.FloatValue())));
        break;
      case TJsonToken::String:
        events.push_back("utf8 " + utf::Utf16ToUtf8(reader.StringValue()));
        break;
      case TJsonToken::Boolean:
        events.push_back(reader.BooleanValue() ? "bool 1" : "bool 0");
        break;
      case TJsonToken::Null:
        events.push_back("null");
        break;
      case TJsonToken::Undefined:
        events.push_back("undefined");
        break;
      case TJsonToken::StartConstructor:
        reader.Read();
        events.push_back("date " + std::to_string(reader.IntegerValue()));
        reader.Read();
        break;
      default:
        events.push_back("unexpected token");
        break;
    }
  }
  return events;
}

// The same events read by libbson, walking the document with a stack of iterators. Array
// keys must be "0", "1", ...; `root_is_array` reads the root document as an array.
std::vector<std::string> LibbsonEvents(const bson_t& document, bool root_is_array) {
  struct Level {
    bson_iter_t iter;
    bool is_array;
    std::uint32_t index;
  };
  std::vector<std::string> events;
  std::vector<Level> stack(1);
  if (!bson_iter_init(&stack[0].iter, &document)) return {"bad root"};
  stack[0].is_array = root_is_array;
  stack[0].index = 0;
  events.push_back(root_is_array ? "[" : "{");
  while (!stack.empty()) {
    Level& level = stack.back();
    if (!bson_iter_next(&level.iter)) {
      events.push_back(level.is_array ? "]" : "}");
      stack.pop_back();
      continue;
    }
    const std::string key = bson_iter_key(&level.iter);
    if (level.is_array) {
      if (key != std::to_string(level.index++)) events.push_back("bad array key " + key);
    } else {
      events.push_back("key " + key);
    }
    bson_iter_t& it = level.iter;
    switch (bson_iter_type(&it)) {
      case BSON_TYPE_INT32:
        events.push_back("int32 " + std::to_string(bson_iter_int32(&it)));
        break;
      case BSON_TYPE_INT64:
        events.push_back("int64 " + std::to_string(bson_iter_int64(&it)));
        break;
      case BSON_TYPE_DOUBLE:
        events.push_back("double " +
                         std::to_string(std::bit_cast<std::uint64_t>(bson_iter_double(&it))));
        break;
      case BSON_TYPE_UTF8: {
        std::uint32_t length = 0;
        const char* text = bson_iter_utf8(&it, &length);
        events.push_back("utf8 " + std::string(text, length));
        break;
      }
      case BSON_TYPE_BOOL:
        events.push_back(bson_iter_bool(&it) ? "bool 1" : "bool 0");
        break;
      case BSON_TYPE_NULL:
        events.push_back("null");
        break;
      case BSON_TYPE_UNDEFINED:
        events.push_back("undefined");
        break;
      case BSON_TYPE_DATE_TIME:
        events.push_back("date " + std::to_string(bson_iter_date_time(&it)));
        break;
      case BSON_TYPE_DOCUMENT:
      case BSON_TYPE_ARRAY: {
        const bool is_array = bson_iter_type(&it) == BSON_TYPE_ARRAY;
        Level child{};
        if (!bson_iter_recurse(&it, &child.iter)) return {"bad child"};
        child.is_array = is_array;
        events.push_back(is_array ? "[" : "{");
        stack.push_back(child);  // `level` and `it` are not used after this
        break;
      }
      default:
        events.push_back("type " + std::to_string(bson_iter_type(&it)));
        break;
    }
  }
  return events;
}

void ExpectSameEvents(const std::vector<std::string>& expected,
                      const std::vector<std::string>& actual, const std::string& what) {
  const std::size_t n = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (expected[i] != actual[i]) {
      ADD_FAILURE() << what << ": event " << i << " is \"" << actual[i] << "\", expected \""
                    << expected[i] << "\"";
      return;
    }
  }
  EXPECT_EQ(expected.size(), actual.size()) << what;
}

// Json2Bson of `json` passes libbson's validation and libbson reads the same events.
void CheckWithLibbson(std::u16string_view json, const std::string& what) {
  const Bytes bytes = TConverters::Json2Bson(json);
  bson_t document;
  ASSERT_TRUE(bson_init_static(&document, bytes.data(), bytes.size())) << what;
  std::size_t offset = 0;
  EXPECT_TRUE(bson_validate(
      &document,
      static_cast<bson_validate_flags_t>(BSON_VALIDATE_UTF8 | BSON_VALIDATE_UTF8_ALLOW_NULL),
      &offset))
      << what << ": invalid at offset " << offset;
  const std::size_t first = json.find_first_not_of(u" \t\r\n");
  const bool root_is_array = first != std::u16string_view::npos && json[first] == u'[';
  ExpectSameEvents(JsonEvents(json), LibbsonEvents(document, root_is_array), what);
}

// The performance corpus lies outside the repository (QUILLMERE_PERF_DIR); a checkout
// without it skips this check.
TEST(LibbsonPeerTest, CorpusDocumentsValidateAndReadBack) {
  const std::filesystem::path perf = QUILLMERE_PERF_DIR;
  if (!std::filesystem::is_directory(perf)) {
    GTEST_SKIP() << "no performance corpus at " << perf.string() << " (QUILLMERE_PERF_DIR)";
  }
  const auto files = quillmere::testing::FilesIn(perf);
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    CheckWithLibbson(utf::Utf8ToUtf16(quillmere::testing::ReadFileBytes(file)),
                     file.filename().string());
  }
}

TEST(LibbsonPeerTest, OwnCasesValidateAndReadBack) {
  const char16_t* const cases[] = {
      u"{\"a\":1}",
      u"[1,\"x\"]",
      u"{\"n\":2147483648,\"m\":-2147483649,\"k\":2147483647,\"f\":1.0}",
      u"{\"s\":\"\u00e9\\u0000\\ud83d\\ude00\",\"e\":\"\",\"t\":true,\"f\":false,\"z\":null,"
      u"\"u\":undefined,\"big\":-9223372036854775808,\"nan\":NaN,\"inf\":-Infinity,"
      u"\"x\":0x1F,\"arr\":[[],{},[1,,3]],\"d\":new Date(1700000000123)}",
      u"{'unquoted':'x', a:[1,2,], \"a.b\":1, \"$c\":{\"\":2},}",
      u"[[[[[[[[[[{\"deep\":[[[[[[[[[[1]]]]]]]]]]}]]]]]]]]]]",
      u"{\"\u65e5\u672c\":\"\u8a9e\",\"neg0\":-0.0,\"tiny\":5e-324,\"max\":1.7976931348623157e308}",
  };
  for (const char16_t* json : cases) CheckWithLibbson(json, utf::Utf16ToUtf8(json));
}

// Owns a bson_t built with libbson.
struct LibbsonDocument {
  LibbsonDocument() { bson_init(&value); }
  ~LibbsonDocument() { bson_destroy(&value); }
  LibbsonDocument(const LibbsonDocument&) = delete;
  LibbsonDocument& operator=(const LibbsonDocument&) = delete;
  Bytes ToBytes() const {
    const std::uint8_t* data = bson_get_data(&value);
    return Bytes(data, data + value.len);
  }
  bson_t value;
};

void AppendEveryType(bson_t& document) {
  const std::uint8_t data[] = {1, 2, 3};
  bson_oid_t oid;
  bson_oid_init_from_string(&oid, "0123456789abcdef01234567");
  LibbsonDocument scope;
  BSON_APPEND_INT32(&scope.value, "x", 1);

  BSON_APPEND_DOUBLE(&document, "d", 2.5);
  BSON_APPEND_UTF8(&document, "s", "\xC3\xA9\"");
  bson_t child;
  BSON_APPEND_DOCUMENT_BEGIN(&document, "doc", &child);
  BSON_APPEND_INT32(&child, "x", 1);
  bson_t grandchild;
  BSON_APPEND_ARRAY_BEGIN(&child, "in", &grandchild);
  bson_append_array_end(&child, &grandchild);
  bson_append_document_end(&document, &child);
  BSON_APPEND_ARRAY_BEGIN(&document, "arr", &child);
  BSON_APPEND_INT32(&child, "0", 1);
  BSON_APPEND_UTF8(&child, "1", "s");
  bson_append_array_end(&document, &child);
  BSON_APPEND_BINARY(&document, "bin", BSON_SUBTYPE_BINARY, data, 3);
  BSON_APPEND_BINARY(&document, "old", BSON_SUBTYPE_BINARY_DEPRECATED, data, 2);
  BSON_APPEND_BINARY(&document, "none", BSON_SUBTYPE_USER, data, 0);
  BSON_APPEND_UNDEFINED(&document, "u");
  BSON_APPEND_OID(&document, "oid", &oid);
  BSON_APPEND_BOOL(&document, "t", true);
  BSON_APPEND_DATE_TIME(&document, "date", 1700000000123);
  BSON_APPEND_NULL(&document, "n");
  BSON_APPEND_REGEX(&document, "re", "a\\d+/\"", "im");
  BSON_APPEND_DBPOINTER(&document, "ptr", "db.coll", &oid);
  BSON_APPEND_CODE(&document, "code", "x = \"1\"");
  BSON_APPEND_SYMBOL(&document, "sym", "sym");
  BSON_APPEND_CODE_WITH_SCOPE(&document, "cws", "f(\"x\")", &scope.value);
  BSON_APPEND_INT32(&document, "i32", -7);
  BSON_APPEND_TIMESTAMP(&document, "ts", 1, 2);
  BSON_APPEND_INT64(&document, "i64", 5000000000);
  BSON_APPEND_MAXKEY(&document, "max");
  BSON_APPEND_MINKEY(&document, "min");
}

TEST(LibbsonPeerTest, EveryElementTypeDecodesToItsText) {
  LibbsonDocument document;
  AppendEveryType(document.value);
  const Bytes bytes = document.ToBytes();
  const std::u16string head =
      u"{\"d\":2.5,\"s\":\"\u00e9\\\"\",\"doc\":{\"x\":1,\"in\":[]},\"arr\":[1,\"s\"],"
      u"\"bin\":\"AQID\",\"old\":\"AQI=\",\"none\":\"\",\"u\":undefined,"
      u"\"oid\":\"0123456789ABCDEF01234567\",\"t\":true,\"date\":";
  const std::u16string tail =
      u",\"n\":null,\"re\":\"/a\\\\d+/\\\"/im\",\"ptr\":\"db.coll.0123456789ABCDEF01234567\","
      u"\"code\":\"x = \\\"1\\\"\",\"sym\":\"sym\",\"cws\":\"f(\"x\")\",\"i32\":-7,"
      u"\"ts\":4294967298,\"i64\":5000000000,\"max\":MaxKey,\"min\":MinKey}";
  {
    testing::TimeZoneScope zone(testing::kZoneUtc);
    EXPECT_EQ(TConverters::Bson2Json(bytes), head + u"\"2023-11-14T22:13:20.123Z\"" + tail);
  }
  {
    testing::TimeZoneScope zone(testing::kZoneKolkata);
    EXPECT_EQ(TConverters::Bson2Json(bytes), head + u"\"2023-11-15T03:43:20.123+05:30\"" + tail);
  }
}

TEST(LibbsonPeerTest, Decimal128IsRefusedByItsTypeCode) {
  LibbsonDocument document;
  bson_decimal128_t value;
  bson_decimal128_from_string("1.5", &value);
  BSON_APPEND_DECIMAL128(&document.value, "dec", &value);
  EXPECT_EQ(ErrorOf([&] { TConverters::Bson2Json(document.ToBytes()); }),
            "Unsupported BSON element type: 0x13. Path 'dec', position 9.");
}

#else

TEST(LibbsonPeerTest, Skipped) {
  GTEST_SKIP() << "libbson-1.0 was not found when building: install libbson-dev "
                  "(scripts/deps test) to check BSON against it";
}

#endif

}  // namespace
}  // namespace quillmere::convert
