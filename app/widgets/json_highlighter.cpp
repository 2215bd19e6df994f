/*
 * Colours JSON text through Qt's highlighter, picking light or dark colours from a palette's base
 * colour. Each highlight class has its own character format whose foreground follows the current
 * scheme. highlightBlock applies the spans that HighlightLine finds in a block. SetScheme has to
 * be called when the palette changes; until then the light formats stay.
 */
#include "app/widgets/json_highlighter.h"

#include <QColor>
#include <cstdint>

namespace quillmere::app {

QColor ToQColor(TRgb colour) {
  return {colour.R, colour.G, colour.B};
}

TColourScheme SchemeOf(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base).toRgb();
  return SchemeFor(TRgb{static_cast<std::uint8_t>(base.red()),
                        static_cast<std::uint8_t>(base.green()),
                        static_cast<std::uint8_t>(base.blue())});
}

QColor HighlightColour(THighlightKind kind, TColourScheme scheme) {
  return ToQColor(SchemeColour(kind, scheme));
}

TJsonHighlighter::TJsonHighlighter(QObject* parent) : QSyntaxHighlighter(parent) {
  for (const THighlightKind kind : {hkKey, hkString, hkNumber, hkLiteral, hkPunctuation}) {
    FFormats[kind].setForeground(HighlightColour(kind, FScheme));
  }
  // Literals differ by weight as well as colour; SetScheme changes only foregrounds, so the bold
  // survives a scheme change.
  FFormats[hkLiteral].setFontWeight(QFont::Bold);
}

void TJsonHighlighter::SetScheme(TColourScheme scheme) {
  if (scheme == FScheme) return;
  FScheme = scheme;
  for (const THighlightKind kind : {hkKey, hkString, hkNumber, hkLiteral, hkPunctuation}) {
    FFormats[kind].setForeground(HighlightColour(kind, FScheme));
  }
  // The scheme is stored either way, so a document attached later is drawn in it; rehighlight
  // redraws every block with the new formats.
  if (document() != nullptr) rehighlight();
}

void TJsonHighlighter::highlightBlock(const QString& text) {
  for (const THighlightSpan& span : HighlightLine(text)) {
    setFormat(static_cast<int>(span.Start), static_cast<int>(span.Length), FFormats[span.Kind]);
  }
}

}  // namespace quillmere::app
