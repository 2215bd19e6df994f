// Colours JSON text in a pane's editor: keys, strings, numbers, literals and punctuation
// (the classes of HighlightLine). Formats are drawn only; the text itself is unchanged.
#pragma once

#include <QColor>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include "app/core/json_highlight.h"

namespace quillmere::app {

// The colour of one class, in the panes and in the tree's value column alike.
QColor HighlightColour(THighlightKind kind);

class TJsonHighlighter final : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit TJsonHighlighter(QObject* parent = nullptr);

  // The format drawn for one class.
  const QTextCharFormat& Format(THighlightKind kind) const { return FFormats[kind]; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QTextCharFormat FFormats[hkPunctuation + 1];
};

}  // namespace quillmere::app
