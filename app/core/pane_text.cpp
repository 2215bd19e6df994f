#include "app/core/pane_text.h"

#include "platform/simd_scan.h"

namespace quillmere::app {

bool NeedsNormalizing(QStringView text) {
  const char16_t* const data = text.utf16();
  const char16_t* const end = data + text.size();
  return simd::FindFirstOf(data, end, u'\r', u'\0', u'\u2029') != end;
}

QString NormalizePaneText(const QString& text) {
  // Most texts need no change: share them instead of copying (a large text would otherwise
  // be held twice while it is written into a pane).
  if (!NeedsNormalizing(text)) return text;
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == QChar(u'\r')) {
      out.append(u'\n');
      if (i + 1 < n && text[i + 1] == QChar(u'\n')) ++i;
    } else if (c == QChar::ParagraphSeparator) {
      out.append(u'\n');
    } else if (c != QChar(u'\0')) {
      out.append(c);
    }
  }
  return out;
}

}  // namespace quillmere::app
