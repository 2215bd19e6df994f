/*
 * Turns the program's argument list into a TCommandLine and writes every text that describes that
 * command line. The tables kCommands and kOptions drive all of it: the general and per-command
 * help, the bash, zsh and fish completion scripts, and the roff manual page. Each command's
 * Options bitmask decides which options ParseCommandLine accepts for it and which ones the
 * generated texts list. WritesJson and UsesColour then read the parsed line to decide whether the
 * output gets colour.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quillmere::cli {

namespace {

// Each option is a distinct bit, so a command's accepted set is the OR of its options. kName and
// kColour are the two that take a value.
enum TOption : unsigned {
  kCompact = 1u << 0,
  kUtf16 = 1u << 1,
  kIndent = 1u << 2,
  kHex = 1u << 3,
  kName = 1u << 4,
  kLines = 1u << 5,
  kPaths = 1u << 6,
  kFirst = 1u << 7,
  kColour = 1u << 8,
  kSummary = 1u << 9,
  kNumbersAsText = 1u << 10,
  kJsonLines = 1u << 11,
};

// Every option, for the help, the completions and the manual page.
struct TOptionInfo {
  // OptionsOf tests this bit against TCommandInfo::Options. The completion and manual generators
  // compare it with kColour, whose value is attached with "=" instead of following as a separate
  // word.
  TOption Bit;
  std::string_view Name;
  std::string_view Value;  // the value's name, or empty for a flag
  std::string_view Summary;
};

// The order of these entries is the order in which options appear in the completions and the
// manual page. A thirteenth entry would not compile without raising the count in the type.
constexpr std::array<TOptionInfo, 12> kOptions{{
    {kCompact, "--compact", "", "one line instead of indented"},
    {kUtf16, "--utf16", "", "decode as UTF-8 text first, then parse the text"},
    {kIndent, "--indent", "", "indented instead of compact"},
    {kHex, "--hex", "", "BSON bytes as hexadecimal text"},
    {kName, "--name", "NAME", "the name of the writer or builder"},
    {kLines, "--lines", "", "each node on a line of its own"},
    {kPaths, "--paths", "", "the normalized paths instead of the values"},
    {kFirst, "--first", "", "the first node alone"},
    {kColour, "--color", "WHEN", "colour the JSON: auto, always or never"},
    {kSummary, "--summary", "", "one line per change instead of the patch"},
    {kNumbersAsText, "--numbers-as-text", "", "numbers equal only when written alike"},
    {kJsonLines, "--jsonl", "", "JSON Lines input: one JSON value per line"},
}};

// Used only by the generated completions. ParseCommandLine compares the same three words as
// literals, so both places must change together.
constexpr std::array<std::string_view, 3> kColourModes{"auto", "always", "never"};
// Completion lists only: ParseCommandLine checks the codegen kinds with its own literals.
constexpr std::array<std::string_view, 3> kCodeKinds{"writer", "builder", "string"};

// One row per command. FindCommand looks a row up by Name, InfoOf by Command.
struct TCommandInfo {
  std::string_view Name;
  TCommand Command;
  // The TOption bits the command accepts. kColour also marks a command as one that writes JSON
  // (WritesJson) and adds kColourHelp to its usage text.
  unsigned Options;
  // Positional arguments: at least, at most.
  int MinArguments;
  // Counts every positional argument, including the codegen kind and the jsonpath QUERY. For
  // example, codegen is 1..2 because it takes KIND [FILE].
  int MaxArguments;
  std::string_view Synopsis;
  std::string_view Summary;  // one line of the general help
  std::string_view Help;
};

// The row order is the order of the general help and of the completion lists. Help, Version,
// Completions and Manual have no row, because ParseCommandLine handles them before any lookup.
constexpr std::array<TCommandInfo, 14> kCommands{{
    {"parse", TCommand::Parse, kCompact | kUtf16 | kJsonLines | kColour, 0, 1,
     "parse [--compact] [--utf16] [--jsonl] [FILE]", "the document model's JSON text of the file",
     "Reads the file into the document model (a byte-order mark chooses UTF-8, UTF-16 LE or\n"
     "UTF-16 BE) and writes it back as JSON text, indented with tabs, or with --compact on one\n"
     "line. With --utf16 the bytes are decoded as UTF-8 text first and the text is parsed.\n"
     "Blank input prints nothing.\n"
     "With --jsonl the file holds JSON Lines, one JSON value per line (blank lines are\n"
     "skipped): each is written compact on a line of its own.\n"},
    {"tree", TCommand::Tree, kJsonLines, 0, 1, "tree [--jsonl] [FILE]",
     "the viewer's tree: label and path of every item",
     "Parses the file as the viewer's Parse button does and prints its tree: one line per\n"
     "item, two spaces per level, the label, a TAB and the item's path (a name that is not\n"
     "identifier-like as a quoted step: $[\"a.b\"][0]).\n"
     "Label and path are written with JSON string escapes where a character would break\n"
     "the line or reach the terminal as a control: a backslash as \\\\, TAB, LF, CR, BS\n"
     "and FF as \\t, \\n, \\r, \\b and \\f, any other of U+0000-U+001F, U+007F and\n"
     "U+0080-U+009F as \\u00xx. So every item is one line with one TAB.\n"
     "With --jsonl the file holds JSON Lines, one JSON value per line: the root has one\n"
     "item per line that is not blank ($[0], $[1], ...), as the viewer shows them.\n"},
    {"query", TCommand::Query, 0, 1, 2, "query [FILE] PATH",
     "the value at PATH, as the viewer's output pane shows it",
     "Parses the file as the viewer does and prints what the output pane shows for PATH typed\n"
     "into the path box ($.array[2].key1, $[0] for a top-level array, $. for the whole\n"
     "document, $[\"a.b\"] or $['a.b'] for a name that is not identifier-like). With one\n"
     "argument it is PATH and the document comes from standard input.\n"},
    {"reformat", TCommand::Reformat, kIndent | kColour, 0, 1, "reformat [--indent] [FILE]",
     "the streaming reformatter: compact or indented",
     "Re-emits the JSON token by token through the lenient streaming reader: compact, or with\n"
     "--indent four spaces per level. Comments, single quotes and unquoted names are read.\n"},
    {"format", TCommand::Format, kColour, 0, 1, "format [FILE]",
     "the viewer's Format: reformatted, else laid out as text",
     "The viewer's Format button: the reformatter's indented text, or, for text it rejects,\n"
     "the character-level formatter's layout with four spaces per level. Values are kept:\n"
     "numbers in the JSON grammar keep their text (-0, 1e400, 0.10000000000000001).\n"},
    {"minify", TCommand::Minify, kColour, 0, 1, "minify [FILE]",
     "the viewer's Minify: reformatted compact, else minified as text",
     "The viewer's Minify button: the reformatter's compact text, or, for text it rejects,\n"
     "the character-level minifier's. Values are kept as by format.\n"},
    {"textformat", TCommand::TextFormat, kColour, 0, 1, "textformat [FILE]",
     "the character-level formatter",
     "Lays the text out character by character (four spaces per level) without parsing it;\n"
     "rejects nothing.\n"},
    {"textminify", TCommand::TextMinify, kColour, 0, 1, "textminify [FILE]",
     "the character-level minifier",
     "Removes line feeds, tabs and the spaces outside strings character by character,\n"
     "without parsing; rejects nothing.\n"},
    {"to-bson", TCommand::ToBson, kHex | kJsonLines, 0, 1, "to-bson [--hex] [--jsonl] [FILE]",
     "JSON to BSON bytes (or their hexadecimal form)",
     "Converts JSON to a BSON document and writes its bytes, or with --hex their text form\n"
     "(two hexadecimal digits per byte, separated by \"-\"). A top-level array becomes a\n"
     "document with the keys \"0\", \"1\", ...\n"
     "With --jsonl the file holds JSON Lines: one BSON document per line that is not blank,\n"
     "one after another.\n"},
    {"from-bson", TCommand::FromBson, kHex | kIndent | kColour, 0, 1,
     "from-bson [--hex] [--indent] [FILE]", "BSON bytes (or their hexadecimal form) to JSON",
     "Converts a BSON document to JSON text, compact or with --indent indented. The file holds\n"
     "the raw bytes, or with --hex their hexadecimal text form.\n"},
    {"codegen", TCommand::CodeGen, kName, 1, 2,
     "codegen writer|builder|string [--name NAME] [FILE]", "source text that rebuilds the JSON",
     "Writes source text that rebuilds the JSON: one call of the writer NAME (default W) per\n"
     "token, a fluent chain of the builder NAME (default B), or a string constant holding the\n"
     "indented JSON (string; takes no --name).\n"},
    {"jsonpath", TCommand::JsonPath, kLines | kPaths | kFirst | kJsonLines | kColour, 2, 2,
     "jsonpath [--lines] [--paths] [--first] [--jsonl] FILE QUERY",
     "the nodes a JSONPath query (RFC 9535) selects",
     "Evaluates QUERY, a JSONPath query (RFC 9535), on the JSON value in FILE (- for standard\n"
     "input; any JSON value, not only an object or array) and prints the nodes it selects as\n"
     "a JSON array, compact, in the query's order. --lines prints each node on a line of its\n"
     "own; --paths prints the nodes' normalized paths ($['a'][0]) instead of their values, as\n"
     "JSON strings in the array and as plain text with --lines or --first; --first prints the\n"
     "first node alone, or nothing when there is none. With --jsonl FILE holds JSON Lines,\n"
     "one JSON value per line: the query runs on the array of their values, so $[3] is the\n"
     "fourth line that is not blank and $[*].id reads every line.\n"
     "\n"
     "A query starts with $, the whole value, and goes down segment by segment:\n"
     "  .name  ['name']  [0]  [-1]  [1:5:2]  [0,2]  .*  [*]   children: by name, index,\n"
     "                                                        slice, several, all of them\n"
     "  ..name  ..[0]  ..*                                    descendants at any depth\n"
     "  [?@.price < 10]  [?@.isbn]  [?!@.isbn]                filters: @ is the child tested\n"
     "  [?@.a == 1 && (@.b >= 2 || @.c != 'x')]               ==, !=, <, <=, >, >=, &&, ||, !\n"
     "  [?length(@.tags) > 2]  [?count(@.*) == 3]             functions: length, count,\n"
     "  [?value(@..id) == 7]  [?match(@.code, '[A-Z]{3}')]    value, match and search, the\n"
     "  [?search(@.name, 'an')]                               last two with I-Regexp patterns\n"
     "Strings take single or double quotes; a comparison needs a single value on each side:\n"
     "a literal, a query of names and indexes only, or length(), count() or value().\n"
     "\n"
     "Examples:\n"
     "  quillmere-cli jsonpath doc.json '$.store.book[*].author'\n"
     "  quillmere-cli jsonpath --lines doc.json '$..book[?@.price < 10].title'\n"
     "  quillmere-cli jsonpath --paths - '$..id' < doc.json\n"
     "\n"
     "A query that is not valid exits with status 1: the message names the offset of the\n"
     "offending character, and the query follows with a ^ under that character.\n"},
    {"diff", TCommand::Diff, kSummary | kNumbersAsText, 2, 2,
     "diff [--summary] [--numbers-as-text] A B",
     "what changed from A to B, as an RFC 6902 JSON Patch",
     "Compares the JSON documents in A and B (- for standard input, for one of them) and\n"
     "prints the changes that turn A into B as an RFC 6902 JSON Patch: a compact JSON array\n"
     "of add, remove, replace and move operations with RFC 6901 pointers (~ as ~0, / as ~1),\n"
     "each addressing the document as the operations before it have left it.\n"
     "Members of objects are compared by name whatever their order (a repeated name in order\n"
     "of occurrence; an object whose names repeat is replaced whole when it differs); arrays\n"
     "are aligned so that insertions, deletions and moves of elements are found (arrays too\n"
     "different to align in linear time are compared position by position); numbers compare by\n"
     "value, 1.0 equal to 1, unless --numbers-as-text (then an integer never equals a\n"
     "fraction); strings by their UTF-16 units.\n"
     "\n"
     "--summary prints one line per change instead, with the same pointers:\n"
     "  + POINTER VALUE         added\n"
     "  - POINTER               removed\n"
     "  ~ POINTER OLD -> NEW    replaced\n"
     "  > FROM -> POINTER       moved within an array\n"
     "Values are compact JSON; controls and backslashes in pointers are written as JSON\n"
     "string escapes.\n"
     "\n"
     "Exit status (as diff's): 0 when the documents are equal, 1 when they differ, 2 for a\n"
     "command line that does not fit the usage, 3 when a file cannot be read or parsed.\n"},
    {"patch", TCommand::Patch, kCompact | kColour, 2, 2, "patch [--compact] A PATCH",
     "A with an RFC 6902 JSON Patch applied",
     "Applies the RFC 6902 JSON Patch in PATCH (an array of add, remove, replace, move, copy\n"
     "and test operations; - for standard input, for one of the files) to the document in A\n"
     "and prints the result as parse does: indented with tabs, or with --compact on one line.\n"
     "The patch applies whole or not at all: when an operation fails nothing is printed and\n"
     "the message names the operation by its index from 0 (operation 3: path not found: /a/b).\n"
     "A pointer into an object reaches the first member of its name.\n"},
}};

// The program name printed in the usage lines.
constexpr std::string_view kProgram = "quillmere-cli";

// Starts with a blank line so it separates itself from whatever text precedes it. It is appended
// to the general help and to each command's help when the command accepts --color.
constexpr std::string_view kColourHelp =
    "\n--color=WHEN colours the JSON that parse, reformat, format, minify, textformat,\n"
    "textminify, from-bson and jsonpath write: auto (the default) on a terminal unless\n"
    "NO_COLOR is set, always (also --color alone) or never.\n";

// A linear search for an exact, case-sensitive match. It returns null for an unknown word: "Parse"
// or "--foo" both give nullptr.
const TCommandInfo* FindCommand(std::string_view name) {
  for (const TCommandInfo& info : kCommands) {
    if (info.Name == name) return &info;
  }
  return nullptr;
}

// Requires that `command` has a row, since the result of find_if is dereferenced unchecked.
// UsageText and WritesJson therefore deal with Help, Version, Completions and Manual before
// calling this.
const TCommandInfo& InfoOf(TCommand command) {
  return *std::find_if(kCommands.begin(), kCommands.end(),
                       [command](const TCommandInfo& info) { return info.Command == command; });
}

}  // namespace

// The global flags count only as the first argument. Otherwise the first word must name a command;
// after it, options and positionals may mix freely, and the positionals are then checked against
// the command's counts and assigned by the command's own order.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine line;
  // No command is known yet, so the error carries none and the general usage applies.
  if (arguments.empty()) throw EUsageError("no command given", std::nullopt);
  const std::string& first = arguments[0];
  if (first == "--help" || first == "-h") {
    if (arguments.size() > 1) throw EUsageError("--help takes no arguments", std::nullopt);
    line.Command = TCommand::Help;
    return line;
  }
  if (first == "--version") {
    if (arguments.size() > 1) throw EUsageError("--version takes no arguments", std::nullopt);
    line.Command = TCommand::Version;
    return line;
  }
  if (first == "--completions") {
    // Exactly one argument, the shell, must follow.
    if (arguments.size() != 2) throw EUsageError("--completions takes a shell", std::nullopt);
    line.Command = TCommand::Completions;
    line.Shell = arguments[1];
    // The same check CompletionScript makes, done here so a bad shell fails as a usage error
    // before any output starts.
    if (line.Shell != "bash" && line.Shell != "zsh" && line.Shell != "fish") {
      throw EUsageError("unknown shell '" + line.Shell + "' (bash, zsh or fish)", std::nullopt);
    }
    return line;
  }
  if (first == "--manual") {
    if (arguments.size() > 1) throw EUsageError("--manual takes no arguments", std::nullopt);
    line.Command = TCommand::Manual;
    return line;
  }
  const TCommandInfo* info = FindCommand(first);
  if (info == nullptr) throw EUsageError("unknown command '" + first + "'", std::nullopt);
  line.Command = info->Command;
  // Throws and never returns. The error carries the command, so the usage shown with it can be
  // that command's own.
  const auto fail = [info](const std::string& what) {
    throw EUsageError(std::string(info->Name) + ": " + what, info->Command);
  };

  std::vector<std::string> positional;
  bool options_end = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // "-" (standard input) and any word that does not start with '-' are positionals. After "--"
    // every word is one, so "parse -- -x.json" reads a file named -x.json.
    if (options_end || argument == "-" || !argument.starts_with("-")) {
      positional.push_back(argument);
      continue;
    }
    // "--" itself is consumed and is not kept as a positional.
    if (argument == "--") {
      options_end = true;
    } else if (argument == "--help" || argument == "-h") {
      // Every command accepts --help. The loop continues, so a later unknown option still fails.
      line.Help = true;
    } else if (argument == "--compact" && (info->Options & kCompact) != 0) {
      line.Compact = true;
    } else if (argument == "--utf16" && (info->Options & kUtf16) != 0) {
      line.Utf16 = true;
    } else if (argument == "--indent" && (info->Options & kIndent) != 0) {
      line.Indent = true;
    } else if (argument == "--hex" && (info->Options & kHex) != 0) {
      line.Hex = true;
    } else if (argument == "--lines" && (info->Options & kLines) != 0) {
      line.Lines = true;
    } else if (argument == "--paths" && (info->Options & kPaths) != 0) {
      line.Paths = true;
    } else if (argument == "--first" && (info->Options & kFirst) != 0) {
      line.First = true;
    } else if (argument == "--jsonl" && (info->Options & kJsonLines) != 0) {
      line.JsonLines = true;
    } else if ((info->Options & kColour) != 0 &&
               (argument == "--color" || argument.starts_with("--color="))) {
      // --color alone means always, as with ls and grep.
      const std::string_view when =
          argument == "--color" ? std::string_view("always") : std::string_view(argument).substr(8);
      if (when == "auto") {
        line.Colour = TColourMode::Auto;
      } else if (when == "always") {
        line.Colour = TColourMode::Always;
      } else if (when == "never") {
        line.Colour = TColourMode::Never;
      } else {
        fail("unknown --color '" + std::string(when) + "' (auto, always or never)");
      }
    } else if (argument == "--summary" && (info->Options & kSummary) != 0) {
      line.Summary = true;
    } else if (argument == "--numbers-as-text" && (info->Options & kNumbersAsText) != 0) {
      line.NumbersAsText = true;
    } else if ((info->Options & kName) != 0 &&
               (argument == "--name" || argument.starts_with("--name="))) {
      if (argument == "--name") {
        // --name as the last word has no value to take. Otherwise ++i takes the next word whatever
        // it starts with, so "--name -x" names the writer "-x".
        if (i + 1 == arguments.size()) fail("--name needs a value");
        line.Name = arguments[++i];
      } else {
        line.Name = argument.substr(7);
      }
    } else {
      // Reached by short options other than -h and by long options the command's mask lacks, such
      // as "tree --compact".
      fail("unknown option '" + argument + "'");
    }
  }
  // Help skips the argument counts, so "query --help" needs no PATH.
  if (line.Help) return line;

  const auto count = static_cast<int>(positional.size());
  // These bounds are what make the unchecked positional[next++] reads below stay in range. For
  // example, jsonpath has min = max = 2, so positional[1] always exists.
  if (count < info->MinArguments) fail("missing argument");
  if (count > info->MaxArguments) fail("unexpected argument '" + positional.back() + "'");
  std::size_t next = 0;
  // MinArguments 1 guarantees that the kind, always the first positional, is present.
  if (line.Command == TCommand::CodeGen) {
    const std::string& kind = positional[next++];
    if (kind == "writer") {
      line.CodeKind = TCodeKind::Writer;
    } else if (kind == "builder") {
      line.CodeKind = TCodeKind::Builder;
    } else if (kind == "string") {
      line.CodeKind = TCodeKind::String;
      // All options were read before this point, so --name is refused whether it came before or
      // after "string".
      if (line.Name) fail("string takes no --name");
    } else {
      fail("unknown kind '" + kind + "' (writer, builder or string)");
    }
  }
  // With a count of 2 the file comes first and the path second. With 1 the only word is the path,
  // and File keeps its default.
  if (line.Command == TCommand::Query) {
    // query PATH reads standard input; query FILE PATH the file.
    if (count == 2) line.File = positional[next++];
    line.Path = positional[next++];
  }
  // Takes the next unread positional as the file. Traced: codegen writer f.json → next is 1, so
  // File is f.json. diff A B → File is A, and Second below is B.
  if (next < positional.size()) line.File = positional[next++];
  // jsonpath FILE QUERY: the file first, unlike query [FILE] PATH.
  if (line.Command == TCommand::JsonPath) line.Query = positional[next++];
  // MinArguments 2 for diff and patch guarantees that positional[1] is there for Second.
  if (line.Command == TCommand::Diff || line.Command == TCommand::Patch) {
    line.Second = positional[next++];
    if (line.File == "-" && line.Second == "-") fail("only one of the files can be standard input");
  }
  return line;
}

// The help of one command when `command` names one with a row. Otherwise, null or one of the four
// global commands, it returns the general help.
std::string UsageText(std::optional<TCommand> command) {
  std::string text;
  if (command && *command != TCommand::Help && *command != TCommand::Version &&
      *command != TCommand::Completions && *command != TCommand::Manual) {
    const TCommandInfo& info = InfoOf(*command);
    text.append("Usage: ").append(kProgram).append(" ").append(info.Synopsis).append("\n\n");
    text.append(info.Help);
    // jsonpath always names its FILE, and its help says so.
    if (info.Command != TCommand::JsonPath && info.Command != TCommand::Diff &&
        info.Command != TCommand::Patch) {
      text.append("\nFILE is a path, or - or nothing for standard input.\n");
    }
    if ((info.Options & kColour) != 0) text.append(kColourHelp);
    return text;
  }
  // The general help: two usage lines, then each command's synopsis and summary, then the colour,
  // JSON Lines and exit status notes.
  text.append("Usage: ").append(kProgram).append(" COMMAND [OPTIONS] [FILE]\n");
  text.append("       ").append(kProgram).append(" --help | --version | COMMAND --help\n\n");
  text.append("Formats, checks and converts JSON with the libraries of the Quillmere viewer.\n");
  text.append("FILE is a path, or - or nothing for standard input; the result goes to\n");
  text.append("standard output as UTF-8.\n\nCommands:\n");
  for (const TCommandInfo& info : kCommands) {
    text.append("  ").append(info.Synopsis).append("\n");
    text.append("      ").append(info.Summary).append("\n");
  }
  text.append(kColourHelp);
  text.append(
      "\nJSON Lines (--jsonl): a line that cannot be read is rejected as \"line N: \" and the\n"
      "message.\n"
      "\nExit status: 0 on success; 1 when the input is rejected (the message goes to standard\n"
      "error); 2 for a command line that does not fit the usage. diff exits with 1 when the\n"
      "documents differ and 3 when a file cannot be read or parsed.\n");
  return text;
}

// True for a command whose output is JSON that may be coloured. The global commands have no row,
// so they are answered before InfoOf is reached.
bool WritesJson(const TCommandLine& line) {
  switch (line.Command) {
    case TCommand::Help:
    case TCommand::Version:
    case TCommand::Completions:
    case TCommand::Manual:
      return false;
    case TCommand::JsonPath:
      // --paths with --lines or --first prints the paths as plain text.
      return !(line.Paths && (line.Lines || line.First));
    default:
      // Tree, query, to-bson, codegen and diff lack kColour and so answer false.
      return (InfoOf(line.Command).Options & kColour) != 0;
  }
}

// `no_color` and `term` are the NO_COLOR and TERM values, where null means unset. Help output and
// non-JSON output never get colour, even with --color=always.
bool UsesColour(const TCommandLine& line, bool terminal, const char* no_color, const char* term) {
  if (line.Help || !WritesJson(line)) return false;
  switch (line.Colour) {
    case TColourMode::Always:
      return true;
    case TColourMode::Never:
      return false;
    case TColourMode::Auto:
      break;
  }
  // NO_COLOR counts only when not empty: with NO_COLOR="" on a terminal, auto still colours.
  // TERM=dumb turns auto off.
  const bool no_color_set = no_color != nullptr && *no_color != '\0';
  const bool dumb = term != nullptr && std::string_view(term) == "dumb";
  return terminal && !no_color_set && !dumb;
}

namespace {

// The options of a command, in the order of kOptions, and --help.
std::vector<const TOptionInfo*> OptionsOf(const TCommandInfo& info) {
  // Callers add --help to this list themselves.
  std::vector<const TOptionInfo*> options;
  for (const TOptionInfo& option : kOptions) {
    if ((info.Options & option.Bit) != 0) options.push_back(&option);
  }
  return options;
}

// `text` inside single quotes of a POSIX shell ('\'' for a quote).
std::string ShellQuoted(std::string_view text) {
  // A quote closes the quoted run, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted.append("'\\''");
    } else {
      quoted.push_back(c);
    }
  }
  return quoted.append("'");
}

// `text` inside single quotes of fish (\' and \\).
std::string FishQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted.append("'");
}

// `words` separated by spaces.
template <typename Range, typename Name>
std::string Joined(const Range& words, Name name) {
  // `name` maps each element to text, so one helper serves both the command rows and plain word
  // lists. For example, kColourModes with Itself gives "auto always never".
  std::string text;
  for (const auto& word : words) {
    if (!text.empty()) text.push_back(' ');
    text.append(name(word));
  }
  return text;
}

// The identity mapping for Joined over lists of words.
std::string_view Itself(std::string_view word) {
  return word;
}

// A bash function that completes the command name as the first word, then the chosen command's
// options, codegen's kind, --color values and file names.
std::string BashCompletion() {
  // Only the command names are taken from the table here; --help and --version are listed
  // literally.
  std::string text =
      "# bash completion for quillmere-cli, written by quillmere-cli --completions bash\n"
      "_quillmere_cli() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  # The word being completed as typed: bash splits --color=WHEN at the \"=\".\n"
      "  local line=${COMP_LINE:0:COMP_POINT}\n"
      "  local word=${line##*[[:space:]]}\n"
      "  COMPREPLY=()\n"
      "  if ((COMP_CWORD == 1)); then\n"
      "    COMPREPLY=($(compgen -W '--help --version " +
      Joined(kCommands, [](const TCommandInfo& info) { return info.Name; }) +
      "' -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  local options= kinds=\n"
      "  case ${COMP_WORDS[1]} in\n";
  // One case branch per command sets its option list. --color is written as "--color=" so that
  // completing it leaves the cursor after the "=" (see compopt -o nospace below).
  for (const TCommandInfo& info : kCommands) {
    text.append("    ").append(info.Name).append(") options='");
    for (const TOptionInfo* option : OptionsOf(info)) {
      text.append(option->Name).append(option->Bit == kColour ? "= " : " ");
    }
    text.append("--help'");
    // Only codegen sets kinds, and the script offers them at word 2 alone, the kind's place on the
    // command line.
    if (info.Command == TCommand::CodeGen) {
      text.append(" kinds='").append(Joined(kCodeKinds, Itself)).append("'");
    }
    text.append(" ;;\n");
  }
  // An unknown command completes nothing. When COMP_WORDBREAKS holds "=", bash has already split
  // "--color=" off the word, so the values are offered without the prefix. The word after --name
  // gets no completion.
  text.append(
      "    *) return ;;\n"
      "  esac\n"
      "  if [[ $word == --color=* ]]; then\n"
      "    local when=${word#--color=} prefix=--color=\n"
      "    [[ $COMP_WORDBREAKS == *=* ]] && prefix=\n"
      "    COMPREPLY=($(compgen -P \"$prefix\" -W '" +
      Joined(kColourModes, Itself) +
      "' -- \"$when\"))\n"
      "    return\n"
      "  fi\n"
      "  [[ $prev == --name ]] && return\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "    [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace\n"
      "    return\n"
      "  fi\n"
      "  if [[ -n $kinds && $COMP_CWORD -eq 2 ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$kinds\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  compopt -o filenames\n"
      "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "}\n"
      "complete -F _quillmere_cli quillmere-cli\n");
  return text;
}

// A zsh function: the first word is chosen from name:summary pairs. Then the words are shifted so
// that _arguments sees the command's own arguments from position 1.
std::string ZshCompletion() {
  std::string text =
      "#compdef quillmere-cli\n"
      "# zsh completion for quillmere-cli, written by quillmere-cli --completions zsh\n"
      "_quillmere_cli() {\n"
      "  local -a commands\n"
      "  commands=(\n";
  // Each pair is shell-quoted, because summaries hold spaces and may hold quotes.
  for (const TCommandInfo& info : kCommands) {
    text.append("    ")
        .append(ShellQuoted(std::string(info.Name) + ":" + std::string(info.Summary)))
        .append("\n");
  }
  text.append(
      "  )\n"
      "  if ((CURRENT == 2)); then\n"
      "    _describe -t commands 'quillmere-cli command' commands\n"
      "    compadd -- --help --version\n"
      "    return\n"
      "  fi\n"
      "  local command=$words[2]\n"
      "  shift words\n"
      "  ((CURRENT--))\n"
      "  case $command in\n");
  for (const TCommandInfo& info : kCommands) {
    // One _arguments spec per option: a summary in brackets, a value name for --name, and for
    // --color a value that must follow "=" in the same word.
    text.append("    ").append(info.Name).append(")\n      _arguments -s");
    for (const TOptionInfo* option : OptionsOf(info)) {
      std::string described(option->Name);
      if (option->Bit == kColour) {
        described.append("=-[").append(option->Summary).append("]:when:(");
        described.append(Joined(kColourModes, Itself)).append(")");
      } else if (!option->Value.empty()) {
        described.append("[")
            .append(option->Summary)
            .append("]:")
            .append(option->Value)
            .append(":");
      } else {
        described.append("[").append(option->Summary).append("]");
      }
      text.append(" ").append(ShellQuoted(described));
    }
    // -h and --help exclude each other once either is given.
    text.append(" '(-h --help)'{-h,--help}'[the help of the command]'");
    if (info.Command == TCommand::CodeGen) {
      // The first positional of codegen completes from the three kinds; every later word completes
      // as a file.
      text.append(" ").append(ShellQuoted("1:kind:(" + Joined(kCodeKinds, Itself) + ")"));
    }
    text.append(" '*:file:_files' ;;\n");
  }
  text.append(
      "  esac\n"
      "}\n"
      "_quillmere_cli \"$@\"\n");
  return text;
}

// A fish script. A global -f turns off file completion; each command's block ends with -F, which
// turns it back on once that command has been seen.
std::string FishCompletion() {
  const std::string complete = "complete -c quillmere-cli";
  std::string text =
      "# fish completion for quillmere-cli, written by quillmere-cli --completions fish\n" +
      complete + " -f\n" + complete + " -n __fish_use_subcommand -l help -d 'every command'\n" +
      complete + " -n __fish_use_subcommand -l version -d 'the version'\n";
  // Command names are offered only while no subcommand has been typed.
  for (const TCommandInfo& info : kCommands) {
    text.append(complete)
        .append(" -n __fish_use_subcommand -a ")
        .append(info.Name)
        .append(" -d ")
        .append(FishQuoted(info.Summary))
        .append("\n");
  }
  for (const TCommandInfo& info : kCommands) {
    const std::string when =
        " -n " + FishQuoted("__fish_seen_subcommand_from " + std::string(info.Name));
    // fish takes long option names without their leading "--", hence substr(2). An option with a
    // value gets -x, so it needs an argument and offers no files; --color offers the three modes.
    for (const TOptionInfo* option : OptionsOf(info)) {
      text.append(complete).append(when).append(" -l ").append(option->Name.substr(2));
      if (option->Bit == kColour) {
        text.append(" -x -a ").append(FishQuoted(Joined(kColourModes, Itself)));
      } else if (!option->Value.empty()) {
        text.append(" -x");
      }
      text.append(" -d ").append(FishQuoted(option->Summary)).append("\n");
    }
    text.append(complete).append(when).append(" -l help -s h -d 'the help of the command'\n");
    if (info.Command == TCommand::CodeGen) {
      text.append(complete)
          .append(when)
          .append(" -a ")
          .append(FishQuoted(Joined(kCodeKinds, Itself)))
          .append("\n");
    }
    text.append(complete).append(when).append(" -F\n");
  }
  return text;
}

// `text` as roff text: backslashes and minus signs escaped, a line starting with a
// control character guarded.
std::string Roff(std::string_view text) {
  // \e prints a backslash and \- a minus that can be copied as an option dash. A '.' or '\'' at
  // the start of a line gets \& first, so roff does not read the line as a request: ".x" becomes
  // "\&.x".
  std::string out;
  bool line_start = true;
  for (const char c : text) {
    if (line_start && (c == '.' || c == '\'')) out.append("\\&");
    if (c == '\\') {
      out.append("\\e");
    } else if (c == '-') {
      out.append("\\-");
    } else {
      out.push_back(c);
    }
    // Only the first character after a newline (or of the text) can start a request.
    line_start = c == '\n';
  }
  return out;
}

}  // namespace

// Repeats the shell check of ParseCommandLine, so a direct caller also gets a usage error for any
// name other than the three.
std::string CompletionScript(const std::string& shell) {
  if (shell == "bash") return BashCompletion();
  if (shell == "zsh") return ZshCompletion();
  if (shell == "fish") return FishCompletion();
  throw EUsageError("unknown shell '" + shell + "' (bash, zsh or fish)", std::nullopt);
}

std::string ManualPage(const std::string& version) {
  // Only the version is run through Roff; the fixed text around it is escaped by hand.
  std::string text = ".TH QUILLMERE\\-CLI 1 \"\" \"quillmere-cli " + Roff(version) +
                     "\" \"User Commands\"\n"
                     ".SH NAME\n"
                     "quillmere\\-cli \\- format, check and convert JSON\n"
                     ".SH SYNOPSIS\n"
                     ".B quillmere\\-cli\n"
                     ".I COMMAND\n"
                     "[\\fIOPTIONS\\fR] [\\fIFILE\\fR]\n"
                     ".br\n"
                     ".B quillmere\\-cli\n"
                     "\\-\\-help | \\-\\-version | \\fICOMMAND\\fR \\-\\-help\n"
                     ".SH DESCRIPTION\n"
                     "Formats, checks and converts JSON with the libraries of the Quillmere\n"
                     "viewer. FILE is a path, or \\- or nothing for standard input (jsonpath\n"
                     "names it always); the result goes to standard output as UTF\\-8.\n"
                     ".SH COMMANDS\n";
  for (const TCommandInfo& info : kCommands) {
    text.append(".TP\n.B ").append(Roff(info.Synopsis)).append("\n");
    // Blank lines of the help become paragraph breaks; indented lines (examples, tables)
    // keep their layout.
    std::string_view help = info.Help;
    bool literal = false;
    while (!help.empty()) {
      const std::size_t end = help.find('\n');
      const std::string_view one = help.substr(0, end);
      // Each help text ends with a newline, so its last line is consumed here and the loop stops
      // without an extra empty line.
      help.remove_prefix(end == std::string_view::npos ? help.size() : end + 1);
      const bool indented = one.starts_with("  ");
      if (indented && !literal) text.append(".RS\n.nf\n");
      if (!indented && literal) {
        // Back to the command's indented paragraph (a blank line starts one anyway).
        text.append(".fi\n.RE\n");
        if (!one.empty()) text.append(".IP\n");
      }
      literal = indented;
      if (one.empty()) {
        text.append(".IP\n");
      } else {
        text.append(Roff(one)).append("\n");
      }
    }
    // Closes the literal block when a help ends on an indented line.
    if (literal) text.append(".fi\n.RE\n");
    const auto options = OptionsOf(info);
    if (!options.empty()) {
      // Option values such as NAME or WHEN are set in italics: --color's is joined by "=",
      // --name's by a space.
      text.append(".IP\nOptions:\n");
      for (const TOptionInfo* option : options) {
        text.append(".br\n\\fB").append(Roff(option->Name)).append("\\fR");
        if (!option->Value.empty()) {
          text.append(option->Bit == kColour ? "=" : " ")
              .append("\\fI")
              .append(option->Value)
              .append("\\fR");
        }
        text.append(" \\- ").append(Roff(option->Summary)).append("\n");
      }
    }
  }
  // The closing sections are fixed text written with roff escapes by hand.
  text.append(
      ".SH ENVIRONMENT\n"
      ".TP\n.B NO_COLOR\n"
      "When set and not empty, \\-\\-color=auto (the default) does not colour.\n"
      ".TP\n.B QUILLMERE_LARGE_PAGES\n"
      "0 keeps the program from starting itself again with transparent huge pages.\n"
      ".SH EXIT STATUS\n"
      "0 on success; 1 when the input is rejected (the message goes to standard error);\n"
      "2 for a command line that does not fit the usage.\n"
      ".SH EXAMPLES\n"
      ".nf\n"
      "quillmere\\-cli tree doc.json\n"
      "quillmere\\-cli query doc.json \\(aq$.array[2]\\(aq\n"
      "quillmere\\-cli reformat \\-\\-indent < doc.json\n"
      "quillmere\\-cli jsonpath doc.json \\(aq$..book[?@.price < 10].title\\(aq\n"
      ".fi\n"
      ".SH SEE ALSO\n"
      ".BR quillmere (1)\n");
  return text;
}

}  // namespace quillmere::cli
