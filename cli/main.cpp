// quillmere-cli: formats, checks and converts JSON from a terminal or a script with the
// libraries of the Quillmere viewer and its display-free logic.
//
// Exit status: 0 on success; 1 for an error of the libraries (or of reading the input or
// writing the output), whose message goes alone on one line to standard error; 2 for a
// command line that does not fit the usage, which then goes to standard error. diff exits
// with 0 for equal documents, 1 for different ones and 3 for an error (diff(1)'s convention).
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/build_version.h"
#include "cli/cli_io.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "log/q4log.h"
#include "platform/exception.h"
#include "platform/large_pages.h"
#include "platform/utf.h"

namespace {

// "quillmere-cli VERSION", with the git revision it was built from when known.
std::string VersionLine() {
  using namespace quillmere::cli;
  std::string line = "quillmere-cli " + std::string(kBuildVersion);
  if (!kBuildRevision.empty()) line.append(" (").append(kBuildRevision).append(")");
  return line.append("\n");
}

void PrintError(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// The message of an error, alone on one line of standard error.
void ReportError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const quillmere::Exception& e) {
    PrintError(quillmere::utf::Utf16ToUtf8(e.Message()));
  } catch (const std::bad_alloc&) {
    PrintError("Out of memory");
  } catch (const std::exception& e) {
    PrintError(e.what());
  }
}

int Run(int argc, char** argv) {
  using namespace quillmere::cli;
  TCommandLine line;
  try {
    line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const EUsageError& e) {
    std::fprintf(stderr, "quillmere-cli: %s\n\n%s", e.what(), UsageText(e.Command).c_str());
    return 2;
  }
  TStandardOutput out;
  int status = 0;
  if (line.Command == TCommand::Help || line.Help) {
    const std::string usage = UsageText(line.Command);
    out.Write(usage.data(), usage.size());
  } else if (line.Command == TCommand::Version) {
    const std::string version = VersionLine();
    out.Write(version.data(), version.size());
  } else if (line.Command == TCommand::Completions || line.Command == TCommand::Manual) {
    // The shell was checked with the command line.
    const std::string text = line.Command == TCommand::Manual
                                 ? ManualPage(std::string(kBuildVersion))
                                 : CompletionScript(line.Shell);
    out.Write(text.data(), text.size());
  } else {
    if (UsesColour(line, ::isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR"),
                   std::getenv("TERM"))) {
      out.ColourJson();
    }
    try {
      status = RunCommand(line, out);
    } catch (...) {
      // diff follows diff(1): trouble is 3, since 1 means that the documents differ.
      if (line.Command != TCommand::Diff) throw;
      ReportError(std::current_exception());
      return 3;
    }
    out.FinishColour();
  }
  out.Flush();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  quillmere::platform::RestartWithLargePages(argv);
  try {
    // The logger starts before anything else and is destroyed last, which stops its writer
    // thread and writes out what is still queued.
    const quillmere::log::TLogLifetime logging;
    // The writer code generator writes floats with the user's decimal separator, as the
    // viewer (whose toolkit takes the user's locale) does.
    std::setlocale(LC_NUMERIC, "");
    return Run(argc, argv);
  } catch (...) {
    ReportError(std::current_exception());
  }
  return 1;
}
