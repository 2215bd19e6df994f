// The line rules of the viewer's text panes.
//
// A pane keeps its text as lines. Text written into it is split at every CR LF, every
// other CR, every other LF and every U+2029 (the editor takes the paragraph separator for
// the end of a line, so both views do), and characters of code 0 are dropped; reading the
// text back joins the lines with LF. So text with LF line ends, no U+2029 and no NUL reads
// back exactly as it was written, a final LF included.
#pragma once

#include <QString>
#include <QStringView>

namespace quillmere::app {

// The text a pane holds after `text` was written into it.
QString NormalizePaneText(const QString& text);

// True when `text` holds a CR, a U+2029 or a NUL, the characters NormalizePaneText changes.
bool NeedsNormalizing(QStringView text);

}  // namespace quillmere::app
