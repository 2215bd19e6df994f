#include "app/core/pane_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmere::app {

bool NeedsNormalizing(QStringView text) {
  const char16_t* const data = text.utf16();
  const qsizetype n = text.size();
  qsizetype i = 0;
#if defined(__SSE2__)
  // One pass for the three characters, sixteen units a step.
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i zero = _mm_setzero_si128();
  const __m128i separator = _mm_set1_epi16(static_cast<short>(u'\u2029'));
  const auto any = [&](__m128i w) {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(w, cr), _mm_cmpeq_epi16(w, zero)),
                        _mm_cmpeq_epi16(w, separator));
  };
  for (; i + 16 <= n; i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(data + i);
    const __m128i found = _mm_or_si128(any(_mm_loadu_si128(at)), any(_mm_loadu_si128(at + 1)));
    if (_mm_movemask_epi8(found) != 0) return true;
  }
#endif
  for (; i < n; ++i) {
    if (data[i] == u'\r' || data[i] == u'\0' || data[i] == u'\u2029') return true;
  }
  return false;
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
