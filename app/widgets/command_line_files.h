// The documents named on the viewer's command line: quillmere [FILE...], "-" for standard
// input.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

namespace quillmere::app {

class TForm1;

// Opens each file of the command line as File > Open does (imported and parsed): the first
// in the main window, each further one in a window of its own in the same process. A file
// "-" is standard input, read to its end (a pipe: `curl ... | quillmere -`); its window
// belongs to no file, so Save asks for a name.
//
// The further windows are deleted when they close; those still open go with this object,
// which the program destroys after its event loop, before the main window.
class TCommandLineFiles {
 public:
  // `standard_input` is the file that "-" reads (tests name another).
  explicit TCommandLineFiles(TForm1& main_window,
                             QString standard_input = QStringLiteral("/dev/stdin"));
  ~TCommandLineFiles();
  TCommandLineFiles(const TCommandLineFiles&) = delete;
  TCommandLineFiles& operator=(const TCommandLineFiles&) = delete;

  // Opens `files` (the arguments after the program's name). An error of one file (it
  // cannot be read, or its text is no JSON) is reported in its window as the window
  // reports it, and the files after it are opened all the same.
  void Open(const QStringList& files);

  // The further windows still open, in the order of their files.
  std::vector<TForm1*> Windows() const;

 private:
  void OpenIn(TForm1& window, const QString& file);

  TForm1& FMainWindow;
  QString FStandardInput;
  std::vector<QPointer<TForm1>> FWindows;
};

}  // namespace quillmere::app
