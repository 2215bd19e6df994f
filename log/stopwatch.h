// Stopwatches on the monotonic clock, counting ticks of 100 ns (10,000,000 per second).
//
// TStopwatch and TVXStopWatch are plain values for one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere::log {

class TStopwatch {
 public:
  static constexpr std::int64_t Frequency = 10'000'000;

  // The monotonic clock's current tick count.
  static std::int64_t GetTimestamp() noexcept;
  static TStopwatch StartNew() noexcept;

  void Start() noexcept;
  // Stops, keeping the elapsed time; does nothing when stopped.
  void Stop() noexcept;
  void Reset() noexcept;
  bool IsRunning() const noexcept { return FRunning; }
  // Ticks elapsed while running, the current run included.
  std::int64_t ElapsedTicks() const noexcept;

 private:
  std::int64_t FElapsed = 0;
  bool FRunning = false;
  std::int64_t FStart = 0;
};

// The parts of `ticks` that are greater than zero, in order days, hours (0-23), minutes
// (0-59), seconds (0-59), each in decimal followed by its unit: "天", "小时", "分", "秒" for
// `localization` "cn", "d", "h", "m", "s" for "en", no unit otherwise. Fractions of a second
// are dropped, so less than a second gives the empty text.
std::u16string ElapsedTimeText(std::int64_t ticks, std::u16string_view localization);

struct TVXStopWatch {
  TStopwatch _StopWatch;

  static std::int64_t GetTimeStamp() noexcept { return TStopwatch::GetTimestamp(); }
  // Replaces the stopwatch by a newly started one with nothing elapsed.
  void StartNew() noexcept { _StopWatch = TStopwatch::StartNew(); }
  void stop() noexcept { _StopWatch.Stop(); }
  std::u16string Elapsed2TimeStr(std::u16string_view localization) const {
    return ElapsedTimeText(_StopWatch.ElapsedTicks(), localization);
  }
};

}  // namespace quillmere::log
