/*
 * Prepares a pane's text off the user-interface thread (normalised and, when large, line-indexed)
 * and turns a parser's line and column into a position in that text.
 */
#include "app/core/prepared_text.h"

#include <algorithm>

#include "app/core/pane_text.h"

namespace quillmere::app {

TPreparedPaneText PreparePaneText(const QString& text) {
  TPreparedPaneText prepared;
  prepared.Text = NormalizePaneText(text);
  prepared.Large = IsLargePaneText(prepared.Text);
  if (prepared.Large) prepared.Index = TLineIndex(prepared.Text);
  return prepared;
}

qsizetype ErrorPosition(QStringView text, qint64 line, qint64 column) {
  qsizetype start = 0;
  for (qint64 n = 1; n < line; ++n) {
    const qsizetype lf = text.indexOf(u'\n', start);
    if (lf < 0) return text.size();
    start = lf + 1;
  }
  qsizetype end = text.indexOf(u'\n', start);
  if (end < 0) end = text.size();
  // A column of 0 or less gives the line's start; a column past the line's end gives its end:
  // column 9 on a 5-unit line gives start + 5.
  return start + std::clamp<qint64>(column - 1, 0, end - start);
}

}  // namespace quillmere::app
