/*
 * Writes UTF-16 text with JSON string escapes into either a QString or a std::u16string, through
 * one template that both public overloads share. The scan decides unit by unit whether to escape
 * and copies the units between escapes in single appends.
 */
#include "app/core/line_escape.h"

#include <QChar>
#include <QStringView>
#include <cstddef>

namespace quillmere::app {

namespace {

void AppendUnits(QString& out, const char16_t* units, std::size_t count) {
  out.append(QStringView(units, static_cast<qsizetype>(count)));
}

void AppendUnits(std::u16string& out, const char16_t* units, std::size_t count) {
  out.append(units, count);
}

// Whether unit `i` of `text` is written as an escape.
bool NeedsEscape(std::u16string_view text, std::size_t i, TLineEscape escape) noexcept {
  const char16_t c = text[i];
  if (c < 0x20 || c == u'\\' || (c >= 0x7F && c <= 0x9F)) return true;
  if (escape == TLineEscape::Controls) return false;
  if (c == u'"') return true;
  // A high surrogate passes only when a low one follows it, and a low surrogate only when a high
  // one precedes it, so a valid pair goes through unchanged.
  if (QChar::isHighSurrogate(c)) return i + 1 == text.size() || !QChar::isLowSurrogate(text[i + 1]);
  if (QChar::isLowSurrogate(c)) return i == 0 || !QChar::isHighSurrogate(text[i - 1]);
  return false;
}

// The letter of a two-character escape, or 0 for the units written as \uxxxx.
constexpr char16_t ShortEscape(char16_t c) noexcept {
  switch (c) {
    case u'"':
      return u'"';
    case u'\\':
      return u'\\';
    case u'\b':
      return u'b';
    case u'\t':
      return u't';
    case u'\n':
      return u'n';
    case u'\f':
      return u'f';
    case u'\r':
      return u'r';
    default:
      return 0;
  }
}

// Runs without an escape go in one piece.
template <class Text>
void AppendEscaped(Text& out, std::u16string_view text, TLineEscape escape) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!NeedsEscape(text, i, escape)) continue;
    AppendUnits(out, text.data() + run, i - run);
    // `run` is the first unit not yet written; each escape first writes the units before it.
    run = i + 1;
    const char16_t c = text[i];
    if (const char16_t letter = ShortEscape(c)) {
      const char16_t sequence[2] = {u'\\', letter};
      AppendUnits(out, sequence, 2);
    } else {
      const char16_t sequence[6] = {
          u'\\', u'u', kHex[c >> 12], kHex[(c >> 8) & 15], kHex[(c >> 4) & 15], kHex[c & 15]};
      AppendUnits(out, sequence, 6);
    }
  }
  // The tail after the last escape; a text with no escape is appended whole here.
  AppendUnits(out, text.data() + run, text.size() - run);
}

}  // namespace

void AppendLineEscaped(QString& out, std::u16string_view text, TLineEscape escape) {
  AppendEscaped(out, text, escape);
}

void AppendLineEscaped(std::u16string& out, std::u16string_view text, TLineEscape escape) {
  AppendEscaped(out, text, escape);
}

}  // namespace quillmere::app
