// A pane's text made ready off the user-interface thread: the line rules applied and, for
// a large text, its line index built, so that showing it costs no pass over the text.
#pragma once

#include <QString>

#include "app/core/large_text.h"
#include "app/core/text_file_form.h"

namespace quillmere::app {

struct TPreparedPaneText {
  QString Text;        // after NormalizePaneText
  bool Large = false;  // IsLargePaneText(Text)
  TLineIndex Index;    // of Text when Large, else empty
  TTextFileForm Form;  // how the text was read from its file (ReadImportedPaneText)
};

// Applies the pane's line rules to `text` and indexes it when it is large. Touches no
// shared state: safe on any thread.
TPreparedPaneText PreparePaneText(const QString& text);

// The position in `text` (a pane's text, LF line ends) of a parser error at `line` and
// `column` (both from 1, the column in UTF-16 units), clamped to the end of that line, or
// of the text when the line is past its end.
qsizetype ErrorPosition(QStringView text, qint64 line, qint64 column);

}  // namespace quillmere::app
