// Running one command of quillmere-cli.
#pragma once

#include "cli/command_line.h"

namespace quillmere::cli {

class TStandardOutput;

// Runs `line` (not Help or Version), writing its result to `out`, and gives the exit status
// (0, or 1 for diff when the documents differ). The errors of the libraries and of reading
// the input pass through; nothing has been written then unless the error came from writing
// the output itself.
int RunCommand(const TCommandLine& line, TStandardOutput& out);

}  // namespace quillmere::cli
