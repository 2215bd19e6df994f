#include "app/widgets/json_highlighter.h"

#include <QColor>

namespace quillmere::app {

QColor HighlightColour(THighlightKind kind) {
  switch (kind) {
    case hkKey:
      return {0x1F, 0x4E, 0x9E};
    case hkString:
      return {0x2E, 0x7D, 0x32};
    case hkNumber:
      return {0xB3, 0x59, 0x00};
    case hkLiteral:
      return {0x8E, 0x24, 0xAA};
    case hkPunctuation:
      break;
  }
  return {0x75, 0x75, 0x75};
}

TJsonHighlighter::TJsonHighlighter(QObject* parent) : QSyntaxHighlighter(parent) {
  for (const THighlightKind kind : {hkKey, hkString, hkNumber, hkLiteral, hkPunctuation}) {
    FFormats[kind].setForeground(HighlightColour(kind));
  }
  FFormats[hkLiteral].setFontWeight(QFont::Bold);
}

void TJsonHighlighter::highlightBlock(const QString& text) {
  for (const THighlightSpan& span : HighlightLine(text)) {
    setFormat(static_cast<int>(span.Start), static_cast<int>(span.Length), FFormats[span.Kind]);
  }
}

}  // namespace quillmere::app
