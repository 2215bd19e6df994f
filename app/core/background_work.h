// Work that may run off the user-interface thread: when it does, how it reports how far it
// has come, and how it is stopped.
//
// A TWorkControl is shared by the thread that runs a piece of work and the thread that
// watches it. The worker calls Step (or CheckCancelled) at points where stopping is safe;
// the watcher reads Percentage and calls Cancel. Cancel, IsCancelled and Percentage are
// safe to call from any thread at any time; Step and CheckCancelled belong to the worker.
#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/exception.h"

namespace quillmere::json {
class TJsonBaseObject;
class TJsonOutputWriter;
class TJsonPathValue;
struct TJsonReaderProgressRec;
}  // namespace quillmere::json

namespace quillmere::app {

// Inputs above this size (bytes of a file, characters of a text) are imported, parsed and
// rendered off the user-interface thread; smaller ones keep the immediate behaviour.
inline constexpr qint64 kBackgroundThreshold = 4 * 1024 * 1024;

inline bool RunsInBackground(qint64 size) noexcept {
  return size > kBackgroundThreshold;
}

// Raised inside cancelled work at its next stopping point: "Operation cancelled". It never
// reaches the user: a cancelled result is dropped.
class ECancelled : public Exception {
 public:
  ECancelled();
};

class TWorkControl {
 public:
  TWorkControl() = default;
  TWorkControl(const TWorkControl&) = delete;
  TWorkControl& operator=(const TWorkControl&) = delete;
  virtual ~TWorkControl() = default;

  // Asks the work to stop at its next stopping point.
  void Cancel() noexcept { FCancelled.store(true, std::memory_order_relaxed); }
  bool IsCancelled() const noexcept { return FCancelled.load(std::memory_order_relaxed); }
  // Raises ECancelled once Cancel was called.
  void CheckCancelled() {
    OnCheck();
    if (IsCancelled()) throw ECancelled();
  }
  // Records how far the work has come (0..100) and raises ECancelled once Cancel was
  // called.
  void Step(int percentage) {
    FPercentage.store(percentage, std::memory_order_relaxed);
    CheckCancelled();
  }
  int Percentage() const noexcept { return FPercentage.load(std::memory_order_relaxed); }

  // A parser progress record that feeds Step every `threshold` bytes of text. The record
  // refers to this control and must not outlive it.
  json::TJsonReaderProgressRec* ParserProgress(json::TJsonReaderProgressRec& record,
                                               std::ptrdiff_t threshold = 1 << 20);

 protected:
  // Called on the worker's thread at every stopping point, before the check (a watcher
  // that counts the stopping points, or cancels at one, derives from this class).
  virtual void OnCheck() {}

 private:
  std::atomic<bool> FCancelled{false};
  std::atomic<int> FPercentage{0};
};

// The indented text of `container` (ToJSON with Compact false), written in blocks with a
// stopping point after each. Raises ECancelled when `control` is cancelled on the way; the
// partial text is released. The container must not change while this runs.
QString IndentedTextCancellable(const json::TJsonBaseObject& container, TWorkControl& control);
// The same for the compact text (ToJSON with Compact true) when `compact`.
QString ContainerTextCancellable(const json::TJsonBaseObject& container, bool compact,
                                 TWorkControl& control);
// The text of ContainerTextCancellable when it has at most `limit` characters; none when it
// is longer, after writing little more than `limit` characters.
std::optional<QString> ContainerTextWithin(const json::TJsonBaseObject& container, bool compact,
                                           qsizetype limit);

// Indented JSON text written by `write` through `writer` (started for indented output),
// with a stopping point after every block of it when `control` is given. Raises ECancelled
// when `control` is cancelled on the way; the partial text is released.
QString IndentedTextCancellable(const std::function<void(json::TJsonOutputWriter& writer)>& write,
                                TWorkControl* control);

// The output pane's text for `value` (RenderValue) when it has at most `limit` characters;
// none when it is the text of a container that would be longer, which is then left
// for IndentedTextCancellable off the user-interface thread. Gives up after writing
// little more than `limit` characters, so a large container costs no more than that here.
std::optional<QString> RenderValueWithin(const json::TJsonPathValue& value, qsizetype limit);

// The container whose indented text RenderValue shows for `value`; null for a scalar, a
// null or an absent value.
const json::TJsonBaseObject* RenderedContainer(const json::TJsonPathValue& value);

}  // namespace quillmere::app
