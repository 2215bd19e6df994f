/*
 * Exercises TConverters::JsonReformat, which reads JSON text, including lenient forms such as
 * comments, unquoted names, empty elements and constructors, and writes it back either compact or
 * indented by four spaces per level. Most tests compare whole outputs for chosen inputs. The
 * ExactValues option is checked by reformatting its indented result back to compact and comparing.
 * The streaming UTF-8 path must give the same bytes, or the same error message, as the UTF-16
 * string path. Further cases cover date constructors under fixed time zones, nesting deep enough
 * to need non-recursive code and a bound on output size, and every file of a conformance corpus.
 */
#include "convert/converters.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "convert/json_exceptions.h"
#include "convert/json_text_reader.h"
#include "convert/json_text_writer.h"
#include "convert/text_io.h"
#include "platform/encoding.h"
#include "platform/out_of_memory.h"
#include "platform/utf.h"
#include "support/corpus.h"
#include "support/number_tokens.h"
#include "support/small_stack.h"
#include "support/time_zone_scope.h"

namespace quillmere::convert {
namespace {

// The bool overload takes false for the compact layout and true for the indented one. The tests
// use these two wrappers wherever no other option is needed.
std::u16string Compact(std::u16string_view json) {
  return TConverters::JsonReformat(json, false);
}
std::u16string Indented(std::u16string_view json) {
  return TConverters::JsonReformat(json, true);
}

// The message of the error that compact reformatting raises.
std::string ErrorOf(std::u16string_view json) {
  // Only errors derived from Exception are caught and turned into their message. A successful
  // reformat returns the fixed text "no error", so a test that expects a message fails with a
  // readable difference instead of an uncaught exception.
  try {
    Compact(json);
  } catch (const Exception& e) {
    return e.what();
  }
  return "no error";
}

// Numbers are rewritten as their value: 2.50 loses its trailing zero, 1e3 becomes 1000 and
// hexadecimal 0x1F becomes 31. The escaped tab in the string stays escaped. The indented form puts
// ": " after names and one value per line, and keeps the empty containers as {} and [].
TEST(JsonReformatTest, WorkedExample) {
  const std::u16string input =
      u"{\"name\":\"A\\tB\", \"n\":[1, 2.50, 1e3, 0x1F, true, null], \"o\":{}, \"a\":[]}";
  EXPECT_EQ(Compact(input),
            u"{\"name\":\"A\\tB\",\"n\":[1,2.5,1000,31,true,null],\"o\":{},\"a\":[]}");
  EXPECT_EQ(Indented(input),
            u"{\n"
            u"    \"name\": \"A\\tB\",\n"
            u"    \"n\": [\n"
            u"        1,\n"
            u"        2.5,\n"
            u"        1000,\n"
            u"        31,\n"
            u"        true,\n"
            u"        null\n"
            u"    ],\n"
            u"    \"o\": {},\n"
            u"    \"a\": []\n"
            u"}");
}

// The line comment becomes a block comment that stays after the value it follows and before the
// comma; in the indented form it gets a line of its own. The single-quoted value and the unquoted
// name come out double-quoted. The empty element between two commas becomes undefined, and the
// trailing comma is dropped.
TEST(JsonReformatTest, LenientInputWithComment) {
  const std::u16string input = u"{a:'x', // c\nb:[1,,2,]}";
  EXPECT_EQ(Compact(input), u"{\"a\":\"x\"/* c*/,\"b\":[1,undefined,2]}");
  EXPECT_EQ(Indented(input),
            u"{\n"
            u"    \"a\": \"x\"\n"
            u"    /* c*/,\n"
            u"    \"b\": [\n"
            u"        1,\n"
            u"        undefined,\n"
            u"        2\n"
            u"    ]\n"
            u"}");
}

struct ReformatRow {
  std::u16string input;
  std::u16string compact;
};

class ReformatCompactTest : public ::testing::TestWithParam<ReformatRow> {};

TEST_P(ReformatCompactTest, Reformats) {
  EXPECT_EQ(Compact(GetParam().input), GetParam().compact);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ReformatCompactTest,
    ::testing::Values(
        ReformatRow{u"", u""}, ReformatRow{u" \r\n\t ", u""}, ReformatRow{u"/*x*/", u"/*x*/"},
        ReformatRow{u"1 // end", u"1/* end*/"},
        // A // comment holding "*/" must not end its block comment early (found by fuzzing).
        ReformatRow{u"1 // a */ b */", u"1/* a * / b * /*/"},
        ReformatRow{u"{ // linock */e\n a: 1}", u"{/* linock * /e*/\"a\":1}"},
        ReformatRow{u"  42  ", u"42"}, ReformatRow{u"{\"a\":[1,2", u"{\"a\":[1,2"},
        ReformatRow{u"{\"a\":", u"{\"a\":"},
        // Numbers
        ReformatRow{u"[1.0,2.50,1e3,0.00001,0.0001,1e15,123456789012345678,"
                    u"12345678901234567890,007,-0,0x1F,.5,NaN,Infinity,-Infinity]",
                    u"[1,2.5,1000,1E-5,0.0001,1E15,123456789012345678,1.23456789012346E19,7,0,31,"
                    u"0.5,NaN,Infinity,-Infinity]"},
        ReformatRow{u"[1.5e-7,123456789012345678901,-2147483648,-9223372036854775808]",
                    u"[1.5E-7,1.23456789012346E20,-2147483648,-9223372036854775808]"},
        // Strings
        ReformatRow{u"['x',\"\\/\",\"\\u00e9\",\"a\tb\",\"\\u0001\",\"\\u2028\",\"\u00e9\"]",
                    u"[\"x\",\"/\",\"\u00e9\",\"a\\tb\",\"\\u0001\",\"\\u2028\",\"\u00e9\"]"},
        ReformatRow{u"[\"\\b\\f\\n\\r\\\\\\\"'\x7f\u0085\u2029\\u001f\\ud800\"]",
                    u"[\"\\b\\f\\n\\r\\\\\\\"'\x7f\\u0085\\u2029\\u001F\uFFFD\"]"},
        ReformatRow{u"[1,,2]", u"[1,undefined,2]"}, ReformatRow{u"[1,2,]", u"[1,2]"},
        ReformatRow{u"{\"a\":1,}", u"{\"a\":1}"},
        ReformatRow{u"new Foo(1, 'a', new Bar())", u"new Foo(1,\"a\",new Bar())"},
        ReformatRow{u"{\"x\":[{}, [], {\"y\":null}]}", u"{\"x\":[{},[],{\"y\":null}]}"}));

// ExactValues keeps every value: numbers in the strict JSON grammar are copied as written,
// lenient forms take the usual rule (the output stays JSON), lone surrogate escapes stay.
struct ExactRow {
  std::u16string input;
  std::u16string compact;  // with ExactValues
};

class ReformatExactTest : public ::testing::TestWithParam<ExactRow> {};

// Each row is reformatted three ways. Compact with ExactValues must give the expected text.
// Indented must contain a line break, so the layout really changed. That indented text,
// reformatted compact again, must give the same expected text, which shows that the indented
// writer keeps every value too.
TEST_P(ReformatExactTest, KeepsValuesInBothLayouts) {
  const TConverterOptions exact{TConverterOption::ExactValues};
  const TConverterOptions indented{TConverterOption::Indented, TConverterOption::ExactValues};
  EXPECT_EQ(TConverters::JsonReformat(GetParam().input, exact), GetParam().compact);
  const std::u16string laid_out = TConverters::JsonReformat(GetParam().input, indented);
  EXPECT_NE(laid_out.find(u'\n'), std::u16string::npos);
  EXPECT_EQ(TConverters::JsonReformat(laid_out, exact), GetParam().compact);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReformatExactTest,
    ::testing::Values(
        // Fractions longer than 15 digits, negative zero, exponents as written.
        ExactRow{u"[43.421379000000059, -65.613616999999977, 0.1000000000000000055511]",
                 u"[43.421379000000059,-65.613616999999977,0.1000000000000000055511]"},
        ExactRow{u"[-0, -0.0, 0, 0.0, 1.0, 2.50, 1E+2, 1e-2, 1e3, 0.00001, 1e15]",
                 u"[-0,-0.0,0,0.0,1.0,2.50,1E+2,1e-2,1e3,0.00001,1e15]"},
        // Beyond the double range, above and below.
        ExactRow{u"[1e400, -1e400, 1e-400, 5e-324, 1.7976931348623157e308]",
                 u"[1e400,-1e400,1e-400,5e-324,1.7976931348623157e308]"},
        // Integers of any length.
        ExactRow{u"{\"a\": 123456789012345678901234567890, \"b\": -9223372036854775809}",
                 u"{\"a\":123456789012345678901234567890,\"b\":-9223372036854775809}"},
        // Lenient forms are no JSON: the usual rule.
        ExactRow{u"[0x1F, 007, .5, -.5, NaN, Infinity, -Infinity]",
                 u"[31,7,0.5,-0.5,NaN,Infinity,-Infinity]"},
        ExactRow{u"[0.12345678901234567890, 01.5]", u"[0.12345678901234567890,1.5]"},
        // Strings keep their characters; a lone surrogate is escaped, in names too.
        ExactRow{u"[\"\\ud800\", \"x\\udc00\", \"\\ud83d\\ude00\", \"\\u00e9\"]",
                 u"[\"\\uD800\",\"x\\uDC00\",\"\U0001F600\",\"\u00e9\"]"},
        ExactRow{u"{\"\\udbff\": \"\xD800 raw\"}", u"{\"\\uDBFF\":\"\\uD800 raw\"}"}));

TEST(JsonReformatTest, ExactValuesRefuseLenientNumbersBeyondTheRange) {
  // Not JSON, so not copied; as a double it has no value.
  try {
    // The leading zero makes 01e400 lenient, so it is not copied, and as a double it lies beyond
    // the range. Position 7 is the last digit of the token.
    TConverters::JsonReformat(u"[01e400]", {TConverterOption::ExactValues});
    FAIL() << "no error";
  } catch (const EJsonReaderException& e) {
    EXPECT_STREQ(e.what(),
                 "Input string 01e400 is not a valid number. Path '', line 1, position 7");
  }
  // Without ExactValues the usual rule: numbers rounded, 1e400 refused.
  EXPECT_EQ(Compact(u"[43.421379000000059,-0,1E+2,\"\\ud800\"]"),
            u"[43.4213790000001,0,100,\"\uFFFD\"]");
  // Without ExactValues, 1e400 exceeds the largest double and is refused. In the rows above, the
  // same strict token is copied as written under ExactValues.
  EXPECT_THROW(Compact(u"[1e400]"), EJsonReaderException);
}

// Many numbers, read in chunks from UTF-8 (so that numbers straddle the reader's buffer
// refills) and from one string: every number token comes out as written.
TEST(JsonReformatTest, ExactValuesKeepEveryNumberTokenFromChunks) {
  // A fixed seed keeps the 20000 numbers the same on every run. The five cases give: a fraction
  // with the point after at most the second digit; a negative fraction whose exponent reaches
  // below the smallest double; an integer of up to 34 digits made by writing the digits twice; a
  // power of ten whose exponent reaches past the largest double; and -0 or -0.0. A line break
  // before every seventh element varies the layout.
  std::mt19937_64 random(21);
  std::string json = "[";
  for (int i = 0; i < 20000; ++i) {
    if (i != 0) json += i % 7 == 0 ? ",\n " : ", ";
    std::string digits = std::to_string(random() % 100000000000000000ULL);
    switch (i % 5) {
      case 0:
        json += digits.insert(std::min<std::size_t>(digits.size() - 1, 2), ".");
        break;
      case 1:
        json += "-0." + digits + "e-" + std::to_string(random() % 330);
        break;
      case 2:
        json += digits + digits;  // beyond 64 bits
        break;
      case 3:
        json += "1E+" + std::to_string(random() % 400);
        break;
      default:
        json += i % 2 == 0 ? "-0" : "-0.0";
        break;
    }
  }
  json += "]";
  const std::u16string text = utf::Utf8ToUtf16(json);
  // The expected tokens are taken from the input itself, and the assertion checks that exactly one
  // was found per generated number.
  const auto expected = testing::NumberTokens<char>(json);
  ASSERT_EQ(expected.size(), 20000u);
  for (const bool indented : {false, true}) {
    TConverterOptions options{TConverterOption::ExactValues};
    if (indented) options = {TConverterOption::Indented, TConverterOption::ExactValues};
    std::string chunked;
    TUtf8Reader source(json);
    TUtf8StringWriter sink(chunked);
    // The streaming overload reads the UTF-8 source in chunks and is given the length of the text
    // in UTF-16 units. The sink is finished before its string is compared.
    TConverters::JsonReformat(source, text.size(), options, sink);
    sink.Finish();
    EXPECT_EQ(testing::NumberTokens<char>(chunked), expected) << indented;
    // The same options applied to the whole UTF-16 string, then converted to UTF-8, must match the
    // streamed output exactly, layout included, not only in its numbers.
    const std::u16string whole = TConverters::JsonReformat(text, options);
    EXPECT_EQ(utf::Utf16ToUtf8(whole), chunked) << indented;
  }
}

// A truncated document ends after its last value with no closing lines, and empty containers stay
// on one line. A bare value, and comments around a root value, lose their blanks and get no line
// breaks. Constructor arguments are laid out like array elements.
TEST(JsonReformatTest, IndentedEdgeCases) {
  EXPECT_EQ(Indented(u"{\"a\":[1,2"), u"{\n    \"a\": [\n        1,\n        2");
  EXPECT_EQ(Indented(u"{\"x\":[]}"), u"{\n    \"x\": []\n}");
  EXPECT_EQ(Indented(u"[[],{}]"), u"[\n    [],\n    {}\n]");
  EXPECT_EQ(Indented(u"  42  "), u"42");
  EXPECT_EQ(Indented(u"/*a*/ {} /*b*/"), u"/*a*/{}/*b*/");
  EXPECT_EQ(Indented(u"new Foo(1,[2])"), u"new Foo(\n    1,\n    [\n        2\n    ]\n)");
}

// Reader errors reach the caller unchanged, carrying the path, line and position the reader
// computed.
TEST(JsonReformatTest, ReaderErrorsPassThrough) {
  EXPECT_EQ(ErrorOf(u"{\"a\":1]"),
            "JsonToken EndArray is not valid for closing JsonType Object. Path 'a', line 1, "
            "position 7");
  EXPECT_EQ(ErrorOf(u"'a' 'b'"),
            "Additional text encountered after finished reading JSON content: '. Path '', line "
            "1, position 5");
  EXPECT_EQ(ErrorOf(u"[1 2]"),
            "After parsing a value an unexpected character was encountered: 2. Path '[0]', line "
            "1, position 4");
}

// Date constructors are written as ISO text in the current local zone, with milliseconds and the
// offset, or Z in UTC; -1 gives the last millisecond before the epoch. emplace destroys the
// previous TimeZoneScope before building the next, so each zone replaces the last instead of
// nesting. The New York pair shows that the offset is taken at each instant. The POSIX zone
// "<-03>3" is three hours west, so 86400000 ms reads as 21:00.
TEST(DateConstructorTest, WritesLocalTime) {
  std::optional<testing::TimeZoneScope> zone(std::in_place, testing::kZoneUtc);
  EXPECT_EQ(Compact(u"new Date(0)"), u"\"1970-01-01T00:00:00.000Z\"");
  EXPECT_EQ(Compact(u"{\"d\":new Date(1234567890123)}"), u"{\"d\":\"2009-02-13T23:31:30.123Z\"}");
  EXPECT_EQ(Compact(u"[new Date(-1)]"), u"[\"1969-12-31T23:59:59.999Z\"]");
  zone.emplace(testing::kZoneKolkata);
  EXPECT_EQ(Compact(u"new Date(0)"), u"\"1970-01-01T05:30:00.000+05:30\"");
  zone.emplace(testing::kZoneNewYork);
  EXPECT_EQ(Compact(u"[new Date(1688169600000),new Date(1704067200000)]"),
            u"[\"2023-06-30T20:00:00.000-04:00\",\"2023-12-31T19:00:00.000-05:00\"]");
  zone.emplace("<-03>3");
  EXPECT_EQ(Indented(u"[new Date(86400000)]"), u"[\n    \"1970-01-01T21:00:00.000-03:00\"\n]");
}

// Only one integer argument is accepted. No argument, a string, a second argument, a float such as
// 1e3, or input ending inside the parentheses each raise their own message. The largest 64-bit
// millisecond count is refused by the date encoding.
TEST(DateConstructorTest, MalformedConstructorRaises) {
  const testing::TimeZoneScope zone(testing::kZoneUtc);
  EXPECT_EQ(ErrorOf(u"new Date()"),
            "Unexpected token when reading date constructor. Expected Integer, got EndConstructor");
  EXPECT_EQ(ErrorOf(u"new Date('x')"),
            "Unexpected token when reading date constructor. Expected Integer, got String");
  EXPECT_EQ(ErrorOf(u"new Date(1,2)"),
            "Unexpected token when reading date constructor. Expected EndConstructor, got Integer");
  EXPECT_EQ(ErrorOf(u"new Date(1"), "Unexpected end when reading date constructor");
  EXPECT_EQ(ErrorOf(u"new Date("), "Unexpected end when reading date constructor");
  EXPECT_EQ(ErrorOf(u"new Date(1e3)"),
            "Unexpected token when reading date constructor. Expected Integer, got Float");
  EXPECT_EQ(ErrorOf(u"new Date(9223372036854775807)"), "Invalid argument to date encode");
  // A malformed date constructor raises EJsonWriterException, not the reader's exception type.
  EXPECT_THROW(Compact(u"new Date(1,2)"), EJsonWriterException);
}

// Nothing recurses: a million levels on a 1 MB stack.
TEST(JsonReformatTest, MillionLevelsOnSmallStack) {
  constexpr std::size_t kDepth = 1'000'000;
  const std::u16string input = std::u16string(kDepth, u'[') + std::u16string(kDepth, u']');
  testing::RunWithSmallStack([&] {
    // Nested empty arrays have nothing to reformat, so the compact result equals the input; it is
    // produced without recursion on the small stack.
    EXPECT_EQ(Compact(input), input);
    // Indented with the default four spaces the layout would be quadratic: bounded.
    EXPECT_THROW(Indented(input), EOutOfMemory);
    // The indented layout itself, without indentation characters.
    TJsonStringReader reader(input);
    // With indentation set to zero, the indented layout adds only line breaks. Each array except
    // the innermost gets one after its opener and one before its closer. So [[]] becomes [,
    // newline, [], newline, ], two units more, and in general the output grows by 2*(kDepth-1).
    TJsonStringWriter writer;
    writer.SetFormatting(TJsonFormatting::Indented);
    writer.SetIndentation(0);
    writer.WriteToken(reader);
    EXPECT_EQ(writer.ToString().size(), input.size() + 2 * (kDepth - 1));
  });
}

TEST(JsonReformatTest, DeepIndentedNesting) {
  constexpr std::size_t kDepth = 1000;
  const std::u16string input = std::u16string(kDepth, u'[') + u"1" + std::u16string(kDepth, u']');
  const std::u16string result = Indented(input);
  std::size_t indentation = 0;
  for (std::size_t level = 1; level <= kDepth; ++level) indentation += 2 * 4 * level;
  indentation -= 4 * kDepth;  // the innermost closer sits one level up from the value
  EXPECT_EQ(result.size(), input.size() + 2 * kDepth + indentation);
}

// From UTF-8 bytes read in chunks the result is JsonReformat's, encoded as UTF-8, and an
// error is the same error: every conformance file in both layouts, text with pairs and
// malformed bytes, and nesting deep enough for the bound on the result.
TEST(JsonReformatTest, Utf8FromChunksEqualsTheTextResult) {
  // The string path's result is encoded into a buffer of three bytes per UTF-16 unit, which is
  // enough for any single unit or pair, then cut to the byte count GetBytes returns. An error on
  // either path leaves that output empty. Comparing both outputs and both messages therefore
  // checks that the two paths fail alike.
  const auto check = [](const std::string& bytes, const std::string& name) {
    const std::u16string text = utf::Utf8ToUtf16(bytes);
    for (const bool indented : {false, true}) {
      std::string expected;
      std::string expected_error;
      try {
        const std::u16string result = TConverters::JsonReformat(text, indented);
        expected.resize(3 * result.size());
        expected.resize(
            TEncoding::UTF8()->GetBytes(result, reinterpret_cast<std::uint8_t*>(expected.data())));
      } catch (const Exception& e) {
        expected_error = e.what();
      }
      std::string got;
      std::string got_error;
      try {
        TUtf8Reader source(bytes);
        // The UTF-8 path takes the source plus the text's length in UTF-16 units, and returns the
        // UTF-8 bytes itself.
        got = TConverters::JsonReformatUtf8(source, text.size(), indented);
      } catch (const Exception& e) {
        got_error = e.what();
      }
      EXPECT_EQ(got, expected) << name << (indented ? " indented" : "");
      EXPECT_EQ(got_error, expected_error) << name << (indented ? " indented" : "");
    }
  };
  for (const auto& path : testing::CorpusFiles("conformance/test_parsing")) {
    check(testing::ReadFileBytes(path), path.filename().string());
  }
  // The cases are a four-byte character in a name, a lead byte cut short by a quote, a stray
  // continuation byte and an unpaired surrogate escape. Both paths must decode them the same way.
  check("{\"\xF0\x9F\x98\x80\": [\"\xE6\x97\xA5\xC3\", 'b\x80', \"\\ud83d\"]}", "pairs");
  check("[1, {\"a\": [2", "open containers");
  check(std::string(6000, '[') + std::string(6000, ']'), "deep");
}

// Every conformance file reformats or raises one of the library's errors; whatever
// reformats compact also reformats indented to the same document.
TEST(JsonReformatTest, ConformanceFiles) {
  // Files whose names start with y must be accepted. Any other file may fail, but then the
  // indented layout must fail as well.
  std::size_t accepted = 0;
  for (const auto& path : testing::CorpusFiles("conformance/test_parsing")) {
    const std::u16string text = utf::Utf8ToUtf16(testing::ReadFileBytes(path));
    const std::string name = path.filename().string();
    std::u16string compact;
    try {
      compact = Compact(text);
    } catch (const Exception& e) {
      EXPECT_NE(name[0], 'y') << name << ": " << e.what();
      EXPECT_THROW(Indented(text), Exception) << name;
      continue;
    }
    ++accepted;
    try {
      // Reading the indented output back as compact gives the compact result, and compact output
      // is unchanged by a second compact pass.
      EXPECT_EQ(Compact(Indented(text)), compact) << name;
      EXPECT_EQ(Compact(compact), compact) << name;
    } catch (const EOutOfMemory&) {
      // Deep nesting whose indentation is bounded.
      EXPECT_EQ(name.rfind("n_structure_", 0), 0u) << name;
    }
  }
  // More than 100 accepted files shows that the corpus was found and read; an empty file list
  // would pass every other check.
  EXPECT_GT(accepted, 100u);
}

}  // namespace
}  // namespace quillmere::convert
