/*
 * The application object catches whatever escapes an event in notify and hands it to a replaceable
 * error reporter. ExceptionMessage turns any exception into the text that is shown, and the free
 * ReportException sends it to the running TApplication, or to stderr when there is none.
 */
#include "app/widgets/application.h"

#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <new>

#include "platform/exception.h"

namespace quillmere::app {

namespace {

void ShowAlert(const QString& message) {
  QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Quillmere"), message);
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), FErrorReporter(ShowAlert) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportException(std::current_exception());
    // false tells Qt the event was not handled.
    return false;
  }
}

void TApplication::ReportException(const std::exception_ptr& error) {
  const QString message = ExceptionMessage(error);
  try {
    if (FErrorReporter) FErrorReporter(message);
  } catch (...) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
  }
}

TApplication* TApplication::Instance() {
  return qobject_cast<TApplication*>(QCoreApplication::instance());
}

QString ExceptionMessage(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return QString::fromStdU16String(e.Message());
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Out of memory");
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

void ReportException(const std::exception_ptr& error) {
  if (TApplication* app = TApplication::Instance()) {
    app->ReportException(error);
  } else {
    std::fprintf(stderr, "%s\n", ExceptionMessage(error).toUtf8().constData());
  }
}

}  // namespace quillmere::app
