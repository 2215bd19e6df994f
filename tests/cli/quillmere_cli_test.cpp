// quillmere-cli end to end: the built program run on small inputs, its standard output,
// standard error and exit status compared whole.
#include "cli_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <algorithm>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/initial_text.h"

namespace quillmere::testing {
namespace {

const std::string kData = QUILLMERE_TEST_DATA_DIR;

// The input pane's text when the viewer starts (no final line feed; the ninth line ends
// in nine spaces).
const std::string kInitialText = ReadAllBytes(kData + "/initial.json");

// How a row's expected standard error is compared.
enum class TErrCheck { Exact, Prefix };

struct TCliCase {
  const char* Name;
  std::vector<std::string> Args;  // "@/" at the start stands for the test data folder
  std::string Stdin;
  std::string Out;
  std::string Err;
  int Exit;
  TErrCheck ErrCheck = TErrCheck::Exact;
};

void PrintTo(const TCliCase& row, std::ostream* os) {
  *os << row.Name;
}

std::vector<std::string> Expand(std::vector<std::string> args) {
  for (std::string& a : args) {
    if (a.starts_with("@/")) a = kData + a.substr(1);
  }
  return args;
}

const std::string kUsagePrefix = "\n\nUsage: quillmere-cli ";

std::string RowName(const ::testing::TestParamInfo<TCliCase>& row) {
  return row.param.Name;
}

class CliCase : public ::testing::TestWithParam<TCliCase> {};

TEST_P(CliCase, OutputErrorAndStatus) {
  const TCliCase& row = GetParam();
  const TCliRun run = RunCli(Expand(row.Args), row.Stdin);
  EXPECT_EQ(run.Signal, 0);
  EXPECT_EQ(run.ExitCode, row.Exit);
  EXPECT_EQ(run.Out, row.Out);
  if (row.ErrCheck == TErrCheck::Exact) {
    EXPECT_EQ(run.Err, row.Err);
  } else {
    EXPECT_TRUE(run.Err.starts_with(row.Err)) << run.Err;
  }
}

// ---- The viewer: the tree, the path box, Format and Minify ----

const std::string kWrapped = "[1, {\"a\": null}, [2]]";

// The document model's indented text of the initial text (TAB per level, LF after every
// line).
const std::string kInitialModelText =
    "{\n\t\"foo\": \"bar\",\n\t\"bar\": {\n\t\t\"key\": \"value\"\n\t},\n"
    "\t\"array\": [\n\t\t10,\n\t\t20,\n\t\t{\n\t\t\t\"key1\": \"value1\",\n"
    "\t\t\t\"subarray\": [\n\t\t\t\t100,\n\t\t\t\t200\n\t\t\t],\n"
    "\t\t\t\"key2\": \"value2\"\n\t\t}\n\t]\n}\n";

INSTANTIATE_TEST_SUITE_P(
    Viewer, CliCase,
    ::testing::Values(
        TCliCase{"tree_of_initial_text", {"tree", "@/initial.json"}, "", kInitialTree, "", 0},
        TCliCase{"tree_of_top_level_array",
                 {"tree"},
                 kWrapped,
                 "$\t$\n  Array[0]\t$[0]\n  Array[1] : {}\t$[1]\n    a\t$[1].a\n"
                 "  Array[2] : []\t$[2]\n    Array[0]\t$[2][0]\n",
                 "",
                 0},
        TCliCase{"tree_of_blank_text_is_the_root_alone", {"tree", "-"}, " \n\t", "$\t$\n", "", 0},
        // The document is read from the bytes as parse reads it: a mark of UTF-16 decides.
        TCliCase{"tree_of_utf16le_with_mark",
                 {"tree", "@/utf16le_bom.json"},
                 "",
                 "$\t$\n  name\t$.name\n  list : []\t$.list\n    Array[0]\t$.list[0]\n"
                 "    Array[1]\t$.list[1]\n",
                 "",
                 0},
        TCliCase{"tree_of_malformed_text",
                 {"tree"},
                 "{",
                 "",
                 "Unexpected end of file where \"}\" was expected (1, 2)\n",
                 1},
        // Names hold any character: the controls (C0, DEL, C1) and the backslash are
        // escaped, so a name can neither forge a line or a column nor drive the terminal,
        // and a name holding backslash-t stays apart from one holding a TAB.
        TCliCase{"tree_escapes_controls_in_names",
                 {"tree"},
                 R"({"a\tb\nc": 1, "\u001b]0;x\u0007": {"\u007f\u0085\u0000": [2]}, )"
                 R"("a\\tb": 3, "\r\b\f\u001f": 4, "\u00e9\u00a0": 5})",
                 // Such names are quoted steps of the path, written with JSON escapes,
                 // whose backslashes the line's escaping doubles.
                 "$\t$\n"
                 "  a\\tb\\nc\t"
                 R"($["a\\tb\\nc"])"
                 "\n"
                 "  \\u001b]0;x\\u0007 : {}\t"
                 R"($["\\u001b]0;x\\u0007"])"
                 "\n"
                 "    \\u007f\\u0085\\u0000 : []\t"
                 R"($["\\u001b]0;x\\u0007"]["\\u007f\\u0085\\u0000"])"
                 "\n"
                 "      Array[0]\t"
                 R"($["\\u001b]0;x\\u0007"]["\\u007f\\u0085\\u0000"][0])"
                 "\n"
                 "  a\\\\tb\t"
                 R"($["a\\\\tb"])"
                 "\n"
                 "  \\r\\b\\f\\u001f\t"
                 R"($["\\r\\b\\f\\u001f"])"
                 "\n"
                 // U+00E9 and U+00A0, just past the C1 controls, stand as they are.
                 "  \xC3\xA9\xC2\xA0\t$[\"\xC3\xA9\xC2\xA0\"]\n",
                 "",
                 0},
        // Raw in the text: an ESC starting a colour sequence, a C1 CSI (UTF-8 C2 9B), a TAB.
        TCliCase{"tree_escapes_raw_controls_in_names",
                 {"tree"},
                 "[{\"\x1B[31m\xC2\x9B\tx\": null}]",
                 "$\t$\n  Array[0] : {}\t$[0]\n"
                 "    \\u001b[31m\\u009b\\tx\t"
                 R"($[0]["\\u001b[31m\\u009b\\tx"])"
                 "\n",
                 "",
                 0},
        TCliCase{"query_scalar", {"query", "@/initial.json", "$.foo"}, "", "bar", "", 0},
        TCliCase{"query_object",
                 {"query", "@/initial.json", "$.bar"},
                 "",
                 "{\n\t\"key\": \"value\"\n}\n",
                 "",
                 0},
        TCliCase{"query_array",
                 {"query", "@/initial.json", "$.array[2].subarray"},
                 "",
                 "[\n\t100,\n\t200\n]\n",
                 "",
                 0},
        TCliCase{"query_element", {"query", "@/initial.json", "$.array[1]"}, "", "20", "", 0},
        TCliCase{"query_utf16le_with_mark",
                 {"query", "@/utf16le_bom.json", "$.list[1]"},
                 "",
                 "\xE2\x82\xAC",
                 "",
                 0},
        TCliCase{"query_trims_the_typed_path",
                 {"query", "@/initial.json", " \t$.array[2].key2  "},
                 "",
                 "value2",
                 "",
                 0},
        TCliCase{"query_index_past_the_end",
                 {"query", "@/initial.json", "$.array[9]"},
                 "",
                 "",
                 "JSON path index out of bounds (3) \"array[9]\"\n",
                 1},
        TCliCase{"query_missing_member_is_empty",
                 {"query", "@/initial.json", "$.nosuch"},
                 "",
                 "",
                 "",
                 0},
        TCliCase{
            "query_dollar_alone_names_a_member", {"query", "@/initial.json", "$"}, "", "", "", 0},
        TCliCase{"query_whole_document",
                 {"query", "@/initial.json", "$."},
                 "",
                 kInitialModelText,
                 "",
                 0},
        TCliCase{"query_path_from_standard_input", {"query", "$[1].a"}, kWrapped, "null", "", 0},
        // The tree's path of a name with a dot, typed back: that member, not "b" of "a".
        TCliCase{"query_quoted_step",
                 {"query", R"($["a.b"])"},
                 R"({"a": {"b": 1}, "a.b": 2})",
                 "2",
                 "",
                 0},
        TCliCase{"tree_quotes_a_name_with_a_dot",
                 {"tree"},
                 R"({"a": {"b": 1}, "a.b": 2})",
                 "$\t$\n  a : {}\t$.a\n    b\t$.a.b\n  a.b\t"
                 R"($["a.b"])"
                 "\n",
                 "",
                 0},
        TCliCase{"query_wrapped_array_whole",
                 {"query", "-", "$"},
                 kWrapped,
                 "[\n\t1,\n\t{\n\t\t\"a\": null\n\t},\n\t[\n\t\t2\n\t]\n]\n",
                 "",
                 0},
        TCliCase{"query_without_document_root_is_null", {"query", "$."}, "", "null", "", 0},
        TCliCase{"query_without_document_name_is_empty", {"query", "foo"}, "  ", "", "", 0},
        TCliCase{"query_without_document_longer_path",
                 {"query", "foo.bar"},
                 "",
                 "",
                 "JSON path contains null value (\"\")\n",
                 1},
        TCliCase{"query_without_document_invalid_path",
                 {"query", ".foo"},
                 "",
                 "",
                 "Invalid JSON path \".\"\n",
                 1},
        TCliCase{"query_of_malformed_text",
                 {"query", "$."},
                 "[1,",
                 "",
                 "Unexpected end of file where \"]\" was expected (1, 4)\n",
                 1},
        TCliCase{"format_accepted_text", {"format", "@/initial.json"}, "", kInitialIndented, "", 0},
        TCliCase{"minify_accepted_text", {"minify", "@/initial.json"}, "", kInitialCompact, "", 0},
        // Values are kept: numbers in the JSON grammar as written, lone surrogates escaped;
        // reformat keeps the converter's rule.
        TCliCase{"format_keeps_numbers",
                 {"format"},
                 "[43.421379000000059, -0, 1e400]",
                 "[\n    43.421379000000059,\n    -0,\n    1e400\n]",
                 "",
                 0},
        TCliCase{"minify_keeps_numbers",
                 {"minify"},
                 "[ 1E+2, 123456789012345678901234567890, \"\\ud800\", 0x1F ]",
                 "[1E+2,123456789012345678901234567890,\"\\uD800\",31]",
                 "",
                 0},
        TCliCase{"reformat_rounds_numbers",
                 {"reformat"},
                 "[43.421379000000059, -0, 1E+2]",
                 "[43.4213790000001,0,100]",
                 "",
                 0},
        // Rejected by the converter and holding no "{": line feeds and tabs go, nothing else.
        TCliCase{"format_falls_back", {"format"}, "[1 2]\n\t", "[1 2]", "", 0},
        TCliCase{"minify_falls_back", {"minify"}, "[1 2]\n\t", "[1 2]", "", 0},
        // Both ways exceed their output bound; the viewer keeps its pane's text, the
        // command line reports the failure instead of passing the input off as formatted.
        TCliCase{"format_fails_when_both_ways_fail",
                 {"format"},
                 std::string(30000, '{'),
                 "",
                 "Out of memory\n",
                 1}),
    RowName);

// ---- The libraries: document model, text formatter, converters ----

const std::string kReformatInput =
    R"({"name":"A\tB", "n":[1, 2.50, 1e3, 0x1F, true, null], "o":{}, "a":[]})";

INSTANTIATE_TEST_SUITE_P(
    Libraries, CliCase,
    ::testing::Values(
        TCliCase{"parse_indented", {"parse", "@/initial.json"}, "", kInitialModelText, "", 0},
        TCliCase{
            "parse_compact", {"parse", "--compact", "@/initial.json"}, "", kInitialCompact, "", 0},
        // The byte-order mark chooses the encoding.
        TCliCase{"parse_utf8_with_mark",
                 {"parse", "--compact", "@/utf8_bom.json"},
                 "",
                 "{\"name\":\"Zo\xC3\xAB\",\"list\":[1,\"\xE2\x82\xAC\"]}",
                 "",
                 0},
        TCliCase{"parse_utf16le_with_mark",
                 {"parse", "--compact", "@/utf16le_bom.json"},
                 "",
                 "{\"name\":\"Zo\xC3\xAB\",\"list\":[1,\"\xE2\x82\xAC\"]}",
                 "",
                 0},
        TCliCase{"parse_utf16be_with_mark",
                 {"parse", "--compact", "@/utf16be_bom.json"},
                 "",
                 "{\"name\":\"Zo\xC3\xAB\",\"list\":[1,\"\xE2\x82\xAC\"]}",
                 "",
                 0},
        // A mark of UTF-32 is refused; a mark before blank text leaves no document.
        TCliCase{"parse_utf32_mark_is_refused",
                 {"parse", "--compact", "@/utf32le_bom.json"},
                 "",
                 "",
                 "File encoding is not supported\n",
                 1},
        TCliCase{"parse_mark_and_blank_prints_nothing",
                 {"parse", "--compact", "@/utf8_bom_blank.json"},
                 "",
                 "",
                 "",
                 0},
        TCliCase{"parse_utf16be_from_standard_input",
                 {"parse", "--compact"},
                 ReadAllBytes(kData + "/utf16be_bom.json"),
                 "{\"name\":\"Zo\xC3\xAB\",\"list\":[1,\"\xE2\x82\xAC\"]}",
                 "",
                 0},
        TCliCase{"parse_text_skips_the_mark",
                 {"parse", "--utf16", "--compact", "@/utf8_bom.json"},
                 "",
                 "{\"name\":\"Zo\xC3\xAB\",\"list\":[1,\"\xE2\x82\xAC\"]}",
                 "",
                 0},
        TCliCase{"parse_text_top_level_array",
                 {"parse", "--utf16"},
                 "[1, [2]]",
                 "[\n\t1,\n\t[\n\t\t2\n\t]\n]\n",
                 "",
                 0},
        TCliCase{"parse_blank_prints_nothing", {"parse"}, " \r\n\t ", "", "", 0},
        TCliCase{"parse_top_level_scalar_is_malformed",
                 {"parse"},
                 "42",
                 "",
                 "Expected \"{\" but found value (1, 3)\n",
                 1},
        TCliCase{"textformat_initial_text",
                 {"textformat", "@/initial.json"},
                 "",
                 "{\n    \"foo\": \"bar\",\n    \"bar\": {\n        \"key\": \"value\"\n    },\n"
                 "    \"array\": [\n10,\n20,\n        {\n            \"key1\": \"value1\",\n"
                 "            \"subarray\": [\n100,\n200\n            ],\n"
                 "            \"key2\": \"value2\"\n        }\n    ]\n}",
                 "",
                 0},
        TCliCase{
            "textminify_initial_text",
            {"textminify", "@/initial.json"},
            "",
            R"({"foo": "bar","bar": {"key": "value"},"array": [10,20,{"key1": "value1","subarray": [100,200],"key2": "value2"}]})",
            "",
            0},
        TCliCase{"textformat_empty_containers",
                 {"textformat"},
                 R"({"a": {}, "b": []})",
                 "{\n    \"a\": {\n\n    },\n    \"b\": [\n\n    ]\n}",
                 "",
                 0},
        TCliCase{"reformat_compact",
                 {"reformat"},
                 kReformatInput,
                 R"({"name":"A\tB","n":[1,2.5,1000,31,true,null],"o":{},"a":[]})",
                 "",
                 0},
        TCliCase{"reformat_indented",
                 {"reformat", "--indent"},
                 kReformatInput,
                 "{\n    \"name\": \"A\\tB\",\n    \"n\": [\n        1,\n        2.5,\n"
                 "        1000,\n        31,\n        true,\n        null\n    ],\n"
                 "    \"o\": {},\n    \"a\": []\n}",
                 "",
                 0},
        TCliCase{"reformat_lenient",
                 {"reformat"},
                 "{a:'x', // c\nb:[1,,2,]}",
                 R"({"a":"x"/* c*/,"b":[1,undefined,2]})",
                 "",
                 0},
        TCliCase{"reformat_malformed",
                 {"reformat"},
                 "[1 2]",
                 "",
                 "After parsing a value an unexpected character was encountered: 2. Path '[0]', "
                 "line 1, position 4\n",
                 1},
        TCliCase{"codegen_builder",
                 {"codegen", "builder"},
                 R"({"a":1,"b":[true,null],"c":{}})",
                 "B\n.BeginObject\n  .Add('a', 1)\n  .BeginArray('b')\n    .Add(True)\n"
                 "    .AddNull\n  .EndArray\n  .BeginObject('c')\n  .EndObject\n.EndObject",
                 "",
                 0},
        TCliCase{"codegen_writer",
                 {"codegen", "writer"},
                 R"({"a":1,"b":[true,null],"c":{}})",
                 "\nW.StartObject;\nW.PropertyName('a');\nW.WriteValue(1);\n"
                 "W.PropertyName('b');\nW.StartArray;\nW.WriteValue(True);\nW.Null;\n"
                 "W.WriteEndArray;\nW.PropertyName('c');\nW.StartObject;\nW.WriteEndObject;\n"
                 "W.WriteEndObject;",
                 "",
                 0},
        TCliCase{"codegen_named",
                 {"codegen", "--name=Json", "writer"},
                 "[1.5]",
                 "\nJson.StartArray;\nJson.WriteValue(1.5);\nJson.WriteEndArray;",
                 "",
                 0},
        TCliCase{"codegen_string",
                 {"codegen", "string", "-"},
                 "{\"a\":1}",
                 "var\n  S: string;\nbegin\n  S := ''\n  + '{' + SLineBreak\n"
                 "  + '    \"a\": 1' + SLineBreak\n  + '}';\nend;\n",
                 "",
                 0},
        TCliCase{"to_bson_hex",
                 {"to-bson", "--hex"},
                 R"({"a":1})",
                 "0C-00-00-00-10-61-00-01-00-00-00-00",
                 "",
                 0},
        TCliCase{"to_bson_bytes",
                 {"to-bson"},
                 R"({"a":1})",
                 std::string("\x0C\0\0\0\x10"
                             "a\0\x01\0\0\0\0",
                             12),
                 "",
                 0},
        TCliCase{"to_bson_of_blank_text_is_empty", {"to-bson"}, "\n", "", "", 0},
        TCliCase{"from_bson_hex",
                 {"from-bson", "--hex"},
                 "0C-00-00-00-10-61-00-01-00-00-00-00",
                 R"({"a":1})",
                 "",
                 0},
        TCliCase{"from_bson_bytes_indented",
                 {"from-bson", "--indent", "@/a1.bson"},
                 "",
                 "{\n    \"a\": 1\n}",
                 "",
                 0},
        TCliCase{"from_bson_truncated",
                 {"from-bson", "--hex"},
                 "0C-00-00-00-10-61-00-01",
                 "",
                 "Read past end of current container context. Path '', position 0.\n",
                 1}),
    RowName);

// ---- The command line itself ----

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CliCase,
    ::testing::Values(
        TCliCase{"no_command",
                 {},
                 "",
                 "",
                 "quillmere-cli: no command given" + kUsagePrefix,
                 2,
                 TErrCheck::Prefix},
        TCliCase{"unknown_command",
                 {"bogus"},
                 "",
                 "",
                 "quillmere-cli: unknown command 'bogus'" + kUsagePrefix,
                 2,
                 TErrCheck::Prefix},
        TCliCase{"unknown_option",
                 {"parse", "--indent"},
                 "",
                 "",
                 "quillmere-cli: parse: unknown option '--indent'" + kUsagePrefix + "parse ",
                 2,
                 TErrCheck::Prefix},
        TCliCase{"one_file_only",
                 {"parse", "a.json", "b.json"},
                 "",
                 "",
                 "quillmere-cli: parse: unexpected argument 'b.json'" + kUsagePrefix,
                 2,
                 TErrCheck::Prefix},
        TCliCase{"query_needs_a_path",
                 {"query"},
                 "",
                 "",
                 "quillmere-cli: query: missing argument" + kUsagePrefix,
                 2,
                 TErrCheck::Prefix},
        TCliCase{"codegen_needs_a_kind",
                 {"codegen", "python"},
                 "",
                 "",
                 "quillmere-cli: codegen: unknown kind 'python'",
                 2,
                 TErrCheck::Prefix},
        TCliCase{"string_code_has_no_name",
                 {"codegen", "string", "--name", "S"},
                 "",
                 "",
                 "quillmere-cli: codegen: string takes no --name",
                 2,
                 TErrCheck::Prefix},
        TCliCase{"name_needs_a_value",
                 {"codegen", "writer", "--name"},
                 "",
                 "",
                 "quillmere-cli: codegen: --name needs a value",
                 2,
                 TErrCheck::Prefix},
        TCliCase{"options_end", {"query", "--", "-", " $.a"}, R"({"a":"-"})", "-", "", 0},
        TCliCase{"missing_file",
                 {"reformat", "/nonexistent/x.json"},
                 "",
                 "",
                 "Cannot open file \"/nonexistent/x.json\". No such file or directory\n",
                 1},
        TCliCase{"folder_as_file",
                 {"parse", "@/"},
                 "",
                 "",
                 "Cannot open file \"" + kData + "/\". Is a directory\n",
                 1}),
    RowName);

// ---- jsonpath: RFC 9535 queries ----

const std::string kInitialArrayItems =
    R"([10,20,{"key1":"value1","subarray":[100,200],"key2":"value2"}])";

INSTANTIATE_TEST_SUITE_P(
    JsonPath, CliCase,
    ::testing::Values(
        TCliCase{"jsonpath_array",
                 {"jsonpath", "@/initial.json", "$.array[*]"},
                 "",
                 kInitialArrayItems,
                 "",
                 0},
        TCliCase{"jsonpath_lines",
                 {"jsonpath", "--lines", "@/initial.json", "$.array[*]"},
                 "",
                 "10\n20\n{\"key1\":\"value1\",\"subarray\":[100,200],\"key2\":\"value2\"}\n",
                 "",
                 0},
        TCliCase{"jsonpath_paths",
                 {"jsonpath", "--paths", "@/initial.json", "$..subarray[*]"},
                 "",
                 R"(["$['array'][2]['subarray'][0]","$['array'][2]['subarray'][1]"])",
                 "",
                 0},
        TCliCase{"jsonpath_paths_lines",
                 {"jsonpath", "--paths", "--lines", "@/initial.json", "$..subarray[*]"},
                 "",
                 "$['array'][2]['subarray'][0]\n$['array'][2]['subarray'][1]\n",
                 "",
                 0},
        // Options may follow the arguments.
        TCliCase{"jsonpath_first",
                 {"jsonpath", "@/initial.json", "$.array[*]", "--first"},
                 "",
                 "10",
                 "",
                 0},
        TCliCase{"jsonpath_first_path",
                 {"jsonpath", "--first", "--paths", "@/initial.json", "$..key2"},
                 "",
                 "$['array'][2]['key2']",
                 "",
                 0},
        TCliCase{"jsonpath_first_of_nothing_is_nothing",
                 {"jsonpath", "--first", "@/initial.json", "$.nosuch"},
                 "",
                 "",
                 "",
                 0},
        TCliCase{"jsonpath_nothing_is_an_empty_array",
                 {"jsonpath", "@/initial.json", "$.nosuch"},
                 "",
                 "[]",
                 "",
                 0},
        TCliCase{"jsonpath_standard_input", {"jsonpath", "-", "$[1].a"}, kWrapped, "[null]", "", 0},
        TCliCase{"jsonpath_options_end", {"jsonpath", "--", "-", "$"}, "[]", "[[]]", "", 0},
        // Any JSON value is a query argument, not only an object or array.
        TCliCase{"jsonpath_scalar_document", {"jsonpath", "-", "$"}, " \"x\" ", "[\"x\"]", "", 0},
        TCliCase{"jsonpath_scalar_has_no_children", {"jsonpath", "-", "$.*"}, "42", "[]", "", 0},
        // Names and values outside ASCII; a path is a JSON string in the array.
        TCliCase{"jsonpath_paths_escaped_in_the_array",
                 {"jsonpath", "--paths", "-", "$..*"},
                 R"({"a'b\\": ["\u00e9"]})",
                 R"(["$['a\\'b\\\\']","$['a\\'b\\\\'][0]"])",
                 "",
                 0},
        TCliCase{"jsonpath_values_in_utf8",
                 {"jsonpath", "-", "$..*"},
                 R"({"a'b\\": ["\u00e9"]})",
                 "[[\"\xC3\xA9\"],\"\xC3\xA9\"]",
                 "",
                 0},
        TCliCase{"jsonpath_blank_input",
                 {"jsonpath", "-", "$"},
                 " \n",
                 "",
                 "No JSON value in the input\n",
                 1},
        TCliCase{"jsonpath_malformed_input",
                 {"jsonpath", "-", "$"},
                 "[1,",
                 "",
                 "Unexpected end of file where \"]\" was expected (1, 4)\n",
                 1},
        // A query error: the message with its offset, the query's line, a caret under the
        // offending character (TABs kept, controls shown as "?").
        TCliCase{"jsonpath_query_error",
                 {"jsonpath", "-", "$.a[?]"},
                 "",
                 "",
                 "Expected an expression at offset 5\n$.a[?]\n     ^\n",
                 1},
        TCliCase{"jsonpath_query_error_at_the_end",
                 {"jsonpath", "-", "$["},
                 "",
                 "",
                 "Expected a selector at offset 2\n$[\n  ^\n",
                 1},
        TCliCase{"jsonpath_query_error_on_a_later_line",
                 {"jsonpath", "-", "$.a\n  [?@ x]"},
                 "",
                 "",
                 "Unexpected \"x\" at offset 10\n  [?@ x]\n      ^\n",
                 1},
        TCliCase{"jsonpath_query_error_after_a_tab",
                 {"jsonpath", "-", "$[\t0 x]"},
                 "",
                 "",
                 "Expected \",\" or \"]\" at offset 5\n$[\t0 x]\n  \t  ^\n",
                 1},
        TCliCase{"jsonpath_query_error_control",
                 {"jsonpath", "-", "$.a\x1B"},
                 "",
                 "",
                 "Unexpected U+001B at offset 3\n$.a?\n   ^\n",
                 1},
        TCliCase{"jsonpath_query_malformed_utf8",
                 {"jsonpath", "-", "$.\xFF"},
                 "",
                 "",
                 "Malformed UTF-8 at offset 2\n$.\xEF\xBF\xBD\n  ^\n",
                 1},
        TCliCase{"jsonpath_query_type_error",
                 {"jsonpath", "-", "$[?length(@.*) > 1]"},
                 "",
                 "",
                 "Argument 1 of length() must be a value, which a non-singular query is not at "
                 "offset 10\n$[?length(@.*) > 1]\n          ^\n",
                 1},
        // Found while the query runs, and shown the same way.
        TCliCase{"jsonpath_pattern_too_large",
                 {"jsonpath", "-", "$[?match(@, 'a{65537}')]"},
                 "[\"a\"]",
                 "",
                 "Regular expression too large at offset 3\n$[?match(@, 'a{65537}')]\n   ^\n",
                 1},
        TCliCase{"jsonpath_needs_file_and_query",
                 {"jsonpath", "$.a"},
                 "",
                 "",
                 "quillmere-cli: jsonpath: missing argument" + kUsagePrefix + "jsonpath ",
                 2,
                 TErrCheck::Prefix},
        TCliCase{"jsonpath_unknown_option",
                 {"jsonpath", "--compact", "-", "$"},
                 "",
                 "",
                 "quillmere-cli: jsonpath: unknown option '--compact'" + kUsagePrefix,
                 2,
                 TErrCheck::Prefix}),
    RowName);

// ---- diff and patch ----

// ---- JSON Lines input (--jsonl): one value per line, blank lines skipped ----

const std::string kJsonLines = "{\"a\": 1}\n\n [2, \"x\"]\r\n{\"a\": \"s\"}\n";
const std::string kBadLine = "{}\n\n{\"b\":}\n[1]\n";
const std::string kBadLineError = "line 3: Expected value but found \"}\" (3, 7)\n";

INSTANTIATE_TEST_SUITE_P(
    JsonLines, CliCase,
    ::testing::Values(
        TCliCase{"parse_jsonl_one_compact_value_per_line",
                 {"parse", "--jsonl"},
                 kJsonLines,
                 "{\"a\":1}\n[2,\"x\"]\n{\"a\":\"s\"}\n",
                 "",
                 0},
        TCliCase{"parse_jsonl_scalars",
                 {"parse", "--jsonl"},
                 "1\n\"s\"\nnull\n",
                 "1\n\"s\"\nnull\n",
                 "",
                 0},
        TCliCase{"parse_jsonl_blank_prints_nothing", {"parse", "--jsonl"}, " \n\n", "", "", 0},
        TCliCase{"parse_jsonl_bad_line", {"parse", "--jsonl"}, kBadLine, "", kBadLineError, 1},
        TCliCase{"parse_jsonl_text_after_a_value",
                 {"parse", "--jsonl"},
                 "{}\n[1] [2]\n",
                 "",
                 "line 2: Unexpected text after the value (2, 5)\n",
                 1},
        TCliCase{"tree_jsonl_one_item_per_line",
                 {"tree", "--jsonl"},
                 kJsonLines,
                 "$\t$\n  Array[0] : {} (line 1)\t$[0]\n    a\t$[0].a\n"
                 "  Array[1] : [] (line 3)\t$[1]\n    Array[0]\t$[1][0]\n    Array[1]\t$[1][1]\n"
                 "  Array[2] : {} (line 4)\t$[2]\n    a\t$[2].a\n",
                 "",
                 0},
        TCliCase{"tree_without_jsonl_reads_one_document",
                 {"tree"},
                 kJsonLines,
                 "$\t$\n  a\t$.a\n",
                 "",
                 0},
        TCliCase{"tree_jsonl_bad_line", {"tree", "--jsonl"}, kBadLine, "", kBadLineError, 1},
        TCliCase{"jsonpath_jsonl_index_is_the_value_line",
                 {"jsonpath", "--jsonl", "-", "$[2].a"},
                 kJsonLines,
                 "[\"s\"]",
                 "",
                 0},
        TCliCase{"jsonpath_jsonl_query_over_every_line",
                 {"jsonpath", "--jsonl", "--lines", "-", "$[*].a"},
                 kJsonLines,
                 "1\n\"s\"\n",
                 "",
                 0},
        TCliCase{"jsonpath_jsonl_bad_line",
                 {"jsonpath", "--jsonl", "-", "$"},
                 kBadLine,
                 "",
                 kBadLineError,
                 1},
        TCliCase{"to_bson_jsonl_one_document_per_line",
                 {"to-bson", "--jsonl", "--hex"},
                 "{\"a\":1}\n\n{\"b\":2}\n",
                 "0C-00-00-00-10-61-00-01-00-00-00-00-0C-00-00-00-10-62-00-02-00-00-00-00",
                 "",
                 0},
        TCliCase{"to_bson_jsonl_scalar_line",
                 {"to-bson", "--jsonl"},
                 "{}\n7\n",
                 "",
                 "line 2: Cannot write a JSON scalar as a BSON document\n",
                 1},
        TCliCase{"jsonl_is_no_option_of_query",
                 {"query", "--jsonl", "$"},
                 "",
                 "",
                 "quillmere-cli: query: unknown option '--jsonl'" + kUsagePrefix,
                 2,
                 TErrCheck::Prefix}),
    RowName);

const std::string kDiffPatch =
    R"([{"op":"remove","path":"/gone"},{"op":"add","path":"/new","value":{"k":[]}},)"
    R"({"op":"replace","path":"/name","value":"x\ny"},)"
    R"({"op":"remove","path":"/list/1"},{"op":"add","path":"/list/2","value":4}])";

INSTANTIATE_TEST_SUITE_P(
    Diff, CliCase,
    ::testing::Values(
        TCliCase{"diff_prints_the_patch_and_exits_1",
                 {"diff", "@/diff_a.json", "@/diff_b.json"},
                 "",
                 kDiffPatch,
                 "",
                 1},
        TCliCase{"diff_summary_one_line_per_change",
                 {"diff", "--summary", "@/diff_a.json", "-"},
                 R"({"name":"a/b","list":[1,2],"n":2,"new\t":[1]})",
                 "- /gone\n+ /new\\t [1]\n- /list/2\n~ /n 1 -> 2\n",
                 "",
                 1},
        TCliCase{"diff_equal_documents_exit_0",
                 {"diff", "-", "@/diff_a.json"},
                 R"({"gone":true,"n":1.0,"list":[1,2,3],"name":"a/b"})",
                 "[]",
                 "",
                 0},
        TCliCase{"diff_numbers_as_text",
                 {"diff", "--numbers-as-text", "-", "@/diff_a.json"},
                 R"({"gone":true,"n":1.0,"list":[1,2,3],"name":"a/b"})",
                 R"([{"op":"replace","path":"/n","value":1}])",
                 "",
                 1},
        TCliCase{"diff_unreadable_file_exits_3",
                 {"diff", "@/diff_a.json", "@/no_such.json"},
                 "",
                 "",
                 "Cannot open file \"",
                 3,
                 TErrCheck::Prefix},
        TCliCase{"diff_malformed_input_exits_3",
                 {"diff", "-", "@/diff_a.json"},
                 "{\"a\":",
                 "",
                 "",
                 3,
                 TErrCheck::Prefix},
        TCliCase{"diff_blank_input_exits_3",
                 {"diff", "@/diff_a.json", "-"},
                 " ",
                 "",
                 "No JSON value in standard input\n",
                 3},
        TCliCase{"diff_needs_two_files",
                 {"diff", "@/diff_a.json"},
                 "",
                 "",
                 "quillmere-cli: diff: missing argument" + kUsagePrefix,
                 2,
                 TErrCheck::Prefix},
        TCliCase{"diff_two_standard_inputs",
                 {"diff", "-", "-"},
                 "",
                 "",
                 "quillmere-cli: diff: only one of the files can be standard input" + kUsagePrefix,
                 2,
                 TErrCheck::Prefix},
        TCliCase{"patch_applies_what_diff_printed",
                 {"patch", "--compact", "@/diff_a.json", "-"},
                 kDiffPatch,
                 R"({"name":"x\ny","list":[1,3,4],"n":1,"new":{"k":[]}})",
                 "",
                 0},
        TCliCase{"patch_indented_as_parse",
                 {"patch", "@/diff_a.json", "-"},
                 R"([{"op":"remove","path":"/list"},{"op":"remove","path":"/name"}])",
                 "{\n\t\"n\": 1,\n\t\"gone\": true\n}\n",
                 "",
                 0},
        TCliCase{"patch_error_names_the_operation",
                 {"patch", "@/diff_a.json", "-"},
                 R"([{"op":"remove","path":"/n"},{"op":"test","path":"/list/0","value":2}])",
                 "",
                 "operation 1: test failed: /list/0\n",
                 1}),
    RowName);

TEST(CliHelp, GeneralAndPerCommand) {
  const TCliRun general = RunCli({"--help"}, "");
  EXPECT_EQ(general.ExitCode, 0);
  EXPECT_TRUE(general.Out.starts_with("Usage: quillmere-cli COMMAND [OPTIONS] [FILE]\n"));
  EXPECT_EQ(general.Err, "");
  for (const char* command :
       {"parse", "tree", "query", "reformat", "format", "minify", "textformat", "textminify",
        "to-bson", "from-bson", "codegen", "jsonpath", "diff", "patch"}) {
    // Listed in the general help, and with a help of its own, even after other arguments.
    EXPECT_NE(general.Out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    const TCliRun own = RunCli({command, "x.json", "--help"}, "");
    EXPECT_EQ(own.ExitCode, 0) << command;
    EXPECT_TRUE(own.Out.starts_with(std::string("Usage: quillmere-cli ") + command + " "))
        << own.Out;
  }
}

// A person at a terminal gets a final line feed; a pipe or file gets the result's bytes.
TEST(CliTerminal, FinalLineFeedOnlyForATerminal) {
  const std::string file = kData + "/initial.json";
  EXPECT_EQ(RunCli({"query", file, "$.foo"}, "", {.Terminal = true}).Out, "bar\r\n");
  EXPECT_EQ(RunCli({"query", file, "$.foo"}, "").Out, "bar");
  // Already ending in one: nothing added. Empty: nothing added.
  EXPECT_EQ(RunCli({"query", file, "$.bar"}, "", {.Terminal = true}).Out,
            "{\r\n\t\"key\": \"value\"\r\n}\r\n");
  EXPECT_EQ(RunCli({"query", file, "$.nosuch"}, "", {.Terminal = true}).Out, "");
}

// A file named on the command line that cannot tell its size (a pipe) is read to its end
// all the same, by the byte-order-mark reading of parse as by the text commands.
TEST(CliInput, PipeNamedAsFile) {
  const std::string doc = "\xEF\xBB\xBF{\"a\": [1, 2]}";
  for (const char* command : {"parse", "reformat", "minify"}) {
    const std::vector<std::string> args =
        command == std::string("parse")
            ? std::vector<std::string>{"parse", "--compact", "/dev/stdin"}
            : std::vector<std::string>{command, "/dev/stdin"};
    const TCliRun run = RunCli(args, doc, {.PipeInput = true});
    EXPECT_EQ(run.ExitCode, 0) << command << ": " << run.Err;
    EXPECT_EQ(run.Out, "{\"a\":[1,2]}") << command;
  }
  // Standard input itself, as a pipe.
  EXPECT_EQ(RunCli({"tree"}, doc, {.PipeInput = true}).Out,
            "$\t$\n  a : []\t$.a\n    Array[0]\t$.a[0]\n    Array[1]\t$.a[1]\n");
}

// Whether process `pid` has ended (a zombie waiting for its parent, or gone).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string fields;
  std::getline(stat, fields);
  const std::size_t state = fields.rfind(')');
  return state == std::string::npos || fields.compare(state, 3, ") Z") == 0;
}

// Whether process `pid` has `file` mapped, or open for 20 polls, or has ended.
bool HoldsFileOrEnded(pid_t pid, const std::string& file, int& open_polls) {
  if (Ended(pid)) return true;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream maps(proc + "/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with(file)) return true;
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd", ec)) {
    if (std::filesystem::read_symlink(entry.path(), ec) == file) return ++open_polls >= 20;
  }
  return false;
}

// A FIFO named as FILE is opened once and read to its end, as `echo '{}' > fifo` feeds
// it: one writer, once. (A second opening would wait for a writer that never comes: the
// program is ended after 20 seconds, and the test fails.)
TEST(CliInput, FifoNamedAsFile) {
  const TScratchDir dir;
  const std::string fifo = (dir.Path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string doc = "{\"a\": [1, 2]}";
  const std::vector<std::vector<std::string>> commands = {
      {"parse", "--compact", fifo}, {"reformat", fifo}, {"format", fifo}, {"to-bson", fifo}};
  for (const std::vector<std::string>& command : commands) {
    TRunOptions options;
    options.WhileRunning = [&](pid_t pid) {
      const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for the program's opening
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
      ::close(fd);
      for (int i = 0; i < 2000 && !Ended(pid); ++i) ::usleep(10000);
      ::kill(pid, SIGKILL);  // nothing to end when it has ended
    };
    const TCliRun run = RunCli(command, "", options);
    EXPECT_EQ(run.ExitCode, 0) << command[0] << ": " << run.Err;
    EXPECT_FALSE(run.Out.empty()) << command[0];
  }
}

// A regular file is read a block at a time by the conversions: a byte-order mark, sequences
// cut by the block boundaries (four-byte characters at every offset), malformed bytes and a
// result that outgrows what is held (so the file is read twice) give exactly what the same
// bytes give from standard input, which is read whole.
TEST(CliInput, FileReadInBlocksAsWhenReadWhole) {
  std::string text = "\xEF\xBB\xBF[\"";
  for (int i = 0; i < 700000; ++i) {
    text += "\xF0\x9F\x98\x80";
    if (i % 99991 == 0) text += "a\xC3\xED\xA0\x80\xF0\x9F";  // malformed, then cut short
  }
  text += "\", 1, {\"b\": [true]}]";
  const std::string deep = std::string(3'000'000, '[') + std::string(3'000'000, ']');
  const TScratchDir dir;
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {text, {"reformat"}},
      {text, {"minify"}},
      {text, {"format"}},
      {text, {"to-bson", "--hex"}},
      {text, {"codegen", "writer"}},
      {deep, {"codegen", "writer"}},
      {text.substr(0, text.size() - 2), {"format"}}};  // rejected: laid out from the whole text
  for (const auto& [input, args] : runs) {
    const TCliRun piped = RunCli(args, input);
    std::vector<std::string> with_file = args;
    with_file.push_back(dir.Write("in.json", input).string());
    const TCliRun read = RunCli(with_file, "");
    EXPECT_EQ(read.ExitCode, piped.ExitCode) << args[0] << ": " << read.Err;
    EXPECT_EQ(read.Err, piped.Err) << args[0];
    EXPECT_TRUE(read.Out == piped.Out)
        << args[0] << ": " << read.Out.size() << " bytes, not " << piped.Out.size();
    EXPECT_FALSE(read.Out.empty()) << args[0];
  }
}

// A file cut short while it is read ends in the parser's message and status 1 (or, read
// before the cut, in the whole result), never in a signal.
TEST(CliInput, FileCutShortWhileRead) {
  const TScratchDir dir;
  std::string doc = "[";
  for (int i = 0; i < 2000000; ++i) doc += "12345,";
  doc += "0]";
  for (const char* command : {"parse", "reformat", "minify"}) {
    const std::string file = dir.Write("cut.json", doc).string();
    TRunOptions options;
    options.WhileRunning = [&](pid_t pid) {
      int open_polls = 0;
      for (int i = 0; i < 5000 && !HoldsFileOrEnded(pid, file, open_polls); ++i) ::usleep(1000);
      ASSERT_EQ(::truncate(file.c_str(), 3), 0);
    };
    const TCliRun run = RunCli({command, file}, "", options);
    EXPECT_EQ(run.Signal, 0) << command;
    EXPECT_TRUE(run.ExitCode == 0 || run.ExitCode == 1) << command << ": " << run.ExitCode;
    if (run.ExitCode == 1) {
      EXPECT_TRUE(run.Out.empty()) << command;
      EXPECT_FALSE(run.Err.empty()) << command;
    }
  }
}

// A failed write or read reports the system's reason, whichever way the result goes out
// (the model's text in blocks, its compact pieces, the tree's lines, UTF-8 or binary).
TEST(CliOutput, FailedWriteOrReadNamesTheSystemsReason) {
  const std::string file = kData + "/initial.json";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"parse", file},
                                             {"parse", "--compact", file},
                                             {"tree", file},
                                             {"reformat", file},
                                             {"to-bson", file},
                                             {"jsonpath", file, "$..*"},
                                             {"--help"}}) {
    const TCliRun run = RunCli(args, "", {.OutputPath = "/dev/full"});
    EXPECT_EQ(run.Signal, 0) << args[0];
    EXPECT_EQ(run.ExitCode, 1) << args[0];
    EXPECT_EQ(run.Err, "Stream write error. No space left on device\n") << args[0];
  }
  // A folder as standard input.
  const TCliRun run = RunCli({"parse"}, "", {.InputPath = kData.c_str()});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "Stream read error. Is a directory\n");
}

// Nesting costs memory, never stack: nothing recurses on the depth of the input.
TEST(CliDeep, NestingDepth) {
  constexpr int kDepth = 100000;
  const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
  const TCliRun parsed = RunCli({"parse", "--compact"}, deep);
  EXPECT_EQ(parsed.ExitCode, 0) << parsed.Err;
  EXPECT_EQ(parsed.Out, deep);
  const TCliRun reformatted = RunCli({"reformat"}, deep);
  EXPECT_EQ(reformatted.ExitCode, 0) << reformatted.Err;
  EXPECT_EQ(reformatted.Out, deep);
  const TCliRun bson = RunCli({"to-bson", "--hex"}, deep);
  EXPECT_EQ(bson.ExitCode, 0) << bson.Err;
  const TCliRun innermost = RunCli({"jsonpath", "-", "$..[?length(@) == 0]"}, deep);
  EXPECT_EQ(innermost.ExitCode, 0) << innermost.Err;
  EXPECT_EQ(innermost.Out, "[[]]");
  // The tree's text grows with the square of the depth (each line holds the whole path).
  constexpr int kTreeDepth = 2000;
  const TCliRun tree =
      RunCli({"tree"}, std::string(kTreeDepth, '[') + std::string(kTreeDepth, ']'));
  EXPECT_EQ(tree.ExitCode, 0) << tree.Err;
  EXPECT_EQ(std::count(tree.Out.begin(), tree.Out.end(), '\n'), kTreeDepth);
}

// Output larger than one write block, with characters outside the BMP (a surrogate pair
// in UTF-16, four bytes in UTF-8) across every block boundary: the same bytes come out.
TEST(CliOutput, LargeResultAcrossBlocks) {
  std::string emoji_text = "[\"";
  for (int i = 0; i < 600000; ++i) emoji_text += "\xF0\x9F\x98\x80";
  emoji_text += "\"]";
  for (const char* command : {"reformat", "textminify"}) {
    const TCliRun run = RunCli({command}, emoji_text);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(run.Out == emoji_text) << command << ": " << run.Out.size() << " bytes";
  }
  const TCliRun parsed = RunCli({"parse", "--compact", "--utf16"}, emoji_text);
  EXPECT_TRUE(parsed.Out == emoji_text) << parsed.Out.size() << " bytes";
  // The hex form is written a piece at a time: the same digits and dashes as the bytes.
  const TCliRun bytes = RunCli({"to-bson"}, emoji_text);
  const TCliRun hex = RunCli({"to-bson", "--hex"}, emoji_text);
  ASSERT_EQ(hex.ExitCode, 0) << hex.Err;
  std::string expected;
  for (const char byte : bytes.Out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (!expected.empty()) expected += '-';
    expected += kHex[static_cast<unsigned char>(byte) >> 4];
    expected += kHex[static_cast<unsigned char>(byte) & 0xF];
  }
  EXPECT_TRUE(hex.Out == expected) << hex.Out.size() << " bytes";
}

// A result larger than what the program holds back in memory (twice the input and 64 MiB)
// is checked to its end first and then written as it comes: the bytes are the same; and
// when the text turns out malformed after that much output, nothing is written. To a
// regular file the result is written as it comes and cut off again after an error: the
// file ends the same.
TEST(CliOutput, ResultLargerThanWhatIsHeld) {
  constexpr std::size_t kDepth = 3'000'000;
  const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
  std::string expected;
  expected.reserve(kDepth * 31);
  for (std::size_t i = 0; i < kDepth; ++i) expected += "\nW.StartArray;";
  for (std::size_t i = 0; i < kDepth; ++i) expected += "\nW.WriteEndArray;";
  const std::string nested = std::string(6000, '[') + std::string(6000, ']');
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "to a pipe" : "to a file");
    const TCliRun code = RunCli({"codegen", "writer"}, deep, {.PipeOutput = pipe});
    EXPECT_EQ(code.ExitCode, 0) << code.Err;
    EXPECT_TRUE(code.Out == expected) << code.Out.size() << " bytes";

    const TCliRun malformed = RunCli({"codegen", "writer"}, deep + " x", {.PipeOutput = pipe});
    EXPECT_EQ(malformed.ExitCode, 1);
    EXPECT_EQ(malformed.Out, "");
    EXPECT_EQ(malformed.Err,
              "Additional text encountered after finished reading JSON content: x. Path '', "
              "line 1, position 6000002\n");

    // Format: the reformatter's indented text outgrows what is held, then its bound; what
    // is written is the text formatter's result alone (here the text as it is: no "{", no
    // line breaks).
    const TCliRun formatted = RunCli({"format"}, nested, {.PipeOutput = pipe});
    EXPECT_EQ(formatted.ExitCode, 0) << formatted.Err;
    EXPECT_TRUE(formatted.Out == nested) << formatted.Out.size() << " bytes";
  }
}

// Every conformance file, accepted or not, ends in a plain exit: 0 with a result, or 1
// with one message line and nothing on standard output.
TEST(CliCorpus, EveryConformanceFileExitsCleanly) {
  const auto files = CorpusFiles("conformance/test_parsing");
  ASSERT_GT(files.size(), 300u);
  for (const auto& file : files) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"parse", file.string()},
                                               {"reformat", file.string()},
                                               {"textformat", file.string()},
                                               {"to-bson", file.string()}}) {
      const TCliRun run = RunCli(args, "");
      const std::string what = args[0] + " " + file.filename().string();
      ASSERT_EQ(run.Signal, 0) << what;
      ASSERT_TRUE(run.ExitCode == 0 || run.ExitCode == 1) << what << ": " << run.ExitCode;
      if (run.ExitCode == 1) {
        EXPECT_EQ(run.Out, "") << what;
        EXPECT_TRUE(run.Err.size() > 1 && run.Err.find('\n') == run.Err.size() - 1)
            << what << ": " << run.Err;
      } else {
        EXPECT_EQ(run.Err, "") << what;
      }
      // The text formatter rejects nothing; only its output bound (the indentation of
      // very deep nesting) stops it.
      if (args[0] == "textformat" && run.ExitCode == 1) {
        EXPECT_EQ(run.Err, "Out of memory\n") << what;
      }
    }
  }
}

}  // namespace
}  // namespace quillmere::testing
