// The application object and its standard error report.
//
// Errors never cross Qt's event loop: every handler of our windows runs through
// RunHandler, which catches what it raises and shows it with the error report; notify()
// catches as well, as the last line for anything raised inside an event of our widgets.
// The event loop then carries on.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace quillmere::app {

class TApplication : public QApplication {
  Q_OBJECT

 public:
  // Shows one error message. The default is a modal alert over the active window.
  using TErrorReporter = std::function<void(const QString& message)>;

  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Replaces the error report (tests record the messages instead of showing an alert).
  void SetErrorReporter(TErrorReporter reporter) { FErrorReporter = std::move(reporter); }

  // Reports the exception `error` with the current error report.
  void ReportException(const std::exception_ptr& error);

  // The running TApplication, or none when the QApplication is of another class.
  static TApplication* Instance();

 private:
  TErrorReporter FErrorReporter;
};

// The message of an exception as the error report shows it.
QString ExceptionMessage(const std::exception_ptr& error);

// Reports an exception through the running TApplication, or to stderr without one.
void ReportException(const std::exception_ptr& error);

// Runs a window handler; an exception it raises is reported and goes no further.
template <typename Handler>
void RunHandler(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    ReportException(std::current_exception());
  }
}

}  // namespace quillmere::app
