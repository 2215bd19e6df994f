#include "app/widgets/background_task.h"

#include "app/widgets/application.h"

namespace quillmere::app {

TBackgroundTask::TBackgroundTask(QObject* parent) : QObject(parent) {}

TBackgroundTask::~TBackgroundTask() {
  if (FControl) FControl->Cancel();
  Wait();
}

void TBackgroundTask::Launch(std::function<void(TWorkControl&)> run,
                             std::function<void()> deliver) {
  Cancel();
  Wait();
  auto control = std::make_shared<TWorkControl>();
  FControl = control;
  FRunning = true;
  const quint64 generation = ++FGeneration;
  FThread = std::thread([this, control, run = std::move(run), deliver = std::move(deliver),
                         generation] {
    run(*control);
    // Posted to this object: the destructor joins this thread before the object goes, and
    // a posted call whose receiver is gone is dropped.
    QMetaObject::invokeMethod(
        this, [this, generation, deliver] { Deliver(generation, deliver); }, Qt::QueuedConnection);
  });
  emit Started();
}

void TBackgroundTask::Deliver(quint64 generation, const std::function<void()>& deliver) {
  // Older work was joined by the Start that replaced it.
  if (generation != FGeneration) return;
  Wait();
  if (!FRunning) return;  // cancelled
  FRunning = false;
  FControl.reset();
  // Stopped first: the handler may start the next work, whose Started must come last.
  emit Stopped();
  RunHandler(deliver);
}

void TBackgroundTask::Cancel() {
  if (!FRunning) return;
  FControl->Cancel();
  FRunning = false;
  FControl.reset();
  emit Stopped();
}

void TBackgroundTask::Wait() {
  if (FThread.joinable()) FThread.join();
}

}  // namespace quillmere::app
