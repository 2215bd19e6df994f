// Running one command of quillmere-cli.
#pragma once

#include "cli/command_line.h"

namespace quillmere::cli {

class TStandardOutput;

// Runs `line` (not Help or Version), writing its result to `out`. The errors of the
// libraries and of reading the input pass through; nothing has been written then unless
// the error came from writing the output itself.
void RunCommand(const TCommandLine& line, TStandardOutput& out);

}  // namespace quillmere::cli
