// Local time stamps of the logger, written as UTF-8 (ASCII apart from the star).
//
// The time separator is ":" whatever the locale: POSIX locales publish no separate time
// separator, and ":" is the one of the common locales. All functions are thread-safe.
#pragma once

#include <chrono>
#include <string>

namespace quillmere::log {

struct TLocalTime {
  int Year = 0;
  int Month = 0;  // 1..12
  int Day = 0;    // 1..31
  int Hour = 0;   // 0..23
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
};

// `time` in the local time zone (localtime_r; on Windows platform/timezone.h).
TLocalTime ToLocalTime(std::chrono::system_clock::time_point time);
TLocalTime LocalNow();

// "[★yyyy-MM-dd hh:mm:ss]", the stamp that opens a debug entry.
std::string DebugStamp(const TLocalTime& t);
// "YYYY-MM-DD HH:NN:SS:ZZZ", the stamp that opens a run-log line.
std::string RunLineStamp(const TLocalTime& t);
// "-yyyy-mm-dd", the date suffix of a run-log file name.
std::u16string DateSuffix(const TLocalTime& t);

}  // namespace quillmere::log
