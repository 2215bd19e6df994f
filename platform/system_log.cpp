#include "platform/system_log.h"

#include <syslog.h>

#include <mutex>
#include <string>
#include <utility>

#include "platform/utf.h"

namespace quillmere {

namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<TSystemLogSink>& CurrentSink() {
  static std::shared_ptr<TSystemLogSink> sink = std::make_shared<TSyslogSink>();
  return sink;
}

}  // namespace

void TSyslogSink::Send(std::u16string_view line) {
  static std::once_flag opened;
  std::call_once(opened, [] { openlog("quillmere", LOG_PID, LOG_USER); });
  const std::string utf8 = utf::Utf16ToUtf8(line);
  syslog(LOG_USER | LOG_INFO, "%s", utf8.c_str());
}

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
