// The operating system's log, one line of text at a time.
//
// Lines go to the current sink: by default the syslog(3) sink (identity "quillmere",
// facility LOG_USER, priority LOG_INFO, each line sent as UTF-8; on Windows the event log:
// information events of source "quillmere" in the Application log). Tests replace the sink
// with a recording one through ScopedSystemLogSink. All functions here may be called from
// any thread; a sink's Send is called concurrently from several threads and must be
// thread-safe itself.
#pragma once

#include <memory>
#include <string_view>

namespace quillmere {

class TSystemLogSink {
 public:
  TSystemLogSink() = default;
  TSystemLogSink(const TSystemLogSink&) = delete;
  TSystemLogSink& operator=(const TSystemLogSink&) = delete;
  virtual ~TSystemLogSink() = default;
  // Sends one line. May raise; callers decide whether a failure matters.
  virtual void Send(std::u16string_view line) = 0;
};

// The syslog(3) sink.
class TSyslogSink final : public TSystemLogSink {
 public:
  void Send(std::u16string_view line) override;
};

// Sends one line to the current sink; raises whatever the sink raises.
void SendToSystemLog(std::u16string_view line);

// Replaces the current sink; a null `sink` restores the syslog(3) sink. Returns the
// previous sink. A Send already running on the old sink finishes on it (it is kept alive).
std::shared_ptr<TSystemLogSink> SetSystemLogSink(std::shared_ptr<TSystemLogSink> sink);

// Installs a sink for the lifetime of the scope and restores the previous one after it.
class TScopedSystemLogSink {
 public:
  explicit TScopedSystemLogSink(std::shared_ptr<TSystemLogSink> sink)
      : FPrevious(SetSystemLogSink(std::move(sink))) {}
  TScopedSystemLogSink(const TScopedSystemLogSink&) = delete;
  TScopedSystemLogSink& operator=(const TScopedSystemLogSink&) = delete;
  ~TScopedSystemLogSink() { SetSystemLogSink(std::move(FPrevious)); }

 private:
  std::shared_ptr<TSystemLogSink> FPrevious;
};

}  // namespace quillmere
