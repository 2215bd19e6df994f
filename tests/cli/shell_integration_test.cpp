// What quillmere-cli gives the system around it: --version, the shell completions and the
// manual page written from its command table.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace quillmere::testing {
namespace {

// The commands as the general help lists them ("\n  NAME ..." lines before the summaries).
std::vector<std::string> HelpCommands() {
  const std::string help = RunCli({"--help"}, "").Out;
  std::vector<std::string> commands;
  const std::regex line(R"(\n  ([a-z-]+)[ \n])");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), line); it != std::sregex_iterator();
       ++it) {
    commands.push_back((*it)[1]);
  }
  return commands;
}

// The options of a command as its help names them: those of its synopsis, --color when
// the help offers it, and --help.
std::set<std::string> HelpOptions(const std::string& command) {
  const std::string help = RunCli({command, "--help"}, "").Out;
  const std::string usage = help.substr(0, help.find('\n'));
  std::set<std::string> options{"--help"};
  const std::regex option(R"(--[a-z0-9]+)");
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  if (help.find("\n--color=WHEN colours") != std::string::npos) options.insert("--color");
  return options;
}

std::string Completion(const std::string& shell) {
  const TCliRun run = RunCli({"--completions", shell}, "");
  EXPECT_EQ(run.ExitCode, 0) << shell << ": " << run.Err;
  return run.Out;
}

// The line of `script` that starts with `start`, or empty.
std::string LineStarting(const std::string& script, const std::string& start) {
  const std::size_t at = script.find("\n" + start);
  if (at == std::string::npos) return {};
  return script.substr(at + 1, script.find('\n', at + 1) - at - 1);
}

TEST(CliShellIntegration, VersionOfTheBuild) {
  const TCliRun run = RunCli({"--version"}, "");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Err, "");
  // The project's version, then the git revision of the checkout when it was built from one.
  const std::regex version("quillmere-cli " +
                           std::regex_replace(QUILLMERE_VERSION, std::regex(R"(\.)"), R"(\.)") +
                           R"(( \([0-9A-Za-z._-]+\))?\n)");
  EXPECT_TRUE(std::regex_match(run.Out, version)) << run.Out;
  EXPECT_EQ(RunCli({"--version", "x"}, "").ExitCode, 2);
}

// Every command of the table and every option of each command is completed in every shell.
TEST(CliShellIntegration, CompletionsListEveryCommandAndOption) {
  const std::vector<std::string> commands = HelpCommands();
  ASSERT_EQ(commands.size(), 14u);
  const std::string bash = Completion("bash");
  const std::string zsh = Completion("zsh");
  const std::string fish = Completion("fish");
  const std::string first_words = LineStarting(bash, "    COMPREPLY=($(compgen -W '--help");
  for (const std::string& command : commands) {
    EXPECT_TRUE(std::regex_search(first_words, std::regex(" " + command + "[ ']"))) << command;
    EXPECT_NE(zsh.find("\n    '" + command + ":"), std::string::npos) << command;
    EXPECT_NE(fish.find("-n __fish_use_subcommand -a " + command + " "), std::string::npos)
        << command;
    const std::string bash_line = LineStarting(bash, "    " + command + ") options='");
    const std::string zsh_line =
        LineStarting(zsh.substr(zsh.find("\n    " + command + ")\n")), "      _arguments");
    for (const std::string& option : HelpOptions(command)) {
      EXPECT_NE(bash_line.find(option), std::string::npos) << command << " " << option;
      EXPECT_NE(zsh_line.find(option), std::string::npos) << command << " " << option;
      EXPECT_NE(fish.find("__fish_seen_subcommand_from " + command + "' -l " + option.substr(2)),
                std::string::npos)
          << command << " " << option;
    }
  }
  const TCliRun unknown = RunCli({"--completions", "tcsh"}, "");
  EXPECT_EQ(unknown.ExitCode, 2);
  EXPECT_TRUE(unknown.Err.starts_with("quillmere-cli: unknown shell 'tcsh' (bash, zsh or fish)\n"))
      << unknown.Err;
}

// Runs `command` in `shell`, with its standard output as the result.
std::string RunShell(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

bool HasProgram(const std::string& name) {
  return RunShell("command -v " + name + " >/dev/null 2>&1 && echo yes") == "yes\n";
}

// The bash completion, run as bash would run it on a line typed so far.
TEST(CliShellIntegration, BashCompletesTheLineTyped) {
  if (!HasProgram("bash")) GTEST_SKIP() << "no bash";
  const TScratchDir scratch;
  const std::string script = scratch.Write("completion.bash", Completion("bash")).string();
  struct TCase {
    std::string Line;                // up to the cursor
    std::vector<std::string> Words;  // as bash splits it (COMP_WORDBREAKS has "=")
    std::string Replies;
  };
  const TCase cases[] = {
      {"quillmere-cli pa", {"quillmere-cli", "pa"}, "parse\npatch\n"},
      {"quillmere-cli --v", {"quillmere-cli", "--v"}, "--version\n"},
      {"quillmere-cli parse --c", {"quillmere-cli", "parse", "--c"}, "--compact\n--color=\n"},
      {"quillmere-cli parse --color=al",
       {"quillmere-cli", "parse", "--color", "=", "al"},
       "always\n"},
      {"quillmere-cli codegen b", {"quillmere-cli", "codegen", "b"}, "builder\n"},
      {"quillmere-cli jsonpath --f", {"quillmere-cli", "jsonpath", "--f"}, "--first\n"},
      {"quillmere-cli codegen writer --name ",
       {"quillmere-cli", "codegen", "writer", "--name", ""},
       ""},
  };
  for (const TCase& row : cases) {
    std::string words;
    for (const std::string& word : row.Words) words += "'" + word + "' ";
    const std::string command =
        "bash --norc -c 'source \"$0\"; COMP_WORDS=(" +
        std::regex_replace(words, std::regex("'"), "'\\''") +
        "); COMP_CWORD=" + std::to_string(row.Words.size() - 1) +
        "; COMP_LINE=\"$1\"; COMP_POINT=${#1}; "
        "_quillmere_cli 2>/dev/null; printf \"%s\\n\" \"${COMPREPLY[@]}\"' " +
        script + " '" + row.Line + "'";
    std::string replies = RunShell(command);
    if (replies == "\n") replies.clear();
    EXPECT_EQ(replies, row.Replies) << row.Line;
  }
}

// The scripts of the shells that are installed read without a syntax error.
TEST(CliShellIntegration, CompletionScriptsParse) {
  const TScratchDir scratch;
  for (const std::string shell : {"bash", "zsh", "fish"}) {
    if (!HasProgram(shell)) continue;
    const std::string script = scratch.Write(shell, Completion(shell)).string();
    EXPECT_EQ(RunShell(shell + " -n " + script + " 2>&1 && echo ok"), "ok\n") << shell;
  }
}

TEST(CliShellIntegration, ManualPageHasEveryCommand) {
  const TCliRun run = RunCli({"--manual"}, "");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(run.Out.starts_with(".TH QUILLMERE\\-CLI 1 ")) << run.Out.substr(0, 80);
  EXPECT_NE(run.Out.find("quillmere-cli " QUILLMERE_VERSION), std::string::npos);
  for (const std::string& command : HelpCommands()) {
    // The synopsis of its help, as roff writes it (a minus sign escaped).
    const std::string help = RunCli({command, "--help"}, "").Out;
    std::string synopsis = help.substr(21, help.find('\n') - 21);  // after "Usage: quillmere-cli "
    synopsis = std::regex_replace(synopsis, std::regex("-"), "\\-");
    EXPECT_NE(run.Out.find("\n.B " + synopsis + "\n"), std::string::npos) << synopsis;
  }
  // No line of text starts with a roff control character.
  const std::regex stray(R"(\n['.][^A-Za-z\\])");
  EXPECT_FALSE(std::regex_search(run.Out, stray));
}

}  // namespace
}  // namespace quillmere::testing
