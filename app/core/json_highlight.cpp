/*
 * Scans one line once from left to right, and each branch of HighlightLine adds at most one span,
 * starting where the last span ended, so spans come out in order without overlap.
 */
#include "app/core/json_highlight.h"

#include <algorithm>

namespace quillmere::app {

namespace {

bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsWordChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

bool IsNumberChar(QChar c) {
  return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E';
}

}  // namespace

std::vector<THighlightSpan> HighlightLine(QStringView line) {
  std::vector<THighlightSpan> spans;
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = line[i];
    if (c == u'"') {
      qsizetype j = i + 1;
      while (j < n && line[j] != u'"') j += line[j] == u'\\' ? 2 : 1;
      // Takes in the closing quote and clamps to the line: for `"a\"` (n = 4), j stops at 4, so
      // the span is 0 to 4.
      j = std::min(j + 1, n);
      qsizetype k = j;
      while (k < n && IsBlank(line[k])) ++k;
      spans.push_back({i, j - i, k < n && line[k] == u':' ? hkKey : hkString});
      i = j;
    } else if (c == u'{' || c == u'}' || c == u'[' || c == u']' || c == u',' || c == u':') {
      spans.push_back({i, 1, hkPunctuation});
      ++i;
    } else if ((c >= u'0' && c <= u'9') || c == u'-') {
      qsizetype j = i + 1;
      while (j < n && IsNumberChar(line[j])) ++j;
      spans.push_back({i, j - i, hkNumber});
      i = j;
    } else if (IsWordChar(c)) {
      qsizetype j = i + 1;
      while (j < n && IsWordChar(line[j])) ++j;
      const QStringView word = line.sliced(i, j - i);
      if (word == u"true" || word == u"false" || word == u"null") {
        spans.push_back({i, j - i, hkLiteral});
      }
      // A word other than true, false or null gets no span and is skipped whole.
      i = j;
    } else {
      ++i;
    }
  }
  return spans;
}

}  // namespace quillmere::app
