// Runs the built quillmere-cli as a child process and collects what it did.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace quillmere::testing {

struct TCliRun {
  std::string Out;
  std::string Err;
  int ExitCode = -1;  // -1 when ended by a signal
  int Signal = 0;     // the signal that ended it, or 0
};

// A scratch folder for one test, removed with the object.
class TScratchDir {
 public:
  TScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-cli-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
  }
  ~TScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = FPath / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::filesystem::path FPath;
};

inline std::string ReadAllBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TRunOptions {
  // Standard output is a pseudo-terminal (which turns each LF into CR LF); keep such output
  // small, it is read after the program ends.
  bool Terminal = false;
  // Standard input is a pipe (which cannot tell its size) instead of a file; keep such
  // input within a pipe's buffer (64 KiB), it is written before the program is waited for.
  bool PipeInput = false;
  // Called with the program's process id while it runs (after piped input is written);
  // the program is waited for when it returns.
  std::function<void(pid_t)> WhileRunning = nullptr;
  // Standard output is a pipe, read while the program runs, instead of a file (which the
  // program can cut back: a result then goes to the file as it comes rather than being
  // held until it is complete). Not with PipeInput for input beyond a pipe's buffer.
  bool PipeOutput = false;
  // Standard input opened from this path instead of the given input (a folder, say).
  const char* InputPath = nullptr;
  // Standard output written to this path (a device such as /dev/full) instead of a file
  // that is read back; the output is then not collected.
  const char* OutputPath = nullptr;
  // Changes to the environment: "NAME=value" sets a variable, "NAME" removes it.
  std::vector<std::string> Environment = {};
};

// Runs quillmere-cli with `arguments`, `input` as standard input and the environment of
// the tests with LC_ALL=C (the output must not depend on the machine's locale).
inline TCliRun RunCli(const std::vector<std::string>& arguments, const std::string& input,
                      TRunOptions options = {}) {
  const bool terminal = options.Terminal;
  const TScratchDir scratch;
  const std::filesystem::path in = scratch.Write("stdin", input);
  const std::filesystem::path out = scratch.Path() / "stdout";
  const std::filesystem::path err = scratch.Path() / "stderr";

  std::vector<std::string> args{QUILLMERE_CLI};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env{"LC_ALL=C"};
  const auto changed = [&options](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    return name == "LC_ALL" || std::any_of(options.Environment.begin(), options.Environment.end(),
                                           [&name](const std::string& change) {
                                             return change.substr(0, change.find('=')) == name;
                                           });
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!changed(*e)) env.emplace_back(*e);
  }
  for (const std::string& change : options.Environment) {
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int master = -1;
  int slave = -1;
  if (terminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  int pipe_fds[2] = {-1, -1};
  if (options.PipeInput && ::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  int out_pipe[2] = {-1, -1};
  if (options.PipeOutput && ::pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const char* const in_path = options.InputPath != nullptr ? options.InputPath : in.c_str();
    const int in_fd = options.PipeInput ? pipe_fds[0] : ::open(in_path, O_RDONLY);
    if (options.PipeInput) ::close(pipe_fds[1]);
    const char* const out_path = options.OutputPath != nullptr ? options.OutputPath : out.c_str();
    if (options.PipeOutput) ::close(out_pipe[0]);
    const int out_fd = terminal             ? slave
                       : options.PipeOutput ? out_pipe[1]
                                            : ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
        ::dup2(err_fd, 2) < 0) {
      ::_exit(127);
    }
    if (master >= 0) ::close(master);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (slave >= 0) ::close(slave);
  if (options.PipeInput) {
    ::close(pipe_fds[0]);
    for (std::size_t done = 0; done < input.size();) {
      const ssize_t n = ::write(pipe_fds[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(pipe_fds[1]);
  }
  if (options.WhileRunning) options.WhileRunning(child);
  TCliRun run;
  if (options.PipeOutput) {
    ::close(out_pipe[1]);
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(out_pipe[0], buffer, sizeof buffer)) != 0) {
      if (n > 0) {
        run.Out.append(buffer, buffer + n);
      } else if (errno != EINTR) {
        break;
      }
    }
    ::close(out_pipe[0]);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
  if (terminal) {
    char buffer[4096];
    ssize_t n = 0;
    // After the program's end the pseudo-terminal still holds what it wrote; then EIO.
    while ((n = ::read(master, buffer, sizeof buffer)) > 0) run.Out.append(buffer, buffer + n);
    ::close(master);
  } else if (options.OutputPath == nullptr && !options.PipeOutput) {
    run.Out = ReadAllBytes(out);
  }
  run.Err = ReadAllBytes(err);
  return run;
}

}  // namespace quillmere::testing
