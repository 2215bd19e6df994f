// Colours JSON text in a pane's editor: keys, strings, numbers, literals and punctuation
// (the classes of HighlightLine). Formats are drawn only; the text itself is unchanged.
#pragma once

#include <QColor>
#include <QPalette>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include "app/core/colour_scheme.h"
#include "app/core/json_highlight.h"

namespace quillmere::app {

QColor ToQColor(TRgb colour);
// The variant of the colours that suits the base colour of `palette` (where text is drawn).
TColourScheme SchemeOf(const QPalette& palette);

// The colour of one class, in the panes and in the tree's value column alike.
QColor HighlightColour(THighlightKind kind, TColourScheme scheme);

class TJsonHighlighter final : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit TJsonHighlighter(QObject* parent = nullptr);

  // Draws the colours of `scheme` from now on, colouring the document again when they
  // change (the desktop's palette turned light or dark).
  void SetScheme(TColourScheme scheme);
  TColourScheme Scheme() const { return FScheme; }

  // The format drawn for one class.
  const QTextCharFormat& Format(THighlightKind kind) const { return FFormats[kind]; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QTextCharFormat FFormats[hkPunctuation + 1];
  TColourScheme FScheme = TColourScheme::Light;
};

}  // namespace quillmere::app
