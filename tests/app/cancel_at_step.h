// A work control that cancels itself at its Nth stopping point, for tests that stop an
// operation at every stopping point in turn.
#pragma once

#include "app/core/background_work.h"

namespace quillmere::app {

class TCancelAtStep final : public TWorkControl {
 public:
  // Cancels at stopping point `step` (from 1); 0 never cancels.
  explicit TCancelAtStep(int step) : FStep(step) {}
  int Steps() const { return FSteps; }

 protected:
  // Stopping points passed after the cancel (a writer flushing on its way out) are not
  // counted.
  void OnCheck() override {
    if (IsCancelled()) return;
    if (++FSteps == FStep) Cancel();
  }

 private:
  int FStep;
  int FSteps = 0;
};

}  // namespace quillmere::app

namespace quillmere::app {

// Runs `operation(control)` with a control that cancels at its first stopping point, then
// its second, and so on, until a run completes; every earlier run must raise ECancelled
// (anything it built is released: the sanitizer build sees a leak). Returns the result of
// the completed run; `cancelled_runs` receives the number of cancelled ones.
template <class Operation>
auto RunCancellingAtEveryStop(Operation operation, int& cancelled_runs) {
  cancelled_runs = 0;
  for (int step = 1;; ++step) {
    TCancelAtStep control(step);
    try {
      auto result = operation(control);
      // A run that completes passed fewer stopping points than the one it was to stop at.
      EXPECT_LT(control.Steps(), step);
      return result;
    } catch (const ECancelled&) {
      EXPECT_EQ(control.Steps(), step);
      ++cancelled_runs;
    }
  }
}

}  // namespace quillmere::app
