/*
 * Opens each command-line file in its own window: the first in the main window given at
 * construction, each later one in a new TForm1 that deletes itself on close and is tracked through
 * a QPointer. The file "-" is read from FStandardInput and put into the window's input pane, and
 * Button2Click then runs on it. Any other name goes to the window's OpenFile.
 */
#include "app/widgets/command_line_files.h"

#include <utility>

#include "app/core/import_file.h"
#include "app/widgets/application.h"
#include "app/widgets/main_window.h"
#include "app/widgets/memo.h"

namespace quillmere::app {

TCommandLineFiles::TCommandLineFiles(TForm1& main_window, QString standard_input)
    : FMainWindow(main_window), FStandardInput(std::move(standard_input)) {}

TCommandLineFiles::~TCommandLineFiles() {
  // A window the user already closed has deleted itself and its QPointer is null; deleting null
  // does nothing, so only windows still open are deleted here.
  for (const QPointer<TForm1>& window : FWindows) delete window.data();
}

void TCommandLineFiles::Open(const QStringList& files) {
  for (qsizetype i = 0; i < files.size(); ++i) {
    TForm1* window = &FMainWindow;
    if (i > 0) {
      window = new TForm1;
      window->setAttribute(Qt::WA_DeleteOnClose);
      FWindows.emplace_back(window);
      window->show();
    }
    RunHandler([&] { OpenIn(*window, files.at(i)); });
  }
}

void TCommandLineFiles::OpenIn(TForm1& window, const QString& file) {
  if (file != QStringLiteral("-")) {
    window.OpenFile(file);
    return;
  }
  // Read whole before the pane changes, as Import reads a file: an error leaves it as it
  // was. The text belongs to no file.
  TPreparedPaneText prepared = ReadImportedPaneText(FStandardInput);
  const TTextFileForm form = prepared.Form;
  window.InputPane()->SetPreparedText(std::move(prepared));
  window.SetImportedText({}, form);
  window.Button2Click();
}

std::vector<TForm1*> TCommandLineFiles::Windows() const {
  std::vector<TForm1*> windows;
  for (const QPointer<TForm1>& window : FWindows) {
    if (window) windows.push_back(window.data());
  }
  return windows;
}

}  // namespace quillmere::app
