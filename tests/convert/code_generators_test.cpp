/*
 * Tests three generators that turn JSON text into source code through TConverters: builder-chain
 * calls, writer calls, and a Korvo string literal. Worked examples and a parameterised table fix
 * the exact text for each input, including empty, truncated and deeply nested input. The other
 * cases check that reader errors pass through, that only the writer form follows the locale's
 * decimal separator, and that TJsonWriterGenerator and TJsonBuilderGenerator handle every overload
 * as expected. Sink forms, which read through a TTextReader and emit to a TTextWriter, must match
 * the string forms exactly.
 */
#include "convert/code_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "convert/converters.h"
#include "convert/json_exceptions.h"
#include "convert/text_io.h"
#include "platform/exception.h"
#include "platform/locale_settings.h"
#include "platform/out_of_memory.h"
#include "platform/utf.h"
#include "support/comma_locale.h"
#include "support/error_text.h"
#include "support/small_stack.h"

namespace quillmere::convert {
namespace {

// Both wrappers fix the variable name so that the expected text can be written out in full.
std::u16string Builder(std::u16string_view json) {
  return TConverters::Json2JsonBuilderCode(json, u"B");
}
std::u16string Writer(std::u16string_view json) {
  return TConverters::Json2JsonWriterCode(json, u"W");
}

using quillmere::testing::ErrorOf;

// ---- Worked examples ----

TEST(CodeGeneratorsTest, WorkedExampleBuilder) {
  // The builder puts the variable name on its own line and each call on a following line, indented
  // two spaces per depth. Member names become the first argument and strings are single-quoted.
  EXPECT_EQ(Builder(u"{\"a\":1,\"b\":[true,null],\"c\":{}}"),
            u"B\n"
            u".BeginObject\n"
            u"  .Add('a', 1)\n"
            u"  .BeginArray('b')\n"
            u"    .Add(True)\n"
            u"    .AddNull\n"
            u"  .EndArray\n"
            u"  .BeginObject('c')\n"
            u"  .EndObject\n"
            u".EndObject");
}

TEST(CodeGeneratorsTest, WorkedExampleWriter) {
  // The writer output starts with a line break and has no indentation. Openings are written
  // StartObject/StartArray but closings WriteEndObject/WriteEndArray.
  EXPECT_EQ(Writer(u"{\"a\":1,\"b\":[true,null],\"c\":{}}"),
            u"\n"
            u"W.StartObject;\n"
            u"W.PropertyName('a');\n"
            u"W.WriteValue(1);\n"
            u"W.PropertyName('b');\n"
            u"W.StartArray;\n"
            u"W.WriteValue(True);\n"
            u"W.Null;\n"
            u"W.WriteEndArray;\n"
            u"W.PropertyName('c');\n"
            u"W.StartObject;\n"
            u"W.WriteEndObject;\n"
            u"W.WriteEndObject;");
}

TEST(CodeGeneratorsTest, WorkedExampleKorvo) {
  // The Korvo form pretty-prints the JSON with a four-space indent, and each line becomes a quoted
  // piece joined by + SLineBreak.
  EXPECT_EQ(TConverters::Json2KorvoCode(u"{\"a\":1}"),
            u"var\n"
            u"  S: string;\n"
            u"begin\n"
            u"  S := ''\n"
            u"  + '{' + SLineBreak\n"
            u"  + '    \"a\": 1' + SLineBreak\n"
            u"  + '}';\n"
            u"end;\n");
}

// ---- Edge cases, one row per input ----

struct GeneratorCase {
  const char16_t* json;
  const char16_t* builder;
  const char16_t* writer;
};

class GeneratorCases : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(GeneratorCases, BuilderAndWriter) {
  const GeneratorCase& row = GetParam();
  // The same input goes to both generators, and the JSON is printed on failure.
  EXPECT_EQ(Builder(row.json), row.builder) << utf::Utf16ToUtf8(row.json);
  EXPECT_EQ(Writer(row.json), row.writer) << utf::Utf16ToUtf8(row.json);
}

// Empty input gives empty text from both generators, not even the variable name. In "[,2]" the
// missing element is read as undefined. 2.50 comes out as 2.5, and 1e20 as 1E20.
INSTANTIATE_TEST_SUITE_P(
    CodeGeneratorsTest, GeneratorCases,
    ::testing::Values(
        // Quotes are copied unchanged; nothing is escaped.
        GeneratorCase{u"{\"a\":\"it's\"}", u"B\n.BeginObject\n  .Add('a', 'it's')\n.EndObject",
                      u"\nW.StartObject;\nW.PropertyName('a');\nW.WriteValue('it's');"
                      u"\nW.WriteEndObject;"},
        GeneratorCase{u"{}", u"B\n.BeginObject\n.EndObject",
                      u"\nW.StartObject;\nW.WriteEndObject;"},
        GeneratorCase{u"[]", u"B\n.BeginArray\n.EndArray", u"\nW.StartArray;\nW.WriteEndArray;"},
        GeneratorCase{u"42", u"B\n.Add(42)", u"\nW.WriteValue(42);"}, GeneratorCase{u"", u"", u""},
        // Array elements are never named; indentation grows by two per level.
        GeneratorCase{u"[1]", u"B\n.BeginArray\n  .Add(1)\n.EndArray",
                      u"\nW.StartArray;\nW.WriteValue(1);\nW.WriteEndArray;"},
        GeneratorCase{
            u"{\"x\":[[\"s\"]]}",
            u"B\n.BeginObject\n  .BeginArray('x')\n    .BeginArray\n      .Add('s')\n"
            u"    .EndArray\n  .EndArray\n.EndObject",
            u"\nW.StartObject;\nW.PropertyName('x');\nW.StartArray;\nW.StartArray;"
            u"\nW.WriteValue('s');\nW.WriteEndArray;\nW.WriteEndArray;\nW.WriteEndObject;"},
        // Named and unnamed words.
        GeneratorCase{u"{\"u\":undefined,\"n\":null,\"f\":false}",
                      u"B\n.BeginObject\n  .AddUndefined('u')\n  .AddNull('n')\n  .Add('f', False)"
                      u"\n.EndObject",
                      u"\nW.StartObject;\nW.PropertyName('u');\nW.Undefined;\nW.PropertyName('n');"
                      u"\nW.Null;\nW.PropertyName('f');\nW.WriteValue(False);\nW.WriteEndObject;"},
        GeneratorCase{u"[,2]", u"B\n.BeginArray\n  .AddUndefined\n  .Add(2)\n.EndArray",
                      u"\nW.StartArray;\nW.Undefined;\nW.WriteValue(2);\nW.WriteEndArray;"},
        // Integer widths and floats: 15 significant digits, NAN / INF / -INF.
        GeneratorCase{u"[9223372036854775807,-5,2.50,1e20,NaN,Infinity,-Infinity]",
                      u"B\n.BeginArray\n  .Add(9223372036854775807)\n  .Add(-5)\n  .Add(2.5)"
                      u"\n  .Add(1E20)\n  .Add(NAN)\n  .Add(INF)\n  .Add(-INF)\n.EndArray",
                      u"\nW.StartArray;\nW.WriteValue(9223372036854775807);\nW.WriteValue(-5);"
                      u"\nW.WriteValue(2.5);\nW.WriteValue(1E20);\nW.WriteValue(NAN);"
                      u"\nW.WriteValue(INF);\nW.WriteValue(-INF);\nW.WriteEndArray;"},
        // Constructors: the writer calls WriteValue with the name; the builder writes only
        // the indentation of the bookkeeping.
        GeneratorCase{u"[new F(1)]", u"B\n.BeginArray\n  \n    .Add(1)\n  \n.EndArray",
                      u"\nW.StartArray;\nW.WriteValue('F');\nW.WriteValue(1);"
                      u"\nW.WriteEndConstructor;\nW.WriteEndArray;"},
        // A comment is bookkeeping only: its line break (writer) or indentation (builder).
        GeneratorCase{u"[1/*c*/]", u"B\n.BeginArray\n  .Add(1)\n  \n.EndArray",
                      u"\nW.StartArray;\nW.WriteValue(1);\n\nW.WriteEndArray;"},
        // Truncated input is not completed.
        GeneratorCase{u"{\"a\":[1", u"B\n.BeginObject\n  .BeginArray('a')\n    .Add(1)",
                      u"\nW.StartObject;\nW.PropertyName('a');\nW.StartArray;\nW.WriteValue(1);"}));

TEST(CodeGeneratorsTest, KorvoOfEmptyInputAndQuotes) {
  // Unlike the other two generators, empty input still produces the whole Korvo block, with a
  // single empty piece.
  EXPECT_EQ(TConverters::Json2KorvoCode(u""),
            u"var\n  S: string;\nbegin\n  S := ''\n  + '';\nend;\n");
  EXPECT_EQ(TConverters::Json2KorvoCode(u"[\"it's\"]"),
            u"var\n  S: string;\nbegin\n  S := ''\n  + '[' + SLineBreak\n"
            u"  + '    \"it's\"' + SLineBreak\n  + ']';\nend;\n");
}

TEST(CodeGeneratorsTest, ReaderErrorsPassThrough) {
  // The reader's message reaches the caller unchanged, with its path, line and position.
  EXPECT_EQ(ErrorOf([] { Builder(u"{\"a\":1]"); }),
            "JsonToken EndArray is not valid for closing JsonType Object. Path 'a', line 1, "
            "position 7");
  EXPECT_EQ(ErrorOf([] { Writer(u"[1 2]"); }).substr(0, 50),
            "After parsing a value an unexpected character was ");
  // Content after the value is refused by the Korvo form too.
  EXPECT_THROW(TConverters::Json2KorvoCode(u"{} x"), EJsonReaderException);
}

// ---- Locale decimal separator ----

TEST(CodeGeneratorsTest, WriterTakesTheLocaleSeparatorBuilderThePoint) {
  EXPECT_EQ(Writer(u"2.5"), u"\nW.WriteValue(2.5);");
  {
    testing::CommaLocale comma;
    // The test is skipped, not failed, when no decimal-comma locale can be set.
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma could be set or built";
    EXPECT_EQ(LocaleDecimalSeparator(), u',');
    // Only the fixed-point value takes the comma, 1E-7 has no separator to replace, and the
    // builder line below keeps the point.
    EXPECT_EQ(Writer(u"[2.5,1e-7]"),
              u"\nW.StartArray;\nW.WriteValue(2,5);\nW.WriteValue(1E-7);\nW.WriteEndArray;");
    EXPECT_EQ(Builder(u"2.5"), u"B\n.Add(2.5)");
  }
  // Once the CommaLocale scope ends, the writer goes back to the point.
  EXPECT_EQ(Writer(u"2.5"), u"\nW.WriteValue(2.5);");
}

// ---- Direct use of the generators ----

TEST(CodeGeneratorsTest, UnsupportedOverloadsRaiseBeforeAnyChange) {
  const TJsonOid oid;
  const std::uint8_t bytes[] = {1};
  const struct {
    const char* message;
    std::function<void(TJsonWriter&)> write;
  } rows[] = {
      {"TBytes overload", [&](TJsonWriter& w) { w.WriteValue(bytes, TJsonBinaryType::Generic); }},
      {"TJsonOid overload", [&](TJsonWriter& w) { w.WriteValue(oid); }},
      {"TJsonRegEx overload",
       [](TJsonWriter& w) {
         w.WriteValue(TJsonRegEx{u"a", u"i"});
       }},
      {"TJsonDBRef overload", [](TJsonWriter& w) { w.WriteValue(TJsonDBRef{}); }},
      {"TJsonCodeWScope overload", [](TJsonWriter& w) { w.WriteValue(TJsonCodeWScope{}); }},
  };
  for (const auto& row : rows) {
    TJsonWriterGenerator writer(u"W");
    TJsonBuilderGenerator builder(u"B");
    // Each overload is tried on both generators, each time right after an array has been opened.
    for (TJsonWriter* generator :
         {static_cast<TJsonWriter*>(&writer), static_cast<TJsonWriter*>(&builder)}) {
      generator->WriteStartArray();
      // The message is the name of the overload. The call runs a second time on the same
      // generator, so the first throw must not have broken it.
      EXPECT_THROW(row.write(*generator), ENotImplemented) << row.message;
      EXPECT_EQ(ErrorOf([&] { row.write(*generator); }), row.message);
      // The state is still ArrayStart, so the refused value was not counted.
      EXPECT_EQ(generator->State(), TJsonWriter::TState::ArrayStart) << row.message;
    }
  }
  TJsonWriterGenerator writer(u"W");
  // Only the writer generator refuses a GUID; the builder ignores it, as the next test shows.
  EXPECT_EQ(ErrorOf([&] { writer.WriteValue(TGUID{}); }), "TGUID overload");
}

TEST(CodeGeneratorsTest, DateTimesAndBuilderGuidsWriteNothing) {
  TJsonBuilderGenerator builder(u"B");
  builder.WriteStartArray();
  builder.WriteValue(TDateTime{1.5});
  builder.WriteValue(TGUID{});
  // Neither value changed the state or the text.
  EXPECT_EQ(builder.State(), TJsonWriter::TState::ArrayStart);
  EXPECT_EQ(builder.ToString(), u"B\n.BeginArray");

  TJsonWriterGenerator writer(u"W");
  writer.WriteStartObject();
  writer.WritePropertyName(u"d");
  writer.WriteValue(TDateTime{1.5});
  EXPECT_EQ(writer.State(), TJsonWriter::TState::Property);
  // The state stays Property, so the next member name is refused (through the token copy
  // this is what `new Date(n)` inside an object leads to).
  EXPECT_THROW(writer.WritePropertyName(u"e"), EJsonWriterException);
  EXPECT_THROW(Writer(u"{\"d\":new Date(0),\"e\":1}"), EJsonWriterException);
}

TEST(CodeGeneratorsTest, OtherOverloadsAndSettings) {
  TJsonBuilderGenerator builder(u"B");
  // With base 1 and step 3, the root lines get 1 indent character and members 1 + 3 = 4, as the
  // expected text shows with '_'.
  builder.SetIndentation(3);
  builder.SetIndentationBase(1);
  builder.SetIndentChar(u'_');
  builder.WriteStartObject();
  builder.WritePropertyName(u"k");
  builder.WriteMinKey();
  builder.WritePropertyName(u"c");
  builder.WriteValue(u'x');
  builder.WritePropertyName(u"u");
  builder.WriteValue(std::uint64_t{18446744073709551615u});
  builder.WritePropertyName(u"f");
  // The float is widened and printed with 15 significant digits, so 0.1f becomes
  // 0.100000001490116.
  builder.WriteValue(0.1f);
  builder.WritePropertyName(u"r");
  // The raw value is not written: only its indentation line appears, as "____".
  builder.WriteRawValue(u"ignored");
  builder.WriteEndObject();
  EXPECT_EQ(builder.ToString(),
            u"B\n_.BeginObject\n____.AddMinKey('k')\n____.Add('c', 'x')"
            u"\n____.Add('u', 18446744073709551615)\n____.Add('f', 0.100000001490116)\n____"
            u"\n_.EndObject");

  TJsonWriterGenerator writer(u"W");
  writer.WriteStartArray();
  writer.WriteValue(std::uint8_t{255});
  writer.WriteMaxKey();
  // MaxKey and raw text produce only the blank line between the two values.
  writer.WriteRaw(u"ignored");
  writer.WriteValue(1.25L);
  // WriteEnd closes whatever container is open, here the array.
  writer.WriteEnd();
  EXPECT_EQ(writer.ToString(),
            u"\nW.StartArray;\nW.WriteValue(255);\n\nW.WriteValue(1.25);\nW.WriteEndArray;");
}

TEST(CodeGeneratorsTest, RewindStartsAgain) {
  TJsonBuilderGenerator builder(u"B");
  builder.WriteStartArray();
  builder.WriteValue(1);
  // Rewind clears the text and depth, and the next write starts again with the variable name.
  builder.Rewind();
  EXPECT_EQ(builder.ToString(), u"");
  EXPECT_EQ(builder.Depth(), 0);
  builder.WriteValue(2);
  EXPECT_EQ(builder.ToString(), u"B\n.Add(2)");
}

// A sink that keeps every piece it is handed.
class TCollectingSink : public TTextWriter {
 public:
  std::u16string Text;
  // Pieces are appended in order, so Text is the concatenation of all of them.
  void Write(std::u16string_view text) override { Text += text; }
};

// Read in chunks and handed to a sink in pieces, each generator gives its string form's
// text or raises its error, also for input that ends inside open containers (no closing
// calls follow) and nesting deeper than one block of the writers' stacks.
TEST(CodeGeneratorsTest, SinkFormsGiveTheStringFormsText) {
  // The inputs are a full document with a constructor and single-quoted strings, truncated input,
  // trailing content, empty input, and 1,201 nested levels.
  const std::u16string inputs[] = {
      u"{\"a\":[1,{\"b\":'x'}],\"c\":null,\"d\":new F(2.5, true)}",
      u"[1, {\"a\": [2",
      u"{} x",
      u"",
      std::u16string(600, u'[') + u"{\"k\":" + std::u16string(600, u'[') +
          std::u16string(600, u']') + u"}" + std::u16string(600, u']'),
  };
  using TStringForm = std::function<std::u16string(std::u16string_view)>;
  using TSinkForm = std::function<void(TTextReader&, std::size_t, TTextWriter&)>;
  const std::pair<TStringForm, TSinkForm> forms[] = {
      {Writer,
       [](TTextReader& source, std::size_t length, TTextWriter& sink) {
         TConverters::Json2JsonWriterCode(source, length, u"W", sink);
       }},
      {Builder,
       [](TTextReader& source, std::size_t length, TTextWriter& sink) {
         TConverters::Json2JsonBuilderCode(source, length, u"B", sink);
       }},
      {[](std::u16string_view json) { return TConverters::Json2KorvoCode(json); },
       [](TTextReader& source, std::size_t length, TTextWriter& sink) {
         TConverters::Json2KorvoCode(source, length, sink);
       }},
  };
  for (const std::u16string& input : inputs) {
    for (const auto& form : forms) {
      const TStringForm& string_form = form.first;
      const TSinkForm& sink_form = form.second;
      std::u16string expected;
      // The string form's result decides what the sink form must do: raise the same message, or
      // produce the same text.
      const std::string expected_error = ErrorOf([&] { expected = string_form(input); });
      TStringReader source(input);
      TCollectingSink sink;
      // The length passed is the whole input, in char16_t units.
      EXPECT_EQ(ErrorOf([&] { sink_form(source, input.size(), sink); }), expected_error);
      if (expected_error == "no error") {
        EXPECT_EQ(sink.Text, expected) << utf::Utf16ToUtf8(input);
      }
    }
  }
}

TEST(CodeGeneratorsTest, DeepNestingDoesNotRecurse) {
  constexpr int kDepth = 100'000;
  const std::u16string json = std::u16string(kDepth, u'[') + std::u16string(kDepth, u']');
  quillmere::testing::RunWithSmallStack([&] {
    const std::u16string code = Writer(json);
    // Each level costs 14 characters for "\nW.StartArray;" plus 17 for "\nW.WriteEndArray;".
    EXPECT_EQ(code.size(), static_cast<std::size_t>(kDepth) * (14 + 17));
    // The builder's indentation grows with the square of the depth: bounded output.
    EXPECT_THROW(Builder(json), EOutOfMemory);
  });
}

}  // namespace
}  // namespace quillmere::convert
