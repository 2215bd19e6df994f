// The colours of quillmere-cli's JSON output: the colouriser itself, and when the program
// uses it (--color, NO_COLOR, a terminal).
#include "cli/json_colour.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli_runner.h"

namespace quillmere::testing {
namespace {

using cli::TJsonColouriser;

// The coloured text with each colour sequence as a short tag, for readable expectations.
std::string Tagged(const std::string& coloured) {
  const std::vector<std::pair<std::string_view, std::string_view>> tags{
      {TJsonColouriser::kName, "<N>"},        {TJsonColouriser::kString, "<S>"},
      {TJsonColouriser::kNumber, "<#>"},      {TJsonColouriser::kLiteral, "<L>"},
      {TJsonColouriser::kPunctuation, "<P>"}, {TJsonColouriser::kReset, "</>"}};
  std::string text;
  for (std::size_t i = 0; i < coloured.size();) {
    bool tagged = false;
    for (const auto& [sequence, tag] : tags) {
      if (std::string_view(coloured).substr(i).starts_with(sequence)) {
        text.append(tag);
        i += sequence.size();
        tagged = true;
        break;
      }
    }
    if (!tagged) text.push_back(coloured[i++]);
  }
  return text;
}

std::string ColouredWhole(const std::string& text) {
  TJsonColouriser colouriser;
  std::string out;
  colouriser.Colour(text, out);
  colouriser.Finish(out);
  return out;
}

// Each byte of the text with the colour in effect for it (none for spaces and line
// breaks, which show no colour).
std::vector<std::pair<char, std::string>> ColourOfEachByte(const std::string& coloured) {
  std::vector<std::pair<char, std::string>> bytes;
  std::string colour;
  for (std::size_t i = 0; i < coloured.size();) {
    if (coloured[i] == '\x1b') {
      const std::size_t end = coloured.find('m', i);
      const std::string sequence = coloured.substr(i, end + 1 - i);
      colour = sequence == TJsonColouriser::kReset ? "" : sequence;
      i = end + 1;
    } else {
      const char byte = coloured[i++];
      const bool blank = byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
      bytes.emplace_back(byte, blank ? std::string() : colour);
    }
  }
  return bytes;
}

struct TColourCase {
  const char* Text;
  const char* Tagged;
};

TEST(JsonColouriser, TokensGetTheirColours) {
  const TColourCase cases[] = {
      {R"({"a":1})", "<P>{</><N>\"a\"</><P>:</><#>1</><P>}</>"},
      // Strings in an array, and a value after a name, are no names.
      {R"(["a",{"b":"c"}])", "<P>[</><S>\"a\"</><P>,{</><N>\"b\"</><P>:</><S>\"c\"</><P>}]</>"},
      // The object's next name after a nested array.
      {R"({"a":[1,"x"],"b":-2.5e3})",
       "<P>{</><N>\"a\"</><P>:[</><#>1</><P>,</><S>\"x\"</><P>],</><N>\"b\"</><P>:</>"
       "<#>-2.5e3</><P>}</>"},
      // Escaped quotes and backslashes stay inside the string.
      {R"(["x\"y\\",1])", "<P>[</><S>\"x\\\"y\\\\\"</><P>,</><#>1</><P>]</>"},
      // Literals, and words that only look like them.
      {"[true,false,null,truex,nul,abcdefnull]",
       "<P>[</><L>true</><P>,</><L>false</><P>,</><L>null</><P>,</>truex<P>,</>nul<P>,</>"
       "abcdefnull<P>]</>"},
      // Spaces and line breaks keep the colour in effect.
      {"{\n\t\"a\": true\n}", "<P>{\n\t</><N>\"a\"</><P>: </><L>true\n</><P>}</>"},
      // Text that is no JSON: words stay plain, a string ends at its line, extra closers
      // are ignored.
      {"]} // note \"open\nx", "<P>]} </>// note <S>\"open\n</>x"},
      {"", ""},
  };
  for (const TColourCase& row : cases) {
    const std::string coloured = ColouredWhole(row.Text);
    EXPECT_EQ(Tagged(coloured), row.Tagged) << row.Text;
  }
}

// Output goes to the colouriser a block at a time, and a block may end anywhere: the
// colours do not depend on where.
TEST(JsonColouriser, PiecesColourAsTheWhole) {
  const std::string texts[] = {
      R"({"name":"va\"l\\ue","n":[1,-2.5,true,false,null],"o":{"k":nul}})",
      "{\n\t\"a\": [\n\t\t\"\xc3\xa9\",\n\t\tfalse\n\t]\n}",
  };
  for (const std::string& text : texts) {
    const auto whole = ColourOfEachByte(ColouredWhole(text));
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      TJsonColouriser colouriser;
      std::string out;
      colouriser.Colour(text.substr(0, cut), out);
      // Every piece ends with the colours reset.
      const std::size_t last = out.rfind('\x1b');
      EXPECT_TRUE(last == std::string::npos ||
                  std::string_view(out).substr(last).starts_with(TJsonColouriser::kReset))
          << cut;
      colouriser.Colour(text.substr(cut), out);
      colouriser.Finish(out);
      EXPECT_EQ(ColourOfEachByte(out), whole) << text << " cut at " << cut;
    }
  }
}

const std::string kDocument = R"({"a":[1,"x",true]})";

// What the program does about colour: whether its standard output holds colour sequences.
struct TColourRun {
  const char* Name;
  std::vector<std::string> Args;
  bool Terminal;
  std::vector<std::string> Environment;
  bool Coloured;
};

TEST(CliColour, WhenTheOutputIsColoured) {
  const std::vector<std::string> plain_env{"NO_COLOR", "TERM=xterm"};
  const TColourRun runs[] = {
      {"pipe", {"parse"}, false, plain_env, false},
      {"pipe_always", {"parse", "--color=always"}, false, plain_env, true},
      {"pipe_bare_flag", {"reformat", "--color"}, false, plain_env, true},
      {"terminal", {"parse"}, true, plain_env, true},
      {"terminal_auto", {"minify", "--color=auto"}, true, plain_env, true},
      {"terminal_never", {"parse", "--color=never"}, true, plain_env, false},
      {"terminal_no_color", {"parse"}, true, {"NO_COLOR=1", "TERM=xterm"}, false},
      {"terminal_empty_no_color", {"parse"}, true, {"NO_COLOR=", "TERM=xterm"}, true},
      {"always_beats_no_color", {"format", "--color=always"}, false, {"NO_COLOR=1"}, true},
      {"terminal_dumb", {"parse"}, true, {"NO_COLOR", "TERM=dumb"}, false},
      {"jsonpath_values", {"jsonpath", "--color=always", "-", "$.a"}, false, plain_env, true},
      // Paths as plain text are no JSON; as an array of strings they are.
      {"jsonpath_plain_paths",
       {"jsonpath", "--color=always", "--paths", "--lines", "-", "$.a[*]"},
       false,
       plain_env,
       false},
      {"jsonpath_path_array",
       {"jsonpath", "--color=always", "--paths", "-", "$.a"},
       false,
       plain_env,
       true},
      // A terminal with a command that writes no JSON: never.
      {"terminal_query", {"query", "$.a"}, true, plain_env, false},
  };
  for (const TColourRun& run : runs) {
    const TCliRun result =
        RunCli(run.Args, kDocument, {.Terminal = run.Terminal, .Environment = run.Environment});
    EXPECT_EQ(result.ExitCode, 0) << run.Name << ": " << result.Err;
    EXPECT_EQ(result.Out.find('\x1b') != std::string::npos, run.Coloured)
        << run.Name << ": " << result.Out;
  }
}

// Coloured output is the plain output with colour sequences added, nothing else.
TEST(CliColour, ColoursAddNothingElse) {
  for (const char* command : {"parse", "reformat", "format", "minify", "textformat"}) {
    const std::string plain = RunCli({command}, kDocument).Out;
    std::string coloured = RunCli({command, "--color=always"}, kDocument).Out;
    std::string visible;
    for (const auto& [byte, colour] : ColourOfEachByte(coloured)) visible.push_back(byte);
    EXPECT_EQ(visible, plain) << command;
    EXPECT_TRUE(coloured.ends_with(TJsonColouriser::kReset)) << command;
  }
}

TEST(CliColour, UsageErrors) {
  const TCliRun unknown = RunCli({"parse", "--color=sometimes"}, kDocument);
  EXPECT_EQ(unknown.ExitCode, 2);
  EXPECT_TRUE(unknown.Err.starts_with(
      "quillmere-cli: parse: unknown --color 'sometimes' (auto, always or never)\n"))
      << unknown.Err;
  // Commands whose output is no JSON take no --color.
  for (const char* command : {"tree", "query", "to-bson", "codegen"}) {
    const TCliRun run = RunCli({command, "--color=always"}, kDocument);
    EXPECT_EQ(run.ExitCode, 2) << command;
    EXPECT_NE(run.Err.find("unknown option '--color=always'"), std::string::npos) << run.Err;
  }
}

}  // namespace
}  // namespace quillmere::testing
