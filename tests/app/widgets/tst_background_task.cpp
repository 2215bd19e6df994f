/*
 * Checks TBackgroundTask. Start<T> runs work on another thread, passing it a TWorkControl, and
 * emits Started at once. When the work ends, Stopped is emitted and the handler runs on the
 * user-interface thread; the handler gets a take function that returns the result, and for failed
 * work the error ends up in the application's error reporter. Cancel, a second Start or destroying
 * the task each drop the running work, so its handler never runs. init sends every reported error
 * into `errors` for the test to check.
 */
#include "app/widgets/background_task.h"

#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <thread>

#include "app/widgets/application.h"
#include "platform/exception.h"

using quillmere::app::ECancelled;
using quillmere::app::TApplication;
using quillmere::app::TBackgroundTask;
using quillmere::app::TWorkControl;

namespace {

// Work that runs until it is cancelled; `started` is set once it runs.
std::function<int(TWorkControl&)> UntilCancelled(std::atomic<bool>& started) {
  // `started` is captured by reference, so the atomic must outlive the work;
  // destroyingTheTaskStopsItsWork declares it outside the block that owns the task for this
  // reason.
  return [&started](TWorkControl& control) {
    started = true;
    while (!control.IsCancelled()) std::this_thread::yield();
    control.CheckCancelled();
    return 0;
  };
}

}  // namespace

class TstBackgroundTask : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    errors.clear();
    // The reporter belongs to the whole application and is shared by every test, so it is reset
    // before each one.
    TApplication::Instance()->SetErrorReporter([this](const QString& m) { errors << m; });
  }

  void handsTheResultToTheHandlerOnThisThread() {
    TBackgroundTask task;
    QSignalSpy started(&task, &TBackgroundTask::Started);
    QSignalSpy stopped(&task, &TBackgroundTask::Stopped);
    int result = 0;
    bool on_this_thread = false;
    task.Start<int>(
        [](TWorkControl& control) {
          control.Step(50);
          return 42;
        },
        [&](const std::function<int()>& take) {
          on_this_thread = QThread::currentThread() == qApp->thread();
          // The task is idle while its handler runs: the handler may start the next work.
          QVERIFY(!task.IsRunning());
          result = take();
        });
    // Start returns before the work has finished: the task is busy at once, and Started has
    // already been emitted exactly once.
    QVERIFY(task.IsRunning());
    QCOMPARE(started.count(), 1);
    // QTRY keeps the event loop running, which is how the result and Stopped reach this thread.
    QTRY_COMPARE(stopped.count(), 1);
    QCOMPARE(result, 42);
    QVERIFY(on_this_thread);
    QVERIFY(errors.isEmpty());
  }

  void handlerMayStartTheNextWork() {
    TBackgroundTask task;
    QSignalSpy started(&task, &TBackgroundTask::Started);
    QSignalSpy stopped(&task, &TBackgroundTask::Stopped);
    std::atomic<bool> second_started{false};
    task.Start<int>([](TWorkControl&) { return 1; },
                    [&](const std::function<int()>&) {
                      // This is allowed because the task is idle while a handler runs, so the new
                      // work starts instead of being refused.
                      task.Start<int>(UntilCancelled(second_started),
                                      [](const std::function<int()>&) {});
                    });
    QTRY_COMPARE(started.count(), 2);
    // The first work's Stopped came before the second's Started: the task shows as busy.
    QCOMPARE(stopped.count(), 1);
    QVERIFY(task.IsRunning());
    task.Cancel();
    // Cancel emits Stopped for the running work right away, without waiting for its thread.
    QCOMPARE(stopped.count(), 2);
  }

  void reportsTheWorksErrorThroughTheHandler() {
    TBackgroundTask task;
    QSignalSpy stopped(&task, &TBackgroundTask::Stopped);
    bool handled = false;
    task.Start<int>(
        [](TWorkControl&) -> int { throw quillmere::EInOutError(u"Cannot read file \"x\". gone"); },
        [&](const std::function<int()>& take) {
          handled = true;
          // Calling take() on failed work leads to exactly one report, carrying the work's
          // message.
          take();
        });
    QTRY_COMPARE(stopped.count(), 1);
    QVERIFY(handled);
    QCOMPARE(errors, QStringList{QStringLiteral("Cannot read file \"x\". gone")});
  }

  void cancelledWorkNeverReachesItsHandler() {
    TBackgroundTask task;
    QSignalSpy stopped(&task, &TBackgroundTask::Stopped);
    std::atomic<bool> started{false};
    bool handled = false;
    task.Start<int>(UntilCancelled(started), [&](const std::function<int()>&) { handled = true; });
    QTRY_VERIFY(started);
    task.Cancel();
    // Idle at once; the thread ends at its next stopping point.
    QVERIFY(!task.IsRunning());
    QCOMPARE(stopped.count(), 1);
    // Wait joins the work's thread, and processEvents then delivers anything still queued, so
    // `!handled` really shows that no handler call was left pending.
    task.Wait();
    QCoreApplication::processEvents();
    QVERIFY(!handled);
    QCOMPARE(stopped.count(), 1);
    QVERIFY(errors.isEmpty());
    // A second Cancel changes nothing.
    task.Cancel();
    QCOMPARE(stopped.count(), 1);
  }

  void startCancelsTheRunningWork() {
    TBackgroundTask task;
    std::atomic<bool> started{false};
    int handled = 0;
    task.Start<int>(UntilCancelled(started), [&](const std::function<int()>&) { handled += 1; });
    QTRY_VERIFY(started);
    task.Start<int>([](TWorkControl&) { return 2; },
                    [&](const std::function<int()>& take) { handled += 10 * take(); });
    QTRY_VERIFY(!task.IsRunning());
    // 20 shows the second handler got 2 and the first never ran; had it run, the total would be
    // 21.
    QCOMPARE(handled, 20);
  }

  void destroyingTheTaskStopsItsWork() {
    std::atomic<bool> started{false};
    bool handled = false;
    {
      TBackgroundTask task;
      task.Start<int>(UntilCancelled(started),
                      [&](const std::function<int()>&) { handled = true; });
      QTRY_VERIFY(started);
    }
    // Any handler call still queued by the destroyed task would be delivered here; `handled` shows
    // there is none.
    QCoreApplication::processEvents();
    QVERIFY(!handled);
  }

 private:
  QStringList errors;
};

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TstBackgroundTask test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_background_task.moc"
