// TQ4log: a file logger with a debug log written at once and a run log written by a
// background thread.
//
// Debug log (d): each call appends one entry to <DebugLogPath><SubDir>/<FileName>.log on the
// caller's thread, unlocked; file errors raise EInOutError to the caller.
// Run log (r): each call queues one entry under FLock; the writer thread, started by the
// first run entry, appends the queue to <RunLogPath><SubDir>/<FileName>[-yyyy-mm-dd].log
// about every 200 ms, one line per entry, entries of one file in queue order.
// Log files are created for their owner only (0600 minus the umask); a log file that is a
// symbolic link, a FIFO or a device is refused like a file that cannot be opened
// (log/log_file.h), so a link planted in a shared log folder redirects nothing.
//
// Thread-safety: d, r, the properties and QueuedCount may be called from any thread at any
// time while the logger lives. Construction and destruction belong to one thread, and no
// other thread may call the logger once destruction has begun.
//
// Failures of the run log: a pass that cannot open or write a file stops at that entry;
// the entries it wrote leave the queue, the others stay queued in order, and the writer
// thread keeps running and retries on its next pass (it reports the first failure of a run
// of failures as one line on standard error). The destructor stops the thread, writes out
// what is queued, and never throws: when that last write-out fails it writes one line to
// standard error naming the file and how many entries were lost.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/object.h"
#include "platform/type_info.h"
#include "platform/variant.h"

namespace quillmere::log {

enum TLogType { ltALL, ltDebug, ltInfo, ltWarning, ltError, ltFatal };

// "ALL", "Debug", "Info", "Warning", "Error", "Fatal".
std::u16string_view LogTypeName(TLogType type);

// One queued run-log entry.
struct TLogItem {
  std::chrono::system_clock::time_point Time;  // when it was queued
  TLogType LogType = ltInfo;
  bool IsAddDateSuffix = false;  // append the write-out date to the file name
  std::u16string FileName;       // file name or full path, without extension
  std::u16string SubDir;         // below the run-log directory
  std::u16string Text;
};

class TQ4log {
 public:
  // A logger with both logs off, DebugLogPath `ALogPath` (taken as it is) and an empty
  // RunLogPath. Starts no thread and touches no file.
  explicit TQ4log(std::u16string a_log_path);
  TQ4log(const TQ4log&) = delete;
  TQ4log& operator=(const TQ4log&) = delete;
  ~TQ4log();

  bool EnableDebugLog() const noexcept { return FEnableDebugLog.load(); }
  void SetEnableDebugLog(bool value) noexcept { FEnableDebugLog.store(value); }
  bool EnableRunLog() const noexcept { return FEnableRunLog.load(); }
  void SetEnableRunLog(bool value) noexcept { FEnableRunLog.store(value); }
  // The directories; the setters append "/" unless the value already ends in one.
  std::u16string DebugLogPath() const { return ReadPath(FDebugLogPath); }
  void SetDebugLogPath(std::u16string_view value) { StorePath(FDebugLogPath, value); }
  std::u16string RunLogPath() const { return ReadPath(FRunLogPath); }
  void SetRunLogPath(std::u16string_view value) { StorePath(FRunLogPath, value); }
  // Setting it ends the writer thread after one last pass; entries queued later stay queued
  // until the destructor writes them out.
  bool StopLogThread() const noexcept { return FStopLogThread.load(); }
  void SetStopLogThread(bool value);

  // The log home directory, ending in "/": $QUILLMERE_LOG_HOME when set and not empty, else
  // $XDG_STATE_HOME/quillmere/ when that is an absolute path, else $HOME/.local/state/quillmere/.
  // A candidate naming the file-system root is skipped; with no candidate left the result is
  // empty (no log home).
  static std::u16string GetLogHomePath();

  // Debug entry: when the debug log is on and FileName is not empty, appends an entry to
  // BuildLogFileName(DebugLogPath + SubDir + "/", FileName), creating the directory first.
  // Independently, while the system-log switch is on, sends FileName + "->" + Title and
  // logText to TLogHelper. Raises EInOutError when the file cannot be written.
  void d(std::u16string_view file_name, std::u16string_view title, std::u16string_view log_text,
         std::u16string_view sub_dir = {});
  // Keeps string literals away from the bool overload.
  void d(std::u16string_view file_name, std::u16string_view title, const char16_t* log_text,
         std::u16string_view sub_dir = {}) {
    d(file_name, title, std::u16string_view(log_text), sub_dir);
  }

  // Typed debug entries: each turns its value into text (log/log_text.h) and calls the
  // text form above.
  // An object (string list, data table, or "Object is UnKnown"); only while the debug log is
  // on, otherwise nothing at all happens, not even the system-log forward. A data table's
  // cursor is left after its last row.
  void d(std::u16string_view file_name, std::u16string_view title, TObject* obj,
         std::u16string_view sub_dir = {});
  // "(TArray is empty)" or ",a,b,c"; only while the debug log is on, as for objects.
  void d(std::u16string_view file_name, std::u16string_view title,
         const std::vector<std::u16string>& arr, std::u16string_view sub_dir = {});
  void d(std::u16string_view file_name, std::u16string_view title, std::int32_t value,
         std::u16string_view sub_dir = {});
  void d(std::u16string_view file_name, std::u16string_view title, std::int64_t value,
         std::u16string_view sub_dir = {});
  // At most 15 significant digits with the locale's decimal separator.
  void d(std::u16string_view file_name, std::u16string_view title, double a_extended,
         std::u16string_view sub_dir = {});
  // "True" or "False".
  void d(std::u16string_view file_name, std::u16string_view title, bool value,
         std::u16string_view sub_dir = {});
  // The member name of ordinal EnumNameInt; when it has none, "log Enumeration Error" is
  // logged instead, with an empty SubDir.
  void d(std::u16string_view file_name, std::u16string_view title, const TEnumTypeInfo& a_typeinfo,
         std::int64_t enum_name_int, std::u16string_view sub_dir = {});
  // Record2String(ATypeinfo, PRec). Raises EInvalidPointer for a null PRec.
  void d(std::u16string_view file_name, std::u16string_view title,
         const TRecordTypeInfo& a_typeinfo, const void* p_rec, std::u16string_view sub_dir = {});
  // The variant text of an array or string variant; a variant of another kind logs nothing.
  void d(std::u16string_view file_name, std::u16string_view title, const TVariant& a_variant,
         std::u16string_view sub_dir = {});

  // Record text of the record at PRec described by ATypeinfo (see RecordText in
  // log/log_text.h).
  static std::u16string Record2String(const TRecordTypeInfo& a_typeinfo, const void* p_rec);

  // Run entry: when the run log is on, starts the writer thread if none was started,
  // creates RunLogPath + ASubDir + "/" and queues the entry (file "DefaultRunlog" when
  // AFileName is empty). Raises only what creating the thread or queueing raises.
  void r(std::u16string_view a_file_name, std::u16string_view a_log_text,
         TLogType a_log_type = ltInfo, std::u16string_view a_sub_dir = {},
         bool a_is_add_date_suffix = false);
  // Queues ATitle, a line feed and ALogText as the text.
  void r(std::u16string_view a_file_name, std::u16string_view a_title,
         std::u16string_view a_log_text, TLogType a_log_type = ltInfo,
         std::u16string_view a_sub_dir = {}, bool a_is_add_date_suffix = false);

  // Queues the variant text of an array or string variant; a variant of another kind
  // queues nothing.
  void r(std::u16string_view a_file_name, const TVariant& a_variant, TLogType a_log_type = ltInfo,
         std::u16string_view a_sub_dir = {}, bool a_is_add_date_suffix = false);

  // Appends one debug entry ("[★yyyy-MM-dd hh:mm:ss] " + Title + LF + logText + LF, with
  // "logText is empty" for an empty text) to the file FileName, a full path, as UTF-8.
  // Raises EInOutError when the file cannot be opened or written.
  static void PrintDebugText(std::u16string_view file_name, std::u16string_view title,
                             std::u16string_view log_text);

  // Create the directory and its missing parents; every failure is ignored (the following
  // file open reports it).
  static void CheckRunlogDir(std::u16string_view a_run_log_path) noexcept;
  static void CheckDebuglogDir(std::u16string_view a_debug_log_path) noexcept;

  // Dir + "Default" for an empty Name, Name itself when it contains "/", else Dir + Name;
  // then ".log".
  static std::u16string BuildLogFileName(std::u16string_view dir, std::u16string_view name);

  // One write-out pass now (the writer thread runs the same). Passes never overlap.
  // Raises the file error of the first entry that cannot be written; the entries written
  // before it have left the queue, it and the later ones stay queued in order.
  void WriteLogItems();

  // Number of entries queued and not yet written.
  std::size_t QueuedCount() const;
  // Whether the writer thread was started.
  bool WriterThreadStarted() const noexcept { return FThreadStarted.load(); }
  // Whether the writer thread has finished its final pass.
  bool QuitLogThread() const noexcept { return FQuitLogThread.load(); }
  // Number of passes the writer thread has run, failed ones included.
  std::uint64_t WriterPasses() const noexcept { return FWriterPasses.load(); }

 private:
  struct TPassResult {
    std::size_t Unwritten = 0;  // entries left queued by a failed pass
    std::u16string FailedPath;  // the file that could not be written
    std::exception_ptr Error;   // null when the pass succeeded
  };

  std::u16string ReadPath(const std::u16string& field) const;
  void StorePath(std::u16string& field, std::u16string_view value);
  void _CreateWriteThread();
  void AddLogItem(TLogItem item);
  TPassResult RunPass();
  void WriterLoop();

  mutable std::mutex FLock;  // the queue and each run-log file append
  std::deque<TLogItem> FLogList;

  std::atomic<bool> FEnableDebugLog{false};
  std::atomic<bool> FEnableRunLog{false};
  mutable std::mutex FPathLock;
  std::u16string FDebugLogPath;
  std::u16string FRunLogPath;

  std::atomic<bool> FStopLogThread{false};
  std::atomic<bool> FQuitLogThread{false};
  std::mutex FWakeLock;  // pairs with FWake so that a stop request is never missed
  std::condition_variable FWake;
  std::mutex FPassLock;  // one write-out pass at a time
  // Entries the running pass took from the queue and has not written yet (under FLock),
  // so that QueuedCount never reads 0 while a pass is still writing.
  std::size_t FInPass = 0;
  std::once_flag FThreadOnce;
  std::atomic<bool> FThreadStarted{false};
  std::atomic<std::uint64_t> FWriterPasses{0};
  std::thread FLogThread;
};

// ---- The global logger ----

// The logger created at start-up, or null before start-up and after shutdown. The pointer
// stays valid until StopLogging.
TQ4log* Q4log() noexcept;

// What start-up reads from <home>Debug.ini.
struct TLogSettings {
  bool EnableDebugLog = false;
  bool EnableRunLog = false;
  bool EnableSystemLog = false;
  std::u16string DebugLogPath;
  std::u16string RunLogPath;
};

// The settings for log home `home` (ending in "/"): the values of section "Q4LOG" of
// home + "Debug.ini" when that file exists, else all off with the default paths (home, and
// home + "Runlogs/"). Raises EInOutError when the file exists but cannot be read, is no
// regular file (a FIFO or a link to a device is never read from, so start-up never blocks)
// or is larger than TIniFile::kMaxFileBytes.
TLogSettings ReadLogSettings(const std::u16string& home);

// Start-up: reads the settings of `home` (GetLogHomePath() when not given), sets the
// system-log switch from them and creates the global logger. A Debug.ini that cannot be
// read is reported on standard error and the logs stay off. Call once, before any other
// thread logs; a second call replaces nothing and returns.
void StartLogging();
void StartLogging(const std::u16string& home);
// Shutdown: destroys the global logger (stopping its thread and writing out its queue) and
// clears it; no other thread may be logging. Does nothing when there is none.
void StopLogging() noexcept;

// Holds the global logger for a scope: the first object of a program's main.
class TLogLifetime {
 public:
  TLogLifetime() { StartLogging(); }
  TLogLifetime(const TLogLifetime&) = delete;
  TLogLifetime& operator=(const TLogLifetime&) = delete;
  ~TLogLifetime() { StopLogging(); }
};

}  // namespace quillmere::log
