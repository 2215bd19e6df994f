/*
 * Tests the streaming JSON reader for lenient and strict grammar, exact error messages with path,
 * line and position, line counting, behaviour after an error, and Path() after every token. A
 * chunked source places buffer refills at chosen offsets, so a test can show that any chunking
 * gives the same tokens as reading the text whole. EventLog turns a reader's tokens into
 * comparable text lines. Fraction reading is compared bit for bit against std::from_chars, and
 * path tests run through nesting deeper than one block of the reader's stack.
 */
#include "convert/json_text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "convert/json_exceptions.h"
#include "platform/utf.h"

namespace quillmere::convert {
namespace {

using namespace std::string_literals;

// A source that hands out its text in chunks: the first of `first` characters, then of
// `size` characters each, so a test can put a chunk boundary anywhere.
class TChunkedReader : public TTextReader {
 public:
  // The first call may hand out up to `first` characters and every later call up to `size`. Each
  // call is also capped by the request and what is left. Worked: first 3 and size 3 on "abcdefg"
  // give abc, def, g, then 0 at the end.
  TChunkedReader(std::u16string_view text, std::size_t first, std::size_t size)
      : FText(text), FNext(first), FSize(size) {}
  std::size_t Read(char16_t* buffer, std::size_t count) override {
    // Clamping FNext to at least 1 keeps a zero chunk size from returning 0 while text remains,
    // since 0 is the end signal.
    const std::size_t n = std::min({count, FText.size(), std::max<std::size_t>(FNext, 1)});
    std::copy_n(FText.data(), n, buffer);
    FText.remove_prefix(n);
    // After the first call, every chunk uses the regular size.
    FNext = FSize;
    return n;
  }

 private:
  std::u16string_view FText;
  std::size_t FNext;
  std::size_t FSize;
};

std::string Utf8(std::u16string_view text) {
  return utf::Utf16ToUtf8(text);
}

// The reader's tokens as a log: "StartObject", "PropertyName a", "Integer 1 @1", ...
// (integers carry their width, every token its depth), ending in "error: <message>" when
// the reader raises.
std::vector<std::string> EventLog(TJsonReader& reader) {
  // Only EJsonReaderException is logged as the final entry; any other exception leaves this
  // function, so the calling test fails instead of comparing.
  std::vector<std::string> log;
  try {
    while (reader.Read()) {
      std::string event = Utf8(TokenName(reader.TokenType()));
      // ValueKind, not the token type, picks the format, so an Integer token shows whether it was
      // read as 32 or 64 bits.
      switch (reader.ValueKind()) {
        case TJsonValueKind::String:
          event += " " + Utf8(reader.StringValue());
          break;
        case TJsonValueKind::Int32:
          event += " i32:" + std::to_string(reader.IntegerValue());
          break;
        case TJsonValueKind::Int64:
          event += " i64:" + std::to_string(reader.IntegerValue());
          break;
        case TJsonValueKind::Double: {
          char text[40];
          // Seventeen significant digits tell any two doubles apart, so equal lines mean equal
          // values; NaN and infinities print as nan and inf.
          std::snprintf(text, sizeof text, " %.17g", reader.FloatValue());
          event += text;
          break;
        }
        case TJsonValueKind::Boolean:
          event += reader.BooleanValue() ? " true" : " false";
          break;
        default:
          break;
      }
      // The depth after a container's start or end token is that of the enclosing level, and
      // members sit one deeper.
      event += " @" + std::to_string(reader.Depth());
      log.push_back(event);
    }
  } catch (const EJsonReaderException& e) {
    log.push_back(std::string("error: ") + e.what());
  }
  return log;
}

// Reads a whole string in one piece; this log is the reference the chunked tests compare against.
std::vector<std::string> ReadAll(std::u16string_view json) {
  TJsonStringReader reader(json);
  return EventLog(reader);
}

using Log = std::vector<std::string>;

struct TokenRow {
  const char* name;
  std::u16string input;
  Log expected;
};

class ReaderTokensTest : public ::testing::TestWithParam<TokenRow> {};

TEST_P(ReaderTokensTest, DeliversTokens) {
  EXPECT_EQ(ReadAll(GetParam().input), GetParam().expected);
}

// Whitespace includes U+00A0 and NUL; the s suffix keeps the NUL inside the literal. Hexadecimal
// fits 32 bits by wrapping, so 0xFFFFFFFF reads as -1, and 0x100000000 needs 64 bits. 2147483648
// is the first value past Int32, while 9223372036854775808 overflows Int64 and becomes a float.
// 1e-400 underflows to 0. Line comments drop their line end; block comments keep newlines.
// Unpaired surrogates become U+FFFD, and a pair after a lone high surrogate still decodes.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ReaderTokensTest,
    ::testing::Values(
        TokenRow{"Empty", u"", {}}, TokenRow{"Whitespace", u" \t\r\n\u00A0\0 "s, {}},
        TokenRow{"EmptyElements",
                 u"[1,,2]",
                 {"StartArray @0", "Integer i32:1 @1", "Undefined @1", "Integer i32:2 @1",
                  "EndArray @0"}},
        TokenRow{"TrailingComma",
                 u"[1,2,]",
                 {"StartArray @0", "Integer i32:1 @1", "Integer i32:2 @1", "EndArray @0"}},
        TokenRow{"OnlyComma", u"[,]", {"StartArray @0", "Undefined @1", "EndArray @0"}},
        TokenRow{"UnquotedNameSingleQuotes",
                 u"{a:'x'}",
                 {"StartObject @0", "PropertyName a @1", "String x @1", "EndObject @0"}},
        TokenRow{"TrailingCommaInObject",
                 u"{\"a\":1,}",
                 {"StartObject @0", "PropertyName a @1", "Integer i32:1 @1", "EndObject @0"}},
        TokenRow{"Truncated",
                 u"{\"a\":[1,2",
                 {"StartObject @0", "PropertyName a @1", "StartArray @1", "Integer i32:1 @2",
                  "Integer i32:2 @2"}},
        TokenRow{"TruncatedAfterColon", u"{\"a\":", {"StartObject @0", "PropertyName a @1"}},
        TokenRow{"Literals",
                 u"[true,false,null,undefined,NaN,Infinity,-Infinity]",
                 {"StartArray @0", "Boolean true @1", "Boolean false @1", "Null @1", "Undefined @1",
                  "Float nan @1", "Float inf @1", "Float -inf @1", "EndArray @0"}},
        TokenRow{"Numbers",
                 u"[007,-0,0x1F,.5,1e3,2.50,0xFFFFFFFF,-0x10,0x100000000,"
                 u"9223372036854775807,9223372036854775808,-2147483648,2147483648,1e-400]",
                 {"StartArray @0", "Integer i32:7 @1", "Integer i32:0 @1", "Integer i32:31 @1",
                  "Float 0.5 @1", "Float 1000 @1", "Float 2.5 @1", "Integer i32:-1 @1",
                  "Integer i32:-16 @1", "Integer i64:4294967296 @1",
                  "Integer i64:9223372036854775807 @1", "Float 9.2233720368547758e+18 @1",
                  "Integer i32:-2147483648 @1", "Integer i64:2147483648 @1", "Float 0 @1",
                  "EndArray @0"}},
        // Nineteen digits are exact in the fast scan; beyond the 64-bit range they are floats.
        TokenRow{"NineteenDigits",
                 u"[-9223372036854775808,-9223372036854775809,9999999999999999999,"
                 u"0000000000000000012,1000000000000000000]",
                 {"StartArray @0", "Integer i64:-9223372036854775808 @1",
                  "Float -9.2233720368547758e+18 @1", "Float 1e+19 @1", "Integer i32:12 @1",
                  "Integer i64:1000000000000000000 @1", "EndArray @0"}},
        TokenRow{"Comments",
                 u"/*a*/[1/*b\n*/,// c\r\n2]// d",
                 {"Comment a @0", "StartArray @0", "Integer i32:1 @1", "Comment b\n @1",
                  "Comment  c @1", "Integer i32:2 @1", "EndArray @0", "Comment  d @0"}},
        TokenRow{
            "Constructor",
            u"new Foo ( 1, 'a' )",
            {"StartConstructor Foo @0", "Integer i32:1 @1", "String a @1", "EndConstructor @0"}},
        TokenRow{
            "Escapes",
            u"[\"\\\"\\'\\/\\\\\\b\\f\\n\\r\\t\\u00e9\", 'a\"b']",
            {"StartArray @0", "String \"'/\\\b\f\n\r\t\u00e9 @1", "String a\"b @1", "EndArray @0"}},
        TokenRow{"Surrogates",
                 u"[\"\\ud83d\\ude00\", \"\\ude00\", \"\\ud83dx\", \"\\ud83d\\ud83d\\ude00\"]",
                 {"StartArray @0", "String \U0001F600 @1", "String \uFFFD @1", "String \uFFFDx @1",
                  "String \uFFFD\U0001F600 @1", "EndArray @0"}},
        TokenRow{"NestedPathDepths",
                 u"{\"a\":{\"b\":[[]]}}",
                 {"StartObject @0", "PropertyName a @1", "StartObject @1", "PropertyName b @2",
                  "StartArray @2", "StartArray @3", "EndArray @3", "EndArray @2", "EndObject @1",
                  "EndObject @0"}},
        TokenRow{"UnicodeName",
                 u"{\u00e9t\u00e9_$1 : 1}",
                 {"StartObject @0", "PropertyName \u00e9t\u00e9_$1 @1", "Integer i32:1 @1",
                  "EndObject @0"}}),
    [](const ::testing::TestParamInfo<TokenRow>& row) { return row.param.name; });

struct ErrorRow {
  std::u16string input;
  std::string message;
};

class ReaderErrorTest : public ::testing::TestWithParam<ErrorRow> {};

// The guard keeps back() from running on an empty log when the reader produced nothing.
TEST_P(ReaderErrorTest, RaisesWithPathLineAndPosition) {
  const Log log = ReadAll(GetParam().input);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "error: " + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ReaderErrorTest,
    ::testing::Values(
        ErrorRow{u"{\"a\":1]",
                 "JsonToken EndArray is not valid for closing JsonType Object. Path 'a', line 1, "
                 "position 7"},
        ErrorRow{u"[1}",
                 "JsonToken EndObject is not valid for closing JsonType Array. Path "
                 "'[0]', line 1, position 3"},
        ErrorRow{u"]",
                 "JsonToken EndArray is not valid for closing JsonType None. Path '', "
                 "line 1, position 1"},
        ErrorRow{u"{\"a\" 1}",
                 "Invalid character after parsing property name. Expected ':' "
                 "but got: 1. Path 'a', line 1, position 6"},
        ErrorRow{u"[1 2]",
                 "After parsing a value an unexpected character was encountered: 2. "
                 "Path '[0]', line 1, position 4"},
        ErrorRow{u"{} x",
                 "Additional text encountered after finished reading JSON content: x. "
                 "Path '', line 1, position 4"},
        ErrorRow{u"'a' 'b'",
                 "Additional text encountered after finished reading JSON "
                 "content: '. Path '', line 1, position 5"},
        ErrorRow{u"[1.2.3]",
                 "Input string 1.2.3 is not a valid number. Path '', line 1, "
                 "position 6"},
        ErrorRow{u"[0x]", "Input string 0x is not a valid number. Path '', line 1, position 3"},
        // A token quoted in a message is cut after 40 units: a malformed number of ten
        // million digits, a hexadecimal literal too long for 64 bits. Up to 40 units it
        // stands whole.
        ErrorRow{u"[" + std::u16string(10'000'000, u'1') + u".5.5]",
                 "Input string " + std::string(40, '1') +
                     "\u2026 is not a valid number. Path '', line 1, position 10000005"},
        ErrorRow{u"[0x" + std::u16string(100, u'F') + u"]",
                 "Input string 0x" + std::string(38, 'F') +
                     "\u2026 is not a valid number. Path '', line 1, position 103"},
        ErrorRow{u"[1.2." + std::u16string(36, u'3') + u"]",
                 "Input string 1.2." + std::string(36, '3') +
                     " is not a valid number. Path '', line 1, position 41"},
        ErrorRow{u"[1.2." + std::u16string(37, u'3') + u"]",
                 "Input string 1.2." + std::string(36, '3') +
                     "\u2026 is not a valid number. Path '', line 1, position 42"},
        ErrorRow{u"[1e400]",
                 "Input string 1e400 is not a valid number. Path '', line 1, position 6"},
        ErrorRow{u"[12a]",
                 "Input string 12a is not a valid number. Path '', line 1, "
                 "position 4"},
        ErrorRow{u"[1g]",
                 "Unexpected character encountered while parsing number: g. Path '', "
                 "line 1, position 3"},
        ErrorRow{u"{\"a\":\n  [x]}",
                 "Unexpected character encountered while parsing value: x. "
                 "Path 'a', line 2, position 4"},
        ErrorRow{u"\"abc",
                 "Unterminated string. Expected delimiter: \". Path '', line 1, "
                 "position 4"},
        ErrorRow{u"['abc\\",
                 "Unterminated string. Expected delimiter: '. Path '', line 1, "
                 "position 6"},
        ErrorRow{u"\"\\x\"", "Bad JSON escape sequence: x. Path '', line 1, position 3"},
        ErrorRow{u"\"\\u12G4\"",
                 "Bad JSON escape sequence: \\u12G4. Path '', line 1, "
                 "position 7"},
        ErrorRow{u"\"\\u12",
                 "Unexpected end while parsing unicode character. Path '', line 1, "
                 "position 5"},
        ErrorRow{u"n", "Unexpected end. Path '', line 1, position 1"},
        ErrorRow{u"[tru]", "Error parsing boolean value. Path '', line 1, position 5"},
        ErrorRow{u"truex", "Error parsing boolean value. Path '', line 1, position 5"},
        ErrorRow{u"[nul]", "Error parsing null value. Path '', line 1, position 5"},
        ErrorRow{u"[undefinex]", "Error parsing undefined value. Path '', line 1, position 10"},
        ErrorRow{u"[Nan]", "Cannot read NaN value. Path '', line 1, position 4"},
        ErrorRow{u"[Inf]", "Cannot read Infinity value. Path '', line 1, position 5"},
        ErrorRow{u"[-Inf]", "Cannot read -Infinity value. Path '', line 1, position 6"},
        ErrorRow{u"[true)]", "Error parsing boolean value. Path '', line 1, position 6"},
        ErrorRow{u"[nx]",
                 "Unexpected character encountered while parsing value: n. Path '', "
                 "line 1, position 2"},
        ErrorRow{u"nex", "Unexpected content while parsing JSON. Path '', line 1, position 3"},
        ErrorRow{u"new Date",
                 "Unexpected end while parsing constructor. Path '', line 1, "
                 "position 8"},
        ErrorRow{u"new Da-te(",
                 "Unexpected character while parsing constructor: -. Path '', "
                 "line 1, position 7"},
        ErrorRow{u"[/", "Unexpected end while parsing comment. Path '', line 1, position 2"},
        ErrorRow{u"/* x", "Unexpected end while parsing comment. Path '', line 1, position 4"},
        ErrorRow{u"/x", "Error parsing comment. Expected: *, got x. Path '', line 1, position 2"},
        ErrorRow{u"{,}", "Invalid property identifier character: ,. Path '', line 1, position 2"},
        ErrorRow{u"{a-b:1}",
                 "Invalid JavaScript property identifier character: -. Path '', "
                 "line 1, position 3"},
        ErrorRow{u"{abc",
                 "Unexpected end while parsing unquoted property name. Path '', line "
                 "1, position 4"},
        ErrorRow{u"{\"a\":}",
                 "Unexpected character encountered while parsing value: }. Path "
                 "'a', line 1, position 6"},
        ErrorRow{u"{\"a\":,1}",
                 "Unexpected character encountered while parsing value: ,. Path "
                 "'a', line 1, position 6"},
        ErrorRow{u"{\"a\":[{\"b\":[0,1,x",
                 "Unexpected character encountered while parsing "
                 "value: x. Path 'a[0].b[1]', line 1, position 17"},
        ErrorRow{u"[\r\n1,\r2,\n3 x",
                 "After parsing a value an unexpected character was "
                 "encountered: x. Path '[2]', line 4, position 3"}));

TEST(JsonTextReaderTest, LineAndPositionFollowTheText) {
  TJsonStringReader reader(u"[\n  1,\r\n  \"a\nb\"]");
  ASSERT_TRUE(reader.Read());
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.LineNumber(), 2);
  EXPECT_EQ(reader.LinePosition(), 3);
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.StringValue(), u"a\nb");
  EXPECT_EQ(reader.LineNumber(), 4);
  EXPECT_EQ(reader.LinePosition(), 2);
  EXPECT_EQ(reader.QuoteChar(), u'"');
}

// Blank runs of every length - spaces, tabs and line feeds mixed, several line feeds in
// one run, runs across the steps of the blank scanner - keep line and position exact.
TEST(JsonTextReaderTest, LineAndPositionAcrossBlankRuns) {
  // A fixed seed gives the same 2000 runs each time. For each value, the expected line is one plus
  // the line feeds before its end, and the position is the number of units since the last line
  // feed.
  std::mt19937 random(16);
  std::u16string text = u"[";
  std::vector<std::size_t> ends;  // where each value ends
  for (int i = 0; i < 2000; ++i) {
    const int length = static_cast<int>(random() % 40);
    for (int j = 0; j < length; ++j) {
      const unsigned pick = random() % 10;
      text += pick == 0 ? u'\n' : pick == 1 ? u'\t' : u' ';
    }
    text += u'7';
    ends.push_back(text.size());
    text += u',';
  }
  text += u"0]";
  TJsonStringReader reader(text);
  // The first token is the opening bracket; each later Read lands on the next 7.
  ASSERT_TRUE(reader.Read());
  for (const std::size_t end : ends) {
    ASSERT_TRUE(reader.Read());
    const std::u16string_view before(text.data(), end);
    const std::size_t last_break = before.rfind(u'\n');
    const std::size_t line_start = last_break == std::u16string_view::npos ? 0 : last_break + 1;
    const auto breaks = std::count(before.begin(), before.end(), u'\n');
    ASSERT_EQ(reader.LineNumber(), 1 + breaks) << end;
    ASSERT_EQ(reader.LinePosition(), static_cast<std::int64_t>(end - line_start)) << end;
  }
}

// Once a Read has raised, later Reads return false and the token type is None. A reader closed
// before any Read also reports the end at once.
TEST(JsonTextReaderTest, ReadAfterErrorOrCloseReportsEnd) {
  TJsonStringReader reader(u"[x]");
  ASSERT_TRUE(reader.Read());
  EXPECT_THROW(reader.Read(), EJsonReaderException);
  EXPECT_FALSE(reader.Read());
  EXPECT_EQ(reader.TokenType(), TJsonToken::None);

  TJsonStringReader closed(u"[1]");
  closed.Close();
  EXPECT_FALSE(closed.Read());
}

// Every split of each document into two chunks, and chunks of one character, give the
// same tokens and errors as one chunk.
TEST(JsonTextReaderTest, ChunkBoundaryAtEveryPosition) {
  // Half of these documents end in an error, so at every split the error message, including its
  // line and position, must match too.
  const std::u16string documents[] = {
      u"{\"name\":\"A\\tB\", \"n\":[1, 2.50, 1e3, 0x1F, true, null], \"o\":{}, \"a\":[]}",
      u"{a:'x', // c\nb:[1,,2,]}",
      u"\r\n[\"\\ud83d\\ude00\\u00e9\", -Infinity, NaN, undefined, new Date(5)]\r\n/*x\r\ny*/",
      u"{\"k\" : \"long string with\\\"escapes\\\" and more text\"}  ",
      u"[1,2",
      u"{\"a\":1]",
      u"[\"\\u12G4\"]",
      u"[\"abc",
      u"[tru]",
      u"{abc",
      u"[1e400]",
  };
  for (const std::u16string& document : documents) {
    const Log whole = ReadAll(document);
    // Split runs from 1 to size-1, so the first chunk is never empty and the second chunk holds
    // the rest.
    for (std::size_t split = 1; split < document.size(); ++split) {
      TChunkedReader source(document, split, document.size());
      TJsonTextReader reader(source);
      EXPECT_EQ(EventLog(reader), whole) << Utf8(document) << " split at " << split;
    }
    // Chunks of one character put a refill between every pair of units, including inside escapes
    // and surrogate pairs.
    TChunkedReader single(document, 1, 1);
    TJsonTextReader reader(single);
    EXPECT_EQ(EventLog(reader), whole) << Utf8(document) << " in single characters";
  }
}

// Tokens longer than the initial buffer make it grow.
TEST(JsonTextReaderTest, LongTokensGrowTheBuffer) {
  // After a first chunk of 7, chunks of 300 feed tokens of 5000 units, so each token spans many
  // refills. The number is 3000 ones times 10 to the -3000, which is 0.111..., close to 1/9.
  const std::u16string long_text(5000, u'x');
  const std::u16string document = u"[\"" + long_text + u"\", \"" + long_text + u"\\n\", " +
                                  std::u16string(3000, u'1') + u"e-3000, /*" + long_text + u"*/ 1]";
  TChunkedReader source(document, 7, 300);
  TJsonTextReader reader(source);
  ASSERT_TRUE(reader.Read());
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.StringValue(), long_text);
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.StringValue(), long_text + u"\n");
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.TokenType(), TJsonToken::Float);
  EXPECT_DOUBLE_EQ(reader.FloatValue(), 0.1111111111111111);
  ASSERT_TRUE(reader.Read());
  // The comment after the number arrives as its own token, with its text in StringValue.
  EXPECT_EQ(reader.StringValue(), long_text);
}

// Plain fractions are read to the nearest double, the same as std::from_chars gives:
// values next to powers of two, halfway cases, 17 to 20 digits, long fractions, and a
// sweep of generated decimals of up to 19 digits.
TEST(JsonTextReaderTest, FractionsReadAsNearestDouble) {
  // Fixed cases cover values next to powers of two, exact halfway points, 17 to 20 digits, very
  // long fractions, and a point at either end (5. and -.5).
  std::vector<std::string> texts = {
      "0.1",
      "-65.613616999999977",
      "43.420273000000009",
      "9007199254740993.0",
      "9007199254740992.5",
      "1.00000000000000011102230246251565404236316680908203125",
      "1.0000000000000001110223024625156540",
      "0.30000000000000004",
      "2.2250738585072014",
      "0.0000000000000000000001234567890123456789",
      "1844674407370955.1615",
      "4503599627370496.5",
      "4503599627370497.5",
      "0.9999999999999999444888487687421729788184165954589843750",
      "123456789012345678.9",
      "1.7976931348623157",
      "5.",
      "-.5",
  };
  std::uint64_t state = 12345;
  // A 64-bit linear congruential generator with a fixed start; only its upper bits are used, so
  // runs repeat exactly.
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  };
  for (int n = 0; n < 20000; ++n) {
    const std::size_t digits = 15 + next() % 5;
    std::string text;
    for (std::size_t i = 0; i < digits; ++i) text += static_cast<char>('0' + next() % 10);
    // The point goes anywhere from before the first digit to after the last, giving forms like
    // .123 and 123. as well as inner points.
    text.insert(next() % (digits + 1), ".");
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const std::u16string json = u"[" + std::u16string(text.begin(), text.end()) + u"]";
    TJsonStringReader reader(json);
    ASSERT_TRUE(reader.Read());
    ASSERT_TRUE(reader.Read()) << text;
    ASSERT_EQ(reader.TokenType(), TJsonToken::Float) << text;
    const bool negative = text[0] == '-';
    double expected = 0;
    // The sign is removed before std::from_chars and applied to the result afterward.
    std::from_chars(text.data() + (negative ? 1 : 0), text.data() + text.size(), expected);
    if (negative) expected = -expected;
    // Comparing bit patterns rather than values checks the exact nearest double, sign included.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(reader.FloatValue()),
              std::bit_cast<std::uint64_t>(expected))
        << text;
  }
}

TEST(JsonTextReaderTest, PathOfNestedPositions) {
  // A container's start and end tokens carry its own path, a property name extends the path with
  // that name, and constructor arguments are indexed like array elements: b[0] and b[1].
  TJsonStringReader reader(u"{\"a\":[{\"b\":new C(1, [2])}]}");
  std::vector<std::u16string> paths;
  while (reader.Read()) paths.push_back(reader.Path());
  const std::vector<std::u16string> expected = {u"",          u"a",         u"a",
                                                u"a[0]",      u"a[0].b",    u"a[0].b",
                                                u"a[0].b[0]", u"a[0].b[1]", u"a[0].b[1][0]",
                                                u"a[0].b[1]", u"a[0].b",    u"a[0]",
                                                u"a",         u""};
  EXPECT_EQ(paths, expected);
}

// Each char becomes one UTF-16 unit, which matches for the ASCII digits it is used on here.
std::u16string Utf16(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

std::vector<std::u16string> PathLog(TJsonReader& reader) {
  std::vector<std::u16string> paths;
  while (reader.Read()) paths.push_back(reader.Path());
  return paths;
}

// Read in place (names kept as views of the text) and in chunks of three characters
// (names copied), the path after every token is the expected one.
void ExpectPaths(std::u16string_view json, const std::vector<std::u16string>& expected) {
  TJsonStringReader in_place(json);
  EXPECT_EQ(PathLog(in_place), expected) << "in place: " << Utf8(json);
  // Chunks of three units split names across refills, so a name built from pieces must give the
  // same path as a name read in place.
  TChunkedReader source(json, 3, 3);
  TJsonTextReader chunked(source);
  EXPECT_EQ(PathLog(chunked), expected) << "in chunks: " << Utf8(json);
}

struct PathRow {
  const char* name;
  std::u16string input;
  std::vector<std::u16string> expected;
};

class ReaderPathTest : public ::testing::TestWithParam<PathRow> {};

TEST_P(ReaderPathTest, PathAfterEveryToken) {
  ExpectPaths(GetParam().input, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReaderPathTest,
    ::testing::Values(
        PathRow{"SiblingObjects",
                u"{\"a\":{\"b\":1},\"c\":{\"d\":2}}",
                {u"", u"a", u"a", u"a.b", u"a.b", u"a", u"c", u"c", u"c.d", u"c.d", u"c", u""}},
        PathRow{"EveryFormOfName",
                u"[{\"\":[1]},{'k\\u0041':{x:[]}}]",
                {u"", u"[0]", u"[0].", u"[0].", u"[0].[0]", u"[0].", u"[0]", u"[1]", u"[1].kA",
                 u"[1].kA", u"[1].kA.x", u"[1].kA.x", u"[1].kA.x", u"[1].kA", u"[1]", u""}},
        PathRow{
            "NameAfterNestedContainers",
            u"{\"long name\":[{\"x\":{}}],\"y\":0}",
            {u"", u"long name", u"long name", u"long name[0]", u"long name[0].x", u"long name[0].x",
             u"long name[0].x", u"long name[0]", u"long name", u"y", u"y", u""}}),
    [](const ::testing::TestParamInfo<PathRow>& row) { return row.param.name; });

// Nesting deeper than one block of the reader's stack, objects and arrays mixed: every
// object has a member before and after the nested one, every array elements before and
// after it, and the names take every form (quoted, escaped, unquoted, single-quoted).
TEST(JsonTextReaderTest, PathsThroughDeepMixedNesting) {
  // 600 levels go deeper than one block of the reader's stack. For objects, i%3 is 0, and i%4 then
  // cycles 0, 3, 2, 1 over i = 0, 3, 6, 9, so every name form appears.
  constexpr int kDepth = 600;
  std::u16string json;
  std::vector<std::u16string> expected;
  std::u16string path;           // the path of the container being opened
  std::vector<std::size_t> own;  // the length of each open container's own path
  const auto member = [&path](std::u16string_view name) {
    return path.empty() ? std::u16string(name) : path + u"." + std::u16string(name);
  };
  for (int i = 0; i < kDepth; ++i) {
    // This is the start token's path, which equals the property name or index the container was
    // opened under.
    expected.push_back(path);
    own.push_back(path.size());
    const std::u16string digits = Utf16(std::to_string(i));
    if (i % 3 == 0) {
      json += u"{\"s\":0,";
      // The member s gives two tokens, its name and its integer 0, both with the path s.
      expected.insert(expected.end(), 2, member(u"s"));
      const std::u16string forms[] = {u"\"n" + digits + u"\"", u"\"n\\u0041" + digits + u"\"",
                                      u"n" + digits, u"'n" + digits + u"'"};
      json += forms[i % 4] + u":";
      path = member((i % 4 == 1 ? u"nA" : u"n") + digits);
      expected.push_back(path);
    } else {
      json += u"[";
      // An array at level i holds i%4 zeros before the nested container, so the nested one gets
      // index i%4.
      for (int k = 0; k < i % 4; ++k) {
        json += u"0,";
        expected.push_back(path + u"[" + Utf16(std::to_string(k)) + u"]");
      }
      path += u"[" + Utf16(std::to_string(i % 4)) + u"]";
    }
  }
  // The innermost value is true, and its path is the full path built on the way down.
  json += u"true";
  expected.push_back(path);
  for (int i = kDepth - 1; i >= 0; --i) {
    // Cutting the path back to the saved length restores this container's own path before its
    // closing members.
    path.resize(own[static_cast<std::size_t>(i)]);
    if (i % 3 == 0) {
      // An object closes with member t: two tokens, then EndObject with the object's own path.
      json += u",\"t\":1}";
      expected.insert(expected.end(), 2, member(u"t"));
    } else {
      json += u",2]";
      // An array closes with the element 2 at the index after the nested container, then EndArray.
      expected.push_back(path + u"[" + Utf16(std::to_string(i % 4 + 1)) + u"]");
    }
    expected.push_back(path);
  }
  // The whole document is checked both in place and in chunks of three.
  ExpectPaths(json, expected);
}

}  // namespace
}  // namespace quillmere::convert
