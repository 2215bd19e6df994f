// The command line of quillmere-cli: COMMAND [OPTIONS] [FILE].
//
// Options may stand anywhere after the command; "--" ends them, so that a later argument
// starting with "-" is taken as it is. FILE is a path, or "-" or nothing for standard input.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmere::cli {

enum class TCommand {
  Help,         // --help without a command
  Version,      // --version
  Completions,  // --completions SHELL (not in the help: for packagers)
  Manual,       // --manual (not in the help: the manual page, for packagers)
  Parse,
  Tree,
  Query,
  Reformat,
  Format,
  Minify,
  TextFormat,
  TextMinify,
  ToBson,
  FromBson,
  CodeGen,
  JsonPath,
  Diff,
  Patch,
};

enum class TCodeKind { Writer, Builder, String };

// --color=WHEN of the commands whose output is JSON text.
enum class TColourMode { Auto, Always, Never };

struct TCommandLine {
  TCommand Command = TCommand::Help;
  // COMMAND --help: the command's own help instead of running it.
  bool Help = false;
  bool Compact = false;  // parse --compact
  bool Utf16 = false;    // parse --utf16
  bool Indent = false;   // reformat, from-bson --indent
  bool Hex = false;      // to-bson, from-bson --hex
  TCodeKind CodeKind = TCodeKind::Writer;
  std::optional<std::string> Name;  // codegen --name
  bool Lines = false;               // jsonpath --lines
  bool Paths = false;               // jsonpath --paths
  bool First = false;               // jsonpath --first
  bool JsonLines = false;           // parse, tree, jsonpath, to-bson --jsonl
  bool Summary = false;             // diff --summary
  bool NumbersAsText = false;       // diff --numbers-as-text
  std::string File = "-";
  std::string Second;  // diff B, patch PATCH
  std::string Path;    // query
  std::string Query;   // jsonpath
  TColourMode Colour = TColourMode::Auto;
  std::string Shell;  // --completions
};

// A command line that does not fit the commands: `what` says why; `Command` is the command
// it was meant for, or none when the command itself is missing or unknown.
class EUsageError : public std::runtime_error {
 public:
  EUsageError(const std::string& what, std::optional<TCommand> command)
      : std::runtime_error(what), Command(command) {}
  std::optional<TCommand> Command;
};

// Reads the arguments after the program name. Raises EUsageError.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage of every command (command absent) or the help of one command, ending in LF.
std::string UsageText(std::optional<TCommand> command);

// Whether the command writes JSON text (then --color applies): parse, reformat, format,
// minify, textformat, textminify, from-bson, and jsonpath unless it prints plain paths.
bool WritesJson(const TCommandLine& line);

// Whether the output of `line` is coloured: --color=always, or --color=auto (the default)
// when standard output is a terminal (`terminal`), NO_COLOR is unset or empty and TERM is
// not "dumb". Never for a command that does not write JSON.
bool UsesColour(const TCommandLine& line, bool terminal, const char* no_color, const char* term);

// The completion script of `shell` ("bash", "zsh" or "fish") for every command and option
// of the command table. Raises EUsageError for another shell.
std::string CompletionScript(const std::string& shell);

// The manual page quillmere-cli(1) in roff, from the command table and `version`.
std::string ManualPage(const std::string& version);

}  // namespace quillmere::cli
