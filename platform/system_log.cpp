/*
 * Keeps one process-wide current sink behind a mutex and forwards lines to it; the default sink
 * writes to syslog or, on Windows, the event log. SendToSystemLog copies the shared pointer under
 * the lock and calls Send after releasing it, so a slow or raising sink never blocks
 * SetSystemLogSink, and a replaced sink stays alive until its running Send returns.
 */
#include "platform/system_log.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <syslog.h>
#endif

#include <mutex>
#include <string>
#include <utility>

#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere {

namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<TSystemLogSink>& CurrentSink() {
  // Created on first use, so a default sink exists before any replacement.
  static std::shared_ptr<TSystemLogSink> sink = std::make_shared<TSyslogSink>();
  return sink;
}

}  // namespace

#ifdef _WIN32

// Windows' system log is the event log: each line is an information event of source
// "quillmere" in the Application log. Raises EInOutError when the log refuses it.
void TSyslogSink::Send(std::u16string_view line) {
  // Registered once per process; a null handle stays null, so every later call raises.
  static const HANDLE source = RegisterEventSourceW(nullptr, L"quillmere");
  if (source == nullptr) throw EInOutError(u"Cannot open the event log");
  const std::wstring text(line.begin(), line.end());
  const wchar_t* strings[] = {text.c_str()};
  if (!ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr)) {
    throw EInOutError(u"Cannot write to the event log");
  }
}

#else

void TSyslogSink::Send(std::u16string_view line) {
  static std::once_flag opened;
  // openlog runs once, on whichever thread sends first.
  std::call_once(opened, [] { openlog("quillmere", LOG_PID, LOG_USER); });
  const std::string utf8 = utf::Utf16ToUtf8(line);
  syslog(LOG_USER | LOG_INFO, "%s", utf8.c_str());
}

#endif

void SendToSystemLog(std::u16string_view line) {
  std::shared_ptr<TSystemLogSink> sink;
  {
    std::lock_guard lock(SinkMutex());
    sink = CurrentSink();
  }
  sink->Send(line);
}

std::shared_ptr<TSystemLogSink> SetSystemLogSink(std::shared_ptr<TSystemLogSink> sink) {
  if (!sink) sink = std::make_shared<TSyslogSink>();
  std::lock_guard lock(SinkMutex());
  return std::exchange(CurrentSink(), std::move(sink));
}

}  // namespace quillmere
