#include "format/text_formatter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/out_of_memory.h"
#include "platform/utf.h"
#include "support/corpus.h"
#include "support/initial_text.h"
#include "support/small_stack.h"

namespace quillmere::format {
namespace {

constexpr std::u16string_view kUnit = u"    ";

// The initial text of the viewer's input pane (ASCII: each byte is a unit).
const std::u16string kPaneText(std::begin(testing::kInitialText),
                               std::end(testing::kInitialText) - 1);

struct LayoutRow {
  const char* name;
  std::u16string input;
  std::u16string formatted;
  std::u16string minified;
};

class LayoutTest : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(LayoutTest, FormatAndMinify) {
  const LayoutRow& row = GetParam();
  EXPECT_EQ(FormatJson(kUnit, row.input), row.formatted);
  EXPECT_EQ(MinifyJson(row.input), row.minified);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, LayoutTest,
    ::testing::Values(
        LayoutRow{"InputPane", kPaneText,
                  u"{\n"
                  u"    \"foo\": \"bar\",\n"
                  u"    \"bar\": {\n"
                  u"        \"key\": \"value\"\n"
                  u"    },\n"
                  u"    \"array\": [\n"
                  u"10,\n"
                  u"20,\n"
                  u"        {\n"
                  u"            \"key1\": \"value1\",\n"
                  u"            \"subarray\": [\n"
                  u"100,\n"
                  u"200\n"
                  u"            ],\n"
                  u"            \"key2\": \"value2\"\n"
                  u"        }\n"
                  u"    ]\n"
                  u"}",
                  u"{\"foo\": \"bar\",\"bar\": {\"key\": \"value\"},\"array\": "
                  u"[10,20,{\"key1\": \"value1\",\"subarray\": [100,200],\"key2\": \"value2\"}]}"},
        LayoutRow{"EmptyContainers", u"{\"a\": {}, \"b\": []}",
                  u"{\n    \"a\": {\n\n    },\n    \"b\": [\n\n    ]\n}", u"{\"a\": {},\"b\": []}"},
        LayoutRow{"PrefixBeforeFirstBrace", u"[1, 2, {\"a\": 1}]", u"[1, 2, {\n    \"a\": 1\n}\n]",
                  u"[1, 2, {\"a\": 1}]"},
        LayoutRow{"SpacesBeforeColon", u"x = {\"k\" : 5}", u"x = {\n    \"k\": 5\n}",
                  u"x = {\"k\": 5}"},
        LayoutRow{"StringsKeepSpacesAndEscapedQuotes",
                  u"{\"s\": \"x \\\"y\\\" z\", \"t\": \"a b\"}",
                  u"{\n    \"s\": \"x \\\"y\\\" z\",\n    \"t\": \"a b\"\n}",
                  u"{\"s\": \"x \\\"y\\\" z\",\"t\": \"a b\"}"},
        LayoutRow{"NoBraceLosesOnlyLineFeedsAndTabs", u"[1,\n 2,\ttrue]", u"[1, 2,true]",
                  u"[1, 2,true]"},
        LayoutRow{"Empty", u"", u"", u""},
        LayoutRow{"BraceInsideStringStartsTheScan", u"[\"a{b\", 1]", u"[\"a{\nb    \", 1]",
                  u"[\"a{b\", 1]"},
        LayoutRow{"SurplusCloserHasNoIndentation", u"{\"a\": 1}}", u"{\n    \"a\": 1\n}\n}",
                  u"{\"a\": 1}}"},
        // afterColon is still set from the colon before 1, so the second "{" is not indented.
        LayoutRow{"TwoObjectsWithoutComma", u"{\"a\":1}{\"b\":2}",
                  u"{\n    \"a\": 1\n}{\n    \"b\": 2\n}", u"{\"a\": 1}{\"b\": 2}"},
        LayoutRow{"CarriageReturnsStayInPlace", u"{\"a\": 1,\r\n\"b\": 2}\r\n",
                  u"{\n    \"a\": 1,\n\r    \"b\": 2\n}\r", u"{\"a\": 1,\r\"b\": 2}\r"},
        LayoutRow{"LineFeedsAndTabsInsideStringsAreRemoved", u"{\"a\": \"x\ny\tz\"}",
                  u"{\n    \"a\": \"xyz\"\n}", u"{\"a\": \"xyz\"}"},
        // Spaces after a removed line feed inside a string stay; outside they go.
        LayoutRow{"SpaceRunsInsideAndOutsideStrings", u"{\"a\n        b\":\n        1}",
                  u"{\n    \"a        b\": 1\n}", u"{\"a        b\": 1}"},
        // The character after a backslash is never interpreted; a space there is dropped.
        LayoutRow{"SpaceAfterBackslashDropped", u"{\"a\": \"x\\ y\"}", u"{\n    \"a\": \"x\\y\"\n}",
                  u"{\"a\": \"x\\y\"}"},
        LayoutRow{"EscapeAcrossRemovedLineFeed", u"{\"a\": \"x\\\n\"y\"}",
                  u"{\n    \"a\": \"x\\\"y\"\n}", u"{\"a\": \"x\\\"y\"}"},
        LayoutRow{"BackslashOutsideString", u"{\\ :1}", u"{\n\\: 1\n}", u"{\\: 1}"},
        // Plain values after commas, the last one at the very end of the text.
        LayoutRow{"PlainValuesAfterCommas", u"{\"a\": [1,-2.5e3,true,null],\"b\":7,8",
                  u"{\n    \"a\": [\n1,\n-2.5e3,\ntrue,\nnull\n    ],\n    \"b\": 7,\n8",
                  u"{\"a\": [1,-2.5e3,true,null],\"b\": 7,8"},
        // Empty runs between removed characters before anything is written.
        LayoutRow{"LineFeedAndTabBeforeFirstBrace", u"\n\t{\"a\":1}", u"{\n    \"a\": 1\n}",
                  u"{\"a\": 1}"},
        LayoutRow{"UnterminatedString", u"{\"a: [1, 2", u"{\n    \"a: [1, 2", u"{\"a: [1, 2"},
        LayoutRow{"NonAsciiIsPlain", u"{\"\u00e9\": \u4e2d \U0001F600}",
                  u"{\n    \"\u00e9\": \u4e2d\U0001F600\n}", u"{\"\u00e9\": \u4e2d\U0001F600}"}),
    [](const ::testing::TestParamInfo<LayoutRow>& row) { return row.param.name; });

TEST(RepeatStringTest, RepeatsOrGivesEmpty) {
  EXPECT_EQ(RepeatString(u"ab", 3), u"ababab");
  EXPECT_EQ(RepeatString(u"ab", 1), u"ab");
  EXPECT_EQ(RepeatString(u"ab", 0), u"");
  EXPECT_EQ(RepeatString(u"ab", -5), u"");
  EXPECT_EQ(RepeatString(u"", 7), u"");
}

TEST(TextFormatterTest, IndentUnitIsUsedAsGiven) {
  EXPECT_EQ(FormatJson(u"\t", u"{\"a\":[\"b\"]}"), u"{\n\t\"a\": [\n\t\t\"b\"\n\t]\n}");
  EXPECT_EQ(FormatJson(u"", u"{\"a\":[\"b\"]}"), u"{\n\"a\": [\n\"b\"\n]\n}");
}

// Strings longer than the four-unit search window, with stop characters at every lane.
TEST(TextFormatterTest, LongStringsStopAtEveryLane) {
  for (std::size_t pad = 0; pad < 9; ++pad) {
    const std::u16string filler(pad, u'x');
    const std::u16string input = u"{\"" + filler + u"\\\"" + filler + u"\t" + filler + u"\": 1}";
    const std::u16string name = u"\"" + filler + u"\\\"" + filler + filler + u"\"";
    EXPECT_EQ(MinifyJson(input), u"{" + name + u": 1}") << pad;
    EXPECT_EQ(FormatJson(kUnit, input), u"{\n    " + name + u": 1\n}") << pad;
  }
}

// The layout rules one character at a time, as the header states them: the model that
// the block scans must match.
std::u16string ModelLayout(bool format, std::u16string_view indent, std::u16string_view text) {
  std::u16string out;
  const auto indent_to = [&](std::int64_t depth) {
    for (std::int64_t i = 0; i < depth; ++i) out += indent;
  };
  const std::size_t brace = text.find(u'{');
  bool in_string = false, escape = false, after_colon = false, scanning = false;
  std::int64_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    scanning = scanning || i == brace;
    if (c == u'\n' || c == u'\t') continue;
    if (!scanning || (in_string && !escape && c != u'"' && c != u'\\')) {
      out += c;
    } else if (escape) {
      escape = false;
      if (c != u' ') out += c;
    } else if (c == u' ' && !in_string) {
    } else if (c == u'"') {
      in_string = !in_string;
      if (format && in_string && !after_colon) indent_to(depth);
      after_colon = after_colon && !format;
      out += c;
    } else if (c == u'\\') {
      escape = true;
      out += c;
    } else if (c == u':') {
      out += u": ";
      after_colon = format;
    } else if (format && (c == u'{' || c == u'[')) {
      if (!after_colon) indent_to(depth);
      (out += c) += u'\n';
      ++depth;
      after_colon = false;
    } else if (format && (c == u'}' || c == u']')) {
      out += u'\n';
      indent_to(--depth);
      out += c;
    } else if (format && c == u',') {
      out += u",\n";
      after_colon = false;
    } else {
      out += c;
    }
  }
  return out;
}

// Runs copied in blocks of eight units: every character that ends a run, inside and
// outside strings, at every position of the first three blocks of a run, and runs that
// end with the text.
TEST(TextFormatterTest, StopCharactersAtEveryBlockPosition) {
  const std::u16string_view stops = u"\n\t \":\\{[}],\r/x\u00e9\u2028";
  for (const char16_t stop : stops) {
    for (std::size_t before = 0; before < 20; ++before) {
      const std::u16string run_before(before, u'7');
      const std::u16string run_after(19 - before, u'a');
      const std::u16string middle = run_before + stop + run_after;
      for (const std::u16string& input :
           {u"{\"k\": [" + middle + u", 1]}", u"{\"" + middle + u"\": \"" + middle + u"\"}",
            u"{" + middle, u"{\"" + middle}) {
        EXPECT_EQ(FormatJson(kUnit, input), ModelLayout(true, kUnit, input))
            << static_cast<int>(stop) << " at " << before;
        EXPECT_EQ(MinifyJson(input), ModelLayout(false, {}, input))
            << static_cast<int>(stop) << " at " << before;
      }
    }
  }
}

// The formatter keeps no stack: a million levels run on a 1 MB stack. The indentation
// of such a document would be quadratic, so the unit is empty here.
TEST(TextFormatterTest, MillionLevelsOnSmallStack) {
  constexpr std::size_t kDepth = 1'000'000;
  const std::u16string input =
      u"{\"a\":" + std::u16string(kDepth, u'[') + std::u16string(kDepth, u']') + u"}";
  testing::RunWithSmallStack([&] {
    EXPECT_EQ(MinifyJson(input).size(), input.size() + 1);
    // A line feed after "{" and every "[", before every "]" and "}".
    EXPECT_EQ(FormatJson(u"", input).size(), input.size() + 1 + 2 * kDepth + 2);
  });
}

TEST(TextFormatterTest, IndentationGrowsWithDepth) {
  constexpr std::size_t kDepth = 2000;
  const std::u16string input =
      u"{\"a\":" + std::u16string(kDepth, u'[') + std::u16string(kDepth, u']') + u"}";
  // The member is indented by one unit; the first "[" follows the colon, bracket n >= 2
  // sees depth n; the closers are indented by kDepth, kDepth - 1, ..., 1 units.
  std::size_t units = 1;
  for (std::size_t n = 2; n <= kDepth; ++n) units += n;
  for (std::size_t n = 1; n <= kDepth; ++n) units += n;
  EXPECT_EQ(FormatJson(kUnit, input).size(),
            input.size() + 1 + 2 * kDepth + 2 + kUnit.size() * units);
}

// Deep nesting makes the indentation quadratic; past the output limit the formatter raises
// instead of exhausting memory.
TEST(TextFormatterTest, HugeIndentationRaisesOutOfMemory) {
  const std::u16string input = u"{\"a\":" + std::u16string(20'000, u'[');
  EXPECT_THROW(FormatJson(kUnit, input), EOutOfMemory);
  EXPECT_EQ(MinifyJson(input).size(), input.size() + 1);
  EXPECT_EQ(FormatJson(u"", input).size(), input.size() + 1 + 1 + 20'000);
}

TEST(TextFormatterTest, ConformanceFilesLayOutWithoutFault) {
  std::size_t files = 0;
  for (const auto& path : testing::CorpusFiles("conformance/test_parsing")) {
    const std::u16string text = utf::Utf8ToUtf16(testing::ReadFileBytes(path));
    const std::u16string minified = MinifyJson(text);
    std::u16string formatted;
    try {
      formatted = FormatJson(kUnit, text);
    } catch (const EOutOfMemory&) {
      // Only the file with 50,000 nested objects, whose layout would need 40 GB.
      EXPECT_EQ(path.filename(), "n_structure_open_array_object.json");
      continue;
    }
    // Minifying never lengthens text except by the space after each colon.
    EXPECT_LE(minified.size(),
              text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), u':')))
        << path;
    EXPECT_FALSE(formatted.size() < minified.size()) << path;
    ++files;
  }
  EXPECT_GT(files, 300u);
}

}  // namespace
}  // namespace quillmere::format
