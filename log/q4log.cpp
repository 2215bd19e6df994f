/*
 * Drives the logger's two outputs and the single process-wide instance. The debug log appends one
 * entry per call straight to a file under the debug path and mirrors it to the system log. The run
 * log only queues items under FLock. A writer thread, started by the first run-log call, wakes
 * every 200 ms, takes the whole queue, stamps each entry, appends it to its file and puts back
 * whatever it could not write. StartLogging reads Debug.ini, builds the TQ4log and publishes it
 * through an atomic pointer; StopLogging unpublishes and destroys it, and the destructor stops the
 * writer and writes out what is left.
 */
#include "log/q4log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "log/ini_file.h"
#include "log/log_file.h"
#include "log/log_helper.h"
#include "log/log_time.h"
#include "platform/exception.h"
#include "platform/file_path.h"
#include "platform/utf.h"

namespace quillmere::log {

namespace {

// How long the writer waits between passes while it is not told to stop.
constexpr auto kWriterPeriod = std::chrono::milliseconds(200);
// A pass keeps at most this many files open; beyond it they are closed and reopened.
constexpr std::size_t kMaxOpenFiles = 16;

std::u16string WithSlash(std::u16string_view value) {
  std::u16string path(value);
  // An empty value stays empty, so an unset path never turns into the root "/".
  if (!path.empty() && path.back() != u'/') path += u'/';
  return path;
}

std::u16string Concat(std::u16string_view a, std::u16string_view b, std::u16string_view c = {}) {
  std::u16string s;
  s.reserve(a.size() + b.size() + c.size());
  s.append(a).append(b).append(c);
  return s;
}

void CreateDirectories(std::u16string_view path) noexcept {
  try {
    std::error_code ignored;
    // The error_code form reports through ignored; the try catches what path conversion or
    // allocation may raise.
    std::filesystem::create_directories(platform::PathFromUtf8(utf::Utf16ToUtf8(path)), ignored);
  } catch (...) {
    // Failures are reported by the file open that follows.
  }
}

std::u16string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value ? utf::Utf8ToUtf16(value) : std::u16string();
}

// The local time of the entries of one pass; consecutive entries mostly share a second.
class TStampCache {
 public:
  const TLocalTime& At(std::chrono::system_clock::time_point time) {
    const auto second = std::chrono::floor<std::chrono::seconds>(time);
    // ToLocalTime runs only when the second changes; the milliseconds are set on every call, so
    // the fields returned belong to the latest call.
    if (!FValid || second != FSecond) {
      FLocal = ToLocalTime(second);
      FSecond = second;
      FValid = true;
    }
    FLocal.Millisecond = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time - second).count());
    return FLocal;
  }

 private:
  bool FValid = false;
  std::chrono::sys_seconds FSecond{};
  TLocalTime FLocal;
};

// The files one pass has opened, most recent last.
class TOpenFiles {
 public:
  TAppendFile& For(const std::u16string& path) {
    for (auto it = FFiles.rbegin(); it != FFiles.rend(); ++it) {
      // The search starts from the newest file, since consecutive entries usually go to the same
      // file.
      if (it->Path() == path) return *it;
    }
    // At 16 files, all of them are closed at once and opening starts over; the reference returned
    // is used at once, before a later call can clear it.
    if (FFiles.size() >= kMaxOpenFiles) FFiles.clear();
    return FFiles.emplace_back(path);
  }

 private:
  std::vector<TAppendFile> FFiles;
};

std::mutex& LifetimeLock() {
  static std::mutex lock;
  return lock;
}
std::unique_ptr<TQ4log>& GlobalOwner() {
  static std::unique_ptr<TQ4log> owner;
  return owner;
}
std::atomic<TQ4log*> g_logger{nullptr};

}  // namespace

std::u16string_view LogTypeName(TLogType type) {
  switch (type) {
    case ltALL:
      return u"ALL";
    case ltDebug:
      return u"Debug";
    case ltInfo:
      return u"Info";
    case ltWarning:
      return u"Warning";
    case ltError:
      return u"Error";
    case ltFatal:
      return u"Fatal";
  }
  // A value outside the enumeration gives an empty type name.
  return u"";
}

// ---- Construction, properties ----

TQ4log::TQ4log(std::u16string a_log_path) : FDebugLogPath(std::move(a_log_path)) {}

TQ4log::~TQ4log() {
  try {
    SetStopLogThread(true);
    if (FLogThread.joinable()) FLogThread.join();
    // This extra pass writes entries queued after the writer's last pass, or all entries when no
    // writer was ever started.
    const TPassResult result = RunPass();
    if (result.Error) {
      std::string reason;
      try {
        std::rethrow_exception(result.Error);
      } catch (const std::exception& e) {
        reason = e.what();
      } catch (...) {
        reason = "unknown error";
      }
      std::fprintf(stderr, "Q4log: %zu run-log entries could not be written to \"%s\": %s\n",
                   result.Unwritten, utf::Utf16ToUtf8(result.FailedPath).c_str(), reason.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Q4log: the run log could not be written out: %s\n", e.what());
  }
}

std::u16string TQ4log::ReadPath(const std::u16string& field) const {
  // Paths may be changed from any thread, so each read copies the string under FPathLock.
  std::lock_guard lock(FPathLock);
  return field;
}

void TQ4log::StorePath(std::u16string& field, std::u16string_view value) {
  std::u16string path = WithSlash(value);
  std::lock_guard lock(FPathLock);
  field = std::move(path);
}

void TQ4log::SetStopLogThread(bool value) {
  {
    // The flag is stored under the wait mutex, so the writer cannot check it and then start
    // waiting just after the notify.
    std::lock_guard lock(FWakeLock);
    FStopLogThread.store(value);
  }
  FWake.notify_all();
}

std::u16string TQ4log::GetLogHomePath() {
  std::u16string home = EnvironmentText("QUILLMERE_LOG_HOME");
  // A home of "/" counts as unset. Example: with it unset and XDG_STATE_HOME=/var/st the result is
  // /var/st/quillmere/; with a relative XDG value and HOME=/h it is /h/.local/state/quillmere/;
  // with neither it is empty.
  if (home.empty() || WithSlash(home) == u"/") {
    home.clear();
    const std::u16string state = EnvironmentText("XDG_STATE_HOME");
    if (!state.empty() && state.front() == u'/' && WithSlash(state) != u"/") {
      home = WithSlash(state) + u"quillmere";
    } else {
      const std::u16string user_home = EnvironmentText("HOME");
      if (!user_home.empty()) home = WithSlash(user_home) + u".local/state/quillmere";
    }
  }
  return WithSlash(home);
}

// ---- Debug log ----

void TQ4log::d(std::u16string_view file_name, std::u16string_view title,
               std::u16string_view log_text, std::u16string_view sub_dir) {
  // A failed file write is held so that the system-log line still goes out; the error is rethrown
  // afterwards.
  std::exception_ptr error;
  if (EnableDebugLog() && !file_name.empty()) {
    try {
      const std::u16string dir = Concat(DebugLogPath(), sub_dir, u"/");
      CheckDebuglogDir(dir);
      PrintDebugText(BuildLogFileName(dir, file_name), title, log_text);
    } catch (...) {
      error = std::current_exception();
    }
  }
  if (SystemLogEnabled()) TLogHelper::d(Concat(file_name, u"->", title), log_text);
  if (error) std::rethrow_exception(error);
}

void TQ4log::PrintDebugText(std::u16string_view file_name, std::u16string_view title,
                            std::u16string_view log_text) {
  // Entry layout: the stamp, a space, the title, a line feed, the text and a line feed, all as
  // UTF-8 and appended in one call.
  if (log_text.empty()) log_text = u"logText is empty";
  std::string entry = DebugStamp(LocalNow());
  entry += ' ';
  if (!title.empty()) utf::AppendUtf16ToUtf8(title, entry);
  entry += '\n';
  utf::AppendUtf16ToUtf8(log_text, entry);
  entry += '\n';
  AppendToFile(std::u16string(file_name), entry);
}

void TQ4log::CheckRunlogDir(std::u16string_view a_run_log_path) noexcept {
  CreateDirectories(a_run_log_path);
}

void TQ4log::CheckDebuglogDir(std::u16string_view a_debug_log_path) noexcept {
  CreateDirectories(a_debug_log_path);
}

std::u16string TQ4log::BuildLogFileName(std::u16string_view dir, std::u16string_view name) {
  std::u16string path;
  // Example: dir /l/ and name app give /l/app.log; a name with a slash, such as x/app, ignores dir
  // and gives x/app.log; an empty name gives /l/Default.log.
  if (name.empty()) {
    path = Concat(dir, u"Default");
  } else if (name.find(u'/') != std::u16string_view::npos) {
    path = name;
  } else {
    path = Concat(dir, name);
  }
  return path + u".log";
}

// ---- Run log ----

void TQ4log::r(std::u16string_view a_file_name, std::u16string_view a_log_text, TLogType a_log_type,
               std::u16string_view a_sub_dir, bool a_is_add_date_suffix) {
  if (!EnableRunLog()) return;
  // call_once starts the writer exactly once, even when several threads make their first run-log
  // call together.
  std::call_once(FThreadOnce, [this] { _CreateWriteThread(); });
  CheckRunlogDir(Concat(RunLogPath(), a_sub_dir, u"/"));
  TLogItem item;
  // The time is taken here, so the stamp shows when r was called, not when the writer wrote the
  // line.
  item.Time = std::chrono::system_clock::now();
  item.LogType = a_log_type;
  item.IsAddDateSuffix = a_is_add_date_suffix;
  item.FileName =
      a_file_name.empty() ? std::u16string(u"DefaultRunlog") : std::u16string(a_file_name);
  item.SubDir = a_sub_dir;
  item.Text = a_log_text;
  AddLogItem(std::move(item));
}

void TQ4log::r(std::u16string_view a_file_name, std::u16string_view a_title,
               std::u16string_view a_log_text, TLogType a_log_type, std::u16string_view a_sub_dir,
               bool a_is_add_date_suffix) {
  // The title becomes the first line of the text.
  r(a_file_name, Concat(a_title, u"\n", a_log_text), a_log_type, a_sub_dir, a_is_add_date_suffix);
}

void TQ4log::_CreateWriteThread() {
  FLogThread = std::thread(&TQ4log::WriterLoop, this);
  FThreadStarted.store(true);
}

void TQ4log::AddLogItem(TLogItem item) {
  std::lock_guard lock(FLock);
  FLogList.push_back(std::move(item));
}

std::size_t TQ4log::QueuedCount() const {
  std::lock_guard lock(FLock);
  // Entries taken by a running pass stay counted until each one is appended, so the count falls
  // only as lines reach their files.
  return FLogList.size() + FInPass;
}

void TQ4log::WriteLogItems() {
  const TPassResult result = RunPass();
  if (result.Error) std::rethrow_exception(result.Error);
}

// The pass takes the whole queue out under FLock and appends entry after entry; on the
// first failure it puts the entries not yet written back in front of those queued
// meanwhile, so nothing is written twice and the order is kept.
TQ4log::TPassResult TQ4log::RunPass() {
  // FPassLock lets only one pass run at a time, whether it comes from the writer, from
  // WriteLogItems or from the destructor.
  std::lock_guard pass(FPassLock);
  std::deque<TLogItem> batch;
  {
    std::lock_guard lock(FLock);
    batch.swap(FLogList);
    FInPass = batch.size();
  }
  TPassResult result;
  if (batch.empty()) return result;

  const std::u16string run_path = RunLogPath();
  TStampCache stamps;
  TStampCache today;
  TOpenFiles files;
  std::size_t done = 0;
  std::u16string path;
  std::string line;
  try {
    for (; done < batch.size(); ++done) {
      const TLogItem& item = batch[done];
      std::u16string name = item.FileName;
      // The date suffix comes from the current date at write time, cached per second, and not from
      // the entry's time.
      if (item.IsAddDateSuffix) name += DateSuffix(today.At(std::chrono::system_clock::now()));
      path = BuildLogFileName(Concat(run_path, item.SubDir, u"/"), name);
      line = RunLineStamp(stamps.At(item.Time));
      line += "  ";
      utf::AppendUtf16ToUtf8(LogTypeName(item.LogType), line);
      line += "  ";
      utf::AppendUtf16ToUtf8(item.Text, line);
      line += '\n';
      // FLock is held over the append, so FInPass drops only once the line is in the file and
      // QueuedCount never shows an entry as gone before it is written.
      std::lock_guard lock(FLock);
      files.For(path).Append(line);
      --FInPass;
    }
  } catch (...) {
    result.Error = std::current_exception();
    result.FailedPath = path;
    // Example: 10 entries taken, 3 written, the fourth fails: the last 7 go back in front of the
    // queue, so the order is kept and nothing is written twice.
    result.Unwritten = batch.size() - done;
    std::lock_guard lock(FLock);
    FLogList.insert(FLogList.begin(),
                    std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(done)),
                    std::make_move_iterator(batch.end()));
    // Set to zero because the unwritten entries are now in FLogList and are counted there.
    FInPass = 0;
  }
  return result;
}

void TQ4log::WriterLoop() {
  bool failing = false;
  const auto pass = [this, &failing] {
    try {
      const TPassResult result = RunPass();
      // failing records whether the previous pass failed, so a lasting failure is reported once,
      // and again only after a pass has succeeded.
      if (result.Error && !failing) {
        std::string reason = "unknown error";
        try {
          std::rethrow_exception(result.Error);
        } catch (const std::exception& e) {
          reason = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "Q4log: cannot write the run log (%s); %zu entries stay queued\n",
                     reason.c_str(), result.Unwritten);
      }
      failing = static_cast<bool>(result.Error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Q4log: a run-log pass failed: %s\n", e.what());
    }
    // Counted whether the pass succeeded or not.
    FWriterPasses.fetch_add(1);
  };
  for (;;) {
    {
      std::unique_lock lock(FWakeLock);
      // With the predicate, a notify sent before the wait still ends it; the timeout turns the
      // loop into a periodic flush.
      FWake.wait_for(lock, kWriterPeriod, [this] { return FStopLogThread.load(); });
    }
    if (FStopLogThread.load()) break;
    pass();
  }
  // One last pass after the stop request writes out what was queued up to then.
  pass();
  FQuitLogThread.store(true);
}

// ---- The global logger ----

TQ4log* Q4log() noexcept {
  // The acquire pairs with the release store in StartLogging, so a caller that sees the pointer
  // also sees the logger's settings already in place.
  return g_logger.load(std::memory_order_acquire);
}

namespace {

TLogSettings DefaultSettings(const std::u16string& home) {
  TLogSettings settings;
  settings.DebugLogPath = home;
  // With no home, the run path stays at the TLogSettings default.
  if (!home.empty()) settings.RunLogPath = home + u"Runlogs/";
  return settings;
}

}  // namespace

TLogSettings ReadLogSettings(const std::u16string& home) {
  TLogSettings settings = DefaultSettings(home);
  if (home.empty()) return settings;
  const std::u16string ini_path = home + u"Debug.ini";
  std::error_code ignored;
  // Without Debug.ini, the settings are the defaults built above.
  if (!std::filesystem::exists(platform::PathFromUtf8(utf::Utf16ToUtf8(ini_path)), ignored)) {
    return settings;
  }
  const TIniFile ini = TIniFile::Load(ini_path);
  constexpr std::u16string_view kSection = u"Q4LOG";
  // A missing key reads as false, so each log stays off unless the file turns it on.
  settings.EnableDebugLog = ini.ReadBool(kSection, u"EnableDebugLog", false);
  settings.EnableRunLog = ini.ReadBool(kSection, u"EnableRunLog", false);
  settings.EnableSystemLog = ini.ReadBool(kSection, u"VX_EnableSystemLog", false);
  settings.DebugLogPath =
      WithSlash(ini.ReadString(kSection, u"DebugLogPath", settings.DebugLogPath));
  settings.RunLogPath = WithSlash(ini.ReadString(kSection, u"RunLogPath", settings.RunLogPath));
  return settings;
}

void StartLogging() {
  StartLogging(TQ4log::GetLogHomePath());
}

void StartLogging(const std::u16string& home) {
  std::lock_guard lock(LifetimeLock());
  // A second call while a logger exists changes nothing.
  if (GlobalOwner()) return;
  TLogSettings settings;
  try {
    // A Debug.ini that cannot be read is reported on stderr and replaced by the path defaults.
    settings = ReadLogSettings(home);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Q4log: the logs stay off: %s\n", e.what());
    settings = DefaultSettings(home);
  }
  SetSystemLogEnabled(settings.EnableSystemLog);
  auto logger = std::make_unique<TQ4log>(settings.DebugLogPath);
  logger->SetRunLogPath(settings.RunLogPath);
  logger->SetEnableDebugLog(settings.EnableDebugLog);
  logger->SetEnableRunLog(settings.EnableRunLog);
  // A path left empty by the settings falls back to the home path.
  if (logger->DebugLogPath().empty()) logger->SetDebugLogPath(home);
  if (logger->RunLogPath().empty()) logger->SetRunLogPath(home);
  // The logger is fully configured before it is published.
  g_logger.store(logger.get(), std::memory_order_release);
  GlobalOwner() = std::move(logger);
}

void StopLogging() noexcept {
  std::lock_guard lock(LifetimeLock());
  // The pointer is cleared before the logger is destroyed, so Q4log returns null from then on; the
  // destructor then writes out the run log.
  g_logger.store(nullptr, std::memory_order_release);
  GlobalOwner().reset();
}

}  // namespace quillmere::log
