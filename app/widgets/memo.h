// A plain-text pane whose whole text is read and replaced (the input and output panes).
//
// Up to a size it is an ordinary editor. A text above the large-text limits
// (IsLargePaneText) is shown in a read-only view that lays out only what is visible, under a
// banner saying editing is off; the next SetText of a smaller text brings the editor back.
// Either way the pane's contract is the same: Text() gives back what SetText() stored.
//
// The editor colours JSON (keys, strings, numbers, literals, punctuation) while its text has
// at most kHighlightChars characters, and can show line numbers; either view can mark the
// line of an error and put the cursor on it.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include "app/core/prepared_text.h"

class QLabel;

namespace quillmere::app {

class TJsonHighlighter;
class TLargeTextView;

class TMemo : public QWidget {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);

  // The whole text, lines joined with LF. Unlike toPlainText() it keeps no-break spaces.
  QString Text() const;
  // Replaces the whole text; CR LF and lone CR become LF and NUL characters are dropped.
  void SetText(const QString& text);
  // Replaces the whole text with one prepared by PreparePaneText (possibly on another
  // thread), which costs no further pass over a large text here.
  void SetPreparedText(TPreparedPaneText prepared);
  void Clear() { SetText(QString()); }
  // Replaces the whole text, with the same line rules, as one edit that the editor's undo
  // takes back in one step; the pane is modified then. A text that is or becomes large is
  // replaced as SetText does (the large view keeps no undo), and the pane counts as
  // modified all the same.
  void ReplaceText(const QString& text);
  // The same with a text prepared by PreparePaneText (possibly on another thread).
  void ReplacePreparedText(TPreparedPaneText prepared);

  // Whether the text was changed since it was set (SetText) or marked unmodified, by typing
  // or ReplaceText; undoing back to that text makes it unmodified again.
  bool IsModified() const;
  void SetModified(bool modified);

  // True while the text is shown in the large-text view (editing off).
  bool IsLarge() const { return FLarge; }
  QPlainTextEdit* Editor() const { return FEditor; }
  // The large-text view; null until the first large text.
  TLargeTextView* LargeView() const { return FLargeView; }
  QLabel* Banner() const { return FBanner; }

  // True while the editor colours its text.
  bool IsHighlighting() const;

  // Whether the pane's text is JSON, coloured up to kHighlightChars characters (the
  // default); a pane that shows other text (a string value as it is) is not coloured. Set
  // before the text, so that it is not coloured in passing.
  void SetColouring(bool on);
  bool Colouring() const { return FColouring; }
  // True while a JSON text goes uncoloured for its size (above kHighlightChars, or in the
  // large view).
  bool IsColouringOffForSize() const { return FColouring && !IsHighlighting(); }

  // Shows line numbers beside the text (in the editor and in the large-text view).
  void SetLineNumbers(bool on);
  bool HasLineNumbers() const { return FLineNumbers; }

  // Gives the pane the focus, puts the cursor at `position` (clamped to the text) and marks
  // its line until the text is next replaced or ClearMark is called.
  void MarkPosition(qsizetype position);
  void ClearMark();
  // The marked line (from 0), or -1.
  qsizetype MarkedLine() const;
  // The cursor position in the text.
  qsizetype CursorPosition() const;
  // Selects [start, end) of the text with the cursor at `start`, in either view, and
  // scrolls the cursor's place into view. The focus stays where it is.
  void SelectRange(qsizetype start, qsizetype end);

 signals:
  void ModificationChanged(bool modified);
  // The cursor moved in either view: typing, a click, the keys, SelectRange.
  void CursorMoved();
  // The text may have changed: it was set or replaced, or the editor's contents changed
  // (which includes changes of colouring alone, so the text can be the same).
  void TextMayHaveChanged();
  void ColouringOffForSizeChanged(bool off);

 protected:
  // Follows the desktop: a palette change picks the light or dark colours, a font change
  // the size of the panes' monospace font.
  void changeEvent(QEvent* event) override;

 private:
  // The editor's (and the large view's) font: the system's monospace family at the size
  // of the pane's own font (the application's, unless set otherwise); the colours that
  // suit the editor's palette.
  void ApplyDesktopFont();
  void ApplyDesktopColours();
  void UpdateHighlighting();
  // Detaches the colouring before a text that is not to be coloured is set.
  void DetachHighlightingFor(const QString& text);
  void ReportColouring();

  QPlainTextEdit* FEditor;
  TLargeTextView* FLargeView = nullptr;
  QLabel* FBanner;
  TJsonHighlighter* FHighlighter;
  bool FLarge = false;
  bool FLineNumbers = false;
  bool FUpdatingHighlighting = false;
  bool FColouring = true;
  bool FColouringOffForSize = false;
  bool FSettingText = false;
};

}  // namespace quillmere::app
