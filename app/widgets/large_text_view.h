// A read-only view of a large text: paints only the visible lines, and of a long line only
// the visible columns, so a 100 MB text (or one 100 MB line) shows at once and scrolls
// smoothly. Text is selected with the mouse (Shift extends) or Select All, and copied.
// The text is held once, shared with the caller (QString is implicitly shared).
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>

#include "app/core/colour_scheme.h"
#include "app/core/large_text.h"

namespace quillmere::app {

// The background of a line that holds an error, in both views of a pane.
inline QColor MarkedLineColour(TColourScheme scheme = TColourScheme::Light) {
  return scheme == TColourScheme::Dark ? QColor(0x5C, 0x2B, 0x2B) : QColor(0xFF, 0xD6, 0xD6);
}

class TLargeTextView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TLargeTextView(QWidget* parent = nullptr);

  // Replaces the text (LF line ends, as the pane holds it), clears the selection and
  // scrolls to the top.
  void SetText(const QString& text);
  // The same with the text's line index already built (TLineIndex(text)).
  void SetText(QString text, TLineIndex index);
  const QString& Text() const { return FText; }
  const TLineIndex& Index() const { return FIndex; }

  // The selection as [start, end) positions in the text.
  qsizetype SelectionStart() const { return std::min(FAnchor, FCursor); }
  qsizetype SelectionEnd() const { return std::max(FAnchor, FCursor); }
  void SelectAll();
  void Copy() const;

  // Line numbers in a gutter on the left.
  void SetLineNumbers(bool on);
  // Puts the cursor at `position` (clamped to the text), marks its line and scrolls it
  // into the middle of the view. The mark stays until the next SetText or ClearMark.
  void MarkPosition(qsizetype position);
  void ClearMark();
  qsizetype MarkedLine() const { return FMarkedLine; }
  qsizetype CursorPosition() const { return FCursor; }
  // Selects from `anchor` to `cursor` (both clamped to the text) and scrolls the cursor's
  // place into view when it is not in view.
  void SelectRange(qsizetype anchor, qsizetype cursor);

  // The first visible line and column.
  qsizetype TopLine() const;
  qsizetype LeftColumn() const;

 signals:
  // The cursor was placed or moved by the mouse, Select All or SelectRange.
  void CursorMoved();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void UpdateScrollBars();
  // Scrolls `line` into the middle of the view, and `column` into view.
  void ScrollTo(qsizetype line, qsizetype column);
  qsizetype PositionAt(QPoint point) const;
  qreal LineHeight() const;
  qreal CharWidth() const;
  // Where the text starts: past the margin and the line numbers.
  qreal TextLeft() const;

  QString FText;
  TLineIndex FIndex;
  qsizetype FAnchor = 0;
  qsizetype FCursor = 0;
  qsizetype FMarkedLine = -1;
  bool FLineNumbers = false;
};

}  // namespace quillmere::app
