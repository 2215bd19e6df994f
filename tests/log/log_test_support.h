// Shared pieces of the logger tests: a private log home per test, file helpers, a
// recording system-log sink, and waiting on a condition with a deadline.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_path.h"
#include "platform/system_log.h"
#include "platform/utf.h"

namespace quillmere::log::testing {

namespace fs = std::filesystem;

// A fresh directory below the system's temporary folder, removed with everything in it.
class TempHome {
 public:
  TempHome() {
#ifdef _WIN32
    // No mkdtemp: a random name, created exclusively (create_directory is false for one that
    // exists).
    std::random_device entropy;
    for (int attempt = 0; path_.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("quillmere-log-" + std::to_string(entropy()));
      if (fs::create_directory(candidate)) path_ = candidate;
      if (attempt >= 100) throw std::runtime_error("no temporary folder could be made");
    }
#else
    std::string pattern = (fs::temp_directory_path() / "quillmere-log-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  ~TempHome() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }
  // The directory as the logger takes it: UTF-16, ending in "/".
  std::u16string Home() const { return utf::Utf8ToUtf16(platform::PathToUtf8(path_) + "/"); }

 private:
  fs::path path_;
};

// `path` opened in binary `mode` ("rb", "wb"), by its UTF-16 name on Windows.
inline FILE* OpenPath(const fs::path& path, const char* mode) {
#ifdef _WIN32
  return _wfopen(path.c_str(), std::string(mode) == "rb" ? L"rb" : L"wb");
#else
  return std::fopen(path.c_str(), mode);
#endif
}

inline std::string ReadFile(const fs::path& path) {
  std::string content;
  if (FILE* f = OpenPath(path, "rb")) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    std::fclose(f);
  }
  return content;
}

inline void WriteFile(const fs::path& path, const std::string& content) {
  FILE* f = OpenPath(path, "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

// A symbolic link at `link` to the file `target`; false where the system makes none (Windows
// without the right to make links, Wine; MinGW's std::filesystem makes none, so
// CreateSymbolicLinkW is called directly there).
inline bool MakeFileLink(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
  // Wine answers success without making a link: only a reparse point counts.
  if (CreateSymbolicLinkW(link.c_str(), target.c_str(),
                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0) {
    return false;
  }
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  fs::create_symlink(target, link);
  return true;
#endif
}

// Every regular file and directory below `dir`, relative, sorted.
inline std::vector<std::string> ListTree(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // UTF-8 with "/" on every system (generic_string would take Windows' ANSI code page).
    const std::u8string name = fs::relative(entry.path(), dir).generic_u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Waits until `done` holds, checking every few milliseconds; false after `limit`.
template <class Condition>
bool WaitFor(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs `body` (which returns an exit status, 0 to 255) in a child process whose address
// space may grow by at most `growth` bytes, and waits for it at most `limit`. Returns the
// status, or nothing when the child had to be killed at the deadline or ended otherwise
// than by exiting; so code that blocks or reads without end fails the test instead of
// hanging it or exhausting the machine's memory. Windows has no fork: the tests that need
// it (FIFOs, devices) are POSIX-only and not built there.
#ifndef _WIN32
template <class Body>
std::optional<int> ExitStatusWithin(Body body,
                                    std::chrono::milliseconds limit = std::chrono::seconds(20),
                                    rlim_t growth = rlim_t{256} << 20) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    unsigned long long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages != 0) {
      const rlimit bound{
          static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + growth,
          RLIM_INFINITY};
      ::setrlimit(RLIMIT_AS, &bound);
    }
    int status = 125;
    try {
      status = body();
    } catch (...) {
      status = 124;
    }
    ::_exit(status);
  }
  int wait_status = 0;
  const bool ended = WaitFor([&] { return ::waitpid(pid, &wait_status, WNOHANG) == pid; }, limit);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &wait_status, 0);
    return std::nullopt;
  }
  if (!WIFEXITED(wait_status)) return std::nullopt;
  return WEXITSTATUS(wait_status);
}
#endif

// Records every line; fails the lines that contain `fail_marker` when it is set.
class RecordingSink : public TSystemLogSink {
 public:
  void Send(std::u16string_view line) override {
    std::lock_guard lock(mutex_);
    if (!fail_marker_.empty() && line.find(fail_marker_) != std::u16string_view::npos) {
      throw std::runtime_error("refused");
    }
    lines_.emplace_back(line);
  }
  void FailLinesWith(std::u16string marker) {
    std::lock_guard lock(mutex_);
    fail_marker_ = std::move(marker);
  }
  std::vector<std::u16string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::u16string fail_marker_;
  std::vector<std::u16string> lines_;
};

}  // namespace quillmere::log::testing
