// Running one piece of work at a time off the user-interface thread.
//
// Start runs the work on a thread of its own and, when the work has ended, runs its
// `finished` handler back on this object's thread (through its event loop) with a getter
// that gives the work's result or raises the work's error. The handler runs through
// RunHandler, so an error it raises is shown by the standard error report.
//
// Cancel asks the work to stop at its next stopping point and drops its result: the
// handler never runs, so nothing the work would have changed is touched. The task is idle
// from the moment Cancel returns; the thread itself ends a moment later and is joined by
// Wait, by the next Start or by the destructor. Work must not touch widgets, and anything
// it reads must stay alive and unchanged until Wait (or the handler) — the owner calls
// Cancel and Wait before it changes or releases such data.
//
// Use from the thread that owns this object only (the user-interface thread).
#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "app/core/background_work.h"

namespace quillmere::app {

class TBackgroundTask : public QObject {
  Q_OBJECT

 public:
  explicit TBackgroundTask(QObject* parent = nullptr);
  // Cancels any work and waits for its thread.
  ~TBackgroundTask() override;

  template <class Result>
  using TFinished = std::function<void(const std::function<Result()>& take)>;

  // Cancels and waits for any earlier work, then runs `work` off this thread.
  template <class Result>
  void Start(std::function<Result(TWorkControl&)> work, TFinished<Result> finished);

  // True from Start until the handler has run or Cancel was called.
  bool IsRunning() const noexcept { return FRunning; }
  // How far the running work has come (0..100); 0 when idle.
  int Percentage() const noexcept { return FControl ? FControl->Percentage() : 0; }
  void Cancel();
  // Waits until the thread of earlier (cancelled or finished) work has ended.
  void Wait();

 signals:
  void Started();
  // When the work has ended, just before its handler runs (which may start the next
  // work), or when it was cancelled.
  void Stopped();

 private:
  void Launch(std::function<void(TWorkControl&)> run, std::function<void()> deliver);
  void Deliver(quint64 generation, const std::function<void()>& deliver);

  std::thread FThread;
  std::shared_ptr<TWorkControl> FControl;
  bool FRunning = false;
  quint64 FGeneration = 0;
};

template <class Result>
void TBackgroundTask::Start(std::function<Result(TWorkControl&)> work, TFinished<Result> finished) {
  struct TOutcome {
    std::optional<Result> Value;
    std::exception_ptr Error;
  };
  auto outcome = std::make_shared<TOutcome>();
  Launch(
      [work = std::move(work), outcome](TWorkControl& control) {
        try {
          outcome->Value.emplace(work(control));
        } catch (...) {
          outcome->Error = std::current_exception();
        }
      },
      [finished = std::move(finished), outcome] {
        finished([outcome]() -> Result {
          if (outcome->Error) std::rethrow_exception(outcome->Error);
          return std::move(*outcome->Value);
        });
      });
}

// Releases owned objects (large documents) on a thread of their own, so that the
// user-interface thread does not wait for it. The destructor waits for the last release.
class TBackgroundRelease {
 public:
  TBackgroundRelease() = default;
  TBackgroundRelease(const TBackgroundRelease&) = delete;
  TBackgroundRelease& operator=(const TBackgroundRelease&) = delete;
  ~TBackgroundRelease() { Wait(); }

  template <class T>
  void Release(std::unique_ptr<T> object) {
    if (!object) return;
    Wait();
    FThread =
        std::thread([owned = std::shared_ptr<T>(std::move(object))]() mutable { owned.reset(); });
  }
  void Wait() {
    if (FThread.joinable()) FThread.join();
  }

 private:
  std::thread FThread;
};

}  // namespace quillmere::app
