// quillmere: the desktop JSON viewer.
//
// Start-up order: the process-wide services first, then the application object, the main
// window (which becomes the application's main window) and the About window, created
// hidden. The files of the command line open next, each further one in a window of its
// own. The event loop runs until the last window closes; then everything is torn down in
// reverse order.
#include <QStringList>
#include <cstdio>
#include <exception>

#include "app/widgets/application.h"
#include "app/widgets/command_line_files.h"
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
    // The installed desktop entry (quillmere.desktop), for the desktop's icon and grouping.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));
    quillmere::app::TForm1 form1;
    form1.show();

    // quillmere FILE...: each file imported and parsed, the first in this window and each
    // further one in a window of its own; "-" reads standard input.
    quillmere::app::TCommandLineFiles files(form1);
    files.Open(QCoreApplication::arguments().mid(1));
    return QApplication::exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillmere: %s\n", e.what());
    return 1;
  }
}
