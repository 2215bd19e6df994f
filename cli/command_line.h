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
  Help,     // --help without a command
  Version,  // --version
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
  bool Summary = false;             // diff --summary
  bool NumbersAsText = false;       // diff --numbers-as-text
  std::string File = "-";
  std::string Second;  // diff B, patch PATCH
  std::string Path;    // query
  std::string Query;   // jsonpath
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

}  // namespace quillmere::cli
