// quillmere: the desktop JSON viewer.
//
// Start-up order: the process-wide services first, then the application object, the main
// window (which becomes the application's main window) and the About window, created
// hidden. The files of the command line open next, each further one in a window of its
// own. The event loop runs until the last window closes; then everything is torn down in
// reverse order.
#include <QColor>
#include <QPalette>
#include <QStringList>
#include <QStyleFactory>
#include <cstdio>
#include <exception>

#include "app/widgets/application.h"
#include "app/widgets/command_line_files.h"
#include "app/widgets/main_window.h"
#include "log/q4log.h"
#include "platform/large_pages.h"

namespace {

// QUILLMERE_PALETTE=dark runs the viewer in the Fusion style with a dark palette, so that
// the dark colours can be seen on a desktop without a dark theme (screenshots, checks).
void ApplyPaletteOverride() {
  if (qgetenv("QUILLMERE_PALETTE") != "dark") return;
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette palette;
  const QColor window(0x35, 0x35, 0x35);
  const QColor base(0x2A, 0x2A, 0x2A);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, window);
  palette.setColor(QPalette::ToolTipBase, window);
  palette.setColor(QPalette::ToolTipText, Qt::white);
  palette.setColor(QPalette::PlaceholderText, QColor(0xA0, 0xA0, 0xA0));
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::Button, window);
  palette.setColor(QPalette::ButtonText, Qt::white);
  palette.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, QColor(0x8A, 0xB4, 0xF8));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  QApplication::setPalette(palette);
}

}  // namespace

int main(int argc, char** argv) {
  quillmere::platform::RestartWithLargePages(argv);
  try {
    // The logger starts before anything else and is destroyed last, which stops its writer
    // thread and writes out what is still queued.
    const quillmere::log::TLogLifetime logging;
    quillmere::app::TApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
    // Names the settings file (~/.config/Quillmere/Quillmere.conf on Linux).
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    // The installed desktop entry (quillmere.desktop), for the desktop's icon and grouping.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));
    ApplyPaletteOverride();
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
