// quillmere: the desktop JSON viewer.
//
// Start-up order: the process-wide services first, then the application object, the main
// window (which becomes the application's main window) and the About window, created
// hidden. The event loop runs until the main window closes; then everything is torn down
// in reverse order.
#include <QStringList>
#include <cstdio>
#include <exception>

#include "app/widgets/application.h"
#include "app/widgets/main_window.h"
#include "log/q4log.h"
#include "platform/large_pages.h"

int main(int argc, char** argv) {
  quillmere::platform::RestartWithLargePages(argv);
  try {
    // The logger starts before anything else and is destroyed last, which stops its writer
    // thread and writes out what is still queued.
    const quillmere::log::TLogLifetime logging;
    quillmere::app::TApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
    // Names the settings file that keeps the recent files.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    quillmere::app::TForm1 form1;
    form1.show();

    // quillmere FILE: open the program with FILE imported and parsed.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1) {
      quillmere::app::RunHandler([&] { form1.OpenFile(arguments.at(1)); });
    }
    return QApplication::exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillmere: %s\n", e.what());
    return 1;
  }
}
