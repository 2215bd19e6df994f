#include "app/widgets/json_highlighter.h"

#include <QColor>

namespace quillmere::app {

TJsonHighlighter::TJsonHighlighter(QObject* parent) : QSyntaxHighlighter(parent) {
  FFormats[hkKey].setForeground(QColor(0x1F, 0x4E, 0x9E));
  FFormats[hkString].setForeground(QColor(0x2E, 0x7D, 0x32));
  FFormats[hkNumber].setForeground(QColor(0xB3, 0x59, 0x00));
  FFormats[hkLiteral].setForeground(QColor(0x8E, 0x24, 0xAA));
  FFormats[hkLiteral].setFontWeight(QFont::Bold);
  FFormats[hkPunctuation].setForeground(QColor(0x75, 0x75, 0x75));
}

void TJsonHighlighter::highlightBlock(const QString& text) {
  for (const THighlightSpan& span : HighlightLine(text)) {
    setFormat(static_cast<int>(span.Start), static_cast<int>(span.Length), FFormats[span.Kind]);
  }
}

}  // namespace quillmere::app
