#include "app/core/pane_text.h"

namespace quillmere::app {

QString NormalizePaneText(const QString& text) {
  // Most texts need no change: share them instead of copying (a large text would otherwise
  // be held twice while it is written into a pane).
  if (!text.contains(u'\r') && !text.contains(QChar(u'\0'))) return text;
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == QChar(u'\r')) {
      out.append(u'\n');
      if (i + 1 < n && text[i + 1] == QChar(u'\n')) ++i;
    } else if (c != QChar(u'\0')) {
      out.append(c);
    }
  }
  return out;
}

}  // namespace quillmere::app
