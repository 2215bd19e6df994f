// A plain-text pane whose whole text is read and replaced (the input and output panes).
//
// Up to a size it is an ordinary editor. A text above the large-text limits
// (IsLargePaneText) is shown in a read-only view that lays out only what is visible, under a
// banner saying editing is off; the next SetText of a smaller text brings the editor back.
// Either way the pane's contract is the same: Text() gives back what SetText() stored.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

class QLabel;

namespace quillmere::app {

class TLargeTextView;

class TMemo : public QWidget {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);

  // The whole text, lines joined with LF. Unlike toPlainText() it keeps no-break spaces.
  QString Text() const;
  // Replaces the whole text; CR LF and lone CR become LF and NUL characters are dropped.
  void SetText(const QString& text);
  void clear() { SetText(QString()); }

  // True while the text is shown in the large-text view (editing off).
  bool IsLarge() const { return FLarge; }
  QPlainTextEdit* Editor() const { return FEditor; }
  // The large-text view; null until the first large text.
  TLargeTextView* LargeView() const { return FLargeView; }
  QLabel* Banner() const { return FBanner; }

 private:
  QPlainTextEdit* FEditor;
  TLargeTextView* FLargeView = nullptr;
  QLabel* FBanner;
  bool FLarge = false;
};

}  // namespace quillmere::app
