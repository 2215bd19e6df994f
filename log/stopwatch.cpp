/*
 * Measures time in 100 ns ticks of the steady clock and formats tick counts as day, hour, minute
 * and second text. A stopwatch sums its running spans into FElapsed: Start records FStart, Stop
 * adds the span just ended, and ElapsedTicks adds the current span while running.
 */
#include "log/stopwatch.h"

#include <chrono>

#include "platform/utf.h"

namespace quillmere::log {

std::int64_t TStopwatch::GetTimestamp() noexcept {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, Frequency>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TStopwatch TStopwatch::StartNew() noexcept {
  TStopwatch watch;
  watch.Start();
  return watch;
}

void TStopwatch::Start() noexcept {
  // A second Start while running keeps the first start time, so no elapsed time is lost.
  if (FRunning) return;
  FStart = GetTimestamp();
  FRunning = true;
}

void TStopwatch::Stop() noexcept {
  if (!FRunning) return;
  FElapsed += GetTimestamp() - FStart;
  FRunning = false;
}

void TStopwatch::Reset() noexcept {
  FElapsed = 0;
  FRunning = false;
}

std::int64_t TStopwatch::ElapsedTicks() const noexcept {
  return FRunning ? FElapsed + (GetTimestamp() - FStart) : FElapsed;
}

std::u16string ElapsedTimeText(std::int64_t ticks, std::u16string_view localization) {
  static constexpr const char16_t* kChinese[] = {u"\u5929", u"\u5C0F\u65F6", u"\u5206", u"\u79D2"};
  static constexpr const char16_t* kEnglish[] = {u"d", u"h", u"m", u"s"};
  static constexpr const char16_t* kNone[] = {u"", u"", u"", u""};
  const char16_t* const* units = localization == u"cn"   ? kChinese
                                 : localization == u"en" ? kEnglish
                                                         : kNone;
  // Negative ticks count as zero; 93,784 s gives parts 1, 2, 3, 4, which is "1d2h3m4s" for "en".
  const std::int64_t seconds = ticks > 0 ? ticks / TStopwatch::Frequency : 0;
  const std::int64_t parts[] = {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60,
                                seconds % 60};
  std::u16string text;
  for (int i = 0; i < 4; ++i) {
    // Zero parts are skipped and parts are joined with no separator, so 3,600 s gives "1h".
    if (parts[i] > 0) text.append(utf::AsciiToUtf16(std::to_string(parts[i]))).append(units[i]);
  }
  return text;
}

}  // namespace quillmere::log
