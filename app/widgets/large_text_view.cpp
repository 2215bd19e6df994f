/*
 * Paints a read-only text from a line index. The scroll bars count lines and columns, not pixels,
 * so their values are the top line and the left column. paintEvent draws only the lines and the
 * column slice those values expose, in a fixed-width font where each character is one CharWidth
 * wide. The selection is an anchor and a cursor position, set by the mouse, SelectAll, SelectRange
 * and MarkPosition. A marked line gets a tinted background and a two-pixel cursor. Anything that
 * changes the line count, the gutter width or the viewport size must be followed by
 * UpdateScrollBars.
 */
#include "app/widgets/large_text_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/widgets/json_highlighter.h"

namespace quillmere::app {

namespace {

// Pixel gap around the gutter and on either side of the text area.
constexpr qreal kMargin = 4;

// Scroll bars take int: a count past the largest int is held there, and a negative one (more
// visible lines than text) becomes 0, an empty range.
int ClampToInt(qsizetype value) {
  return static_cast<int>(std::clamp<qsizetype>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

TLargeTextView::TLargeTextView(QWidget* parent) : QAbstractScrollArea(parent) {
  // A fixed font is required: CharWidth measures only 'M', and all column-to-pixel arithmetic
  // assumes every character has that width.
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
}

qreal TLargeTextView::LineHeight() const {
  // Rounded up so each row starts on a whole pixel at (line - top) * height.
  return std::ceil(QFontMetricsF(font()).lineSpacing());
}

qreal TLargeTextView::CharWidth() const {
  return QFontMetricsF(font()).horizontalAdvance(u'M');
}

qreal TLargeTextView::TextLeft() const {
  if (!FLineNumbers) return kMargin;
  // The gutter holds at least three digits plus one spare column: 12345 lines gives 5 digits, so
  // text starts at 2 * 4 + 6 * CharWidth.
  const auto digits = std::max<qsizetype>(3, QString::number(FIndex.LineCount()).size());
  return 2 * kMargin + static_cast<qreal>(digits + 1) * CharWidth();
}

void TLargeTextView::SetText(const QString& text) {
  SetText(text, TLineIndex(text));
}

void TLargeTextView::SetText(QString text, TLineIndex index) {
  FIndex = std::move(index);
  FText = std::move(text);
  // Positions in the old text mean nothing in the new one, so the selection and the mark are
  // reset.
  FAnchor = FCursor = 0;
  FMarkedLine = -1;
  // The ranges must follow the new line count before scrolling, else the bars keep the old text's
  // extent.
  UpdateScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
}

void TLargeTextView::SetLineNumbers(bool on) {
  FLineNumbers = on;
  UpdateScrollBars();
  viewport()->update();
}

void TLargeTextView::MarkPosition(qsizetype position) {
  FAnchor = FCursor = std::clamp<qsizetype>(position, 0, FText.size());
  FMarkedLine = FIndex.LineAt(FCursor);
  ScrollTo(FMarkedLine, ColumnOfPosition(FText, FIndex, FMarkedLine, FCursor));
  viewport()->update();
}

void TLargeTextView::ScrollTo(qsizetype line, qsizetype column) {
  const auto visible_lines = static_cast<qsizetype>(viewport()->height() / LineHeight());
  verticalScrollBar()->setValue(ClampToInt(line - visible_lines / 2));
  const auto visible_columns =
      static_cast<qsizetype>((viewport()->width() - TextLeft() - kMargin) / CharWidth());
  // A column that fits in the first screen width keeps the view at column 0; otherwise it is
  // centred, so column 300 with 120 visible columns gives left column 240.
  horizontalScrollBar()->setValue(
      column < visible_columns ? 0 : ClampToInt(column - visible_columns / 2));
}

void TLargeTextView::SelectRange(qsizetype anchor, qsizetype cursor) {
  FAnchor = std::clamp<qsizetype>(anchor, 0, FText.size());
  FCursor = std::clamp<qsizetype>(cursor, 0, FText.size());
  const qsizetype line = FIndex.LineAt(FCursor);
  const qsizetype column = ColumnOfPosition(FText, FIndex, line, FCursor);
  const auto visible_lines = static_cast<qsizetype>(viewport()->height() / LineHeight());
  const auto visible_columns =
      static_cast<qsizetype>((viewport()->width() - TextLeft() - kMargin) / CharWidth());
  // Scrolls only when the cursor's line or column lies outside the visible window, so selecting
  // within the view leaves it still.
  if (line < TopLine() || line >= TopLine() + visible_lines || column < LeftColumn() ||
      column >= LeftColumn() + visible_columns) {
    ScrollTo(line, column);
  }
  viewport()->update();
  // MarkPosition does not emit this; only SelectRange, the mouse and SelectAll do.
  emit CursorMoved();
}

void TLargeTextView::ClearMark() {
  FMarkedLine = -1;
  viewport()->update();
}

qsizetype TLargeTextView::TopLine() const {
  return verticalScrollBar()->value();
}

qsizetype TLargeTextView::LeftColumn() const {
  return horizontalScrollBar()->value();
}

void TLargeTextView::UpdateScrollBars() {
  const auto visible_lines = static_cast<qsizetype>(viewport()->height() / LineHeight());
  const auto visible_columns =
      static_cast<qsizetype>((viewport()->width() - TextLeft() - kMargin) / CharWidth());
  QScrollBar* vertical = verticalScrollBar();
  // The maximum keeps a full last screen: 1000 lines with 40 visible gives a range of 0 to 960.
  vertical->setRange(0, ClampToInt(FIndex.LineCount() - visible_lines));
  // Kept at least 1 even when the viewport is shorter than one line.
  vertical->setPageStep(ClampToInt(std::max<qsizetype>(visible_lines, 1)));
  vertical->setSingleStep(1);
  QScrollBar* horizontal = horizontalScrollBar();
  // One column past the longest line leaves room after its last character: longest 200 with 120
  // visible gives a range of 0 to 81.
  horizontal->setRange(0, ClampToInt(FIndex.MaxColumns() + 1 - visible_columns));
  horizontal->setPageStep(ClampToInt(std::max<qsizetype>(visible_columns, 1)));
  horizontal->setSingleStep(1);
}

void TLargeTextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new size changes how many lines and columns fit, so the ranges are computed again.
  UpdateScrollBars();
}

void TLargeTextView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(viewport());
  const qreal line_height = LineHeight();
  const qreal char_width = CharWidth();
  const qreal ascent = QFontMetricsF(font()).ascent();
  const qsizetype top = TopLine();
  const qsizetype left = LeftColumn();
  // Two more columns and lines than fit are drawn so that a partly visible last column and row are
  // painted too.
  const auto columns = static_cast<qsizetype>(viewport()->width() / char_width) + 2;
  const qsizetype last = std::min(
      FIndex.LineCount(), top + static_cast<qsizetype>(viewport()->height() / line_height) + 2);
  const QPalette& colors = palette();
  const qsizetype sel_start = SelectionStart();
  const qsizetype sel_end = SelectionEnd();
  const qreal text_left = TextLeft();
  for (qsizetype line = top; line < last; ++line) {
    const qreal y = static_cast<qreal>(line - top) * line_height;
    const qsizetype start = FIndex.LineStart(line);
    const qsizetype end = start + FIndex.LineLength(line);
    // The mark fills the whole width, gutter included, before the text is drawn over it.
    if (line == FMarkedLine) {
      painter.fillRect(QRectF(0, y, viewport()->width(), line_height),
                       MarkedLineColour(SchemeOf(palette())));
    }
    // The text is clipped to its own area, the numbers drawn beside it.
    painter.setClipRect(QRectF(text_left, 0, viewport()->width(), viewport()->height()));
    // Only `columns` characters from the left column on are taken, so a very long line costs only
    // its visible part; the same slice serves both passes.
    const QString slice = VisibleSlice(FText, FIndex, line, left, columns);
    const QPointF origin(text_left, y + ascent);
    painter.setPen(colors.color(QPalette::Text));
    painter.drawText(origin, slice);
    // The selected columns of this line, its LF counting as one column past the end: filled
    // with the highlight and drawn again in its text colour, clipped to the selection.
    if (sel_start < sel_end && sel_start <= end && sel_end > start) {
      const qsizetype from = ColumnOfPosition(FText, FIndex, line, std::max(sel_start, start));
      const qsizetype to = sel_end > end ? ColumnOfPosition(FText, FIndex, line, end) + 1
                                         : ColumnOfPosition(FText, FIndex, line, sel_end);
      // Both ends are cut to the painted columns; a selection wholly outside the view gives x1 <=
      // x0 and nothing is drawn.
      const qreal x0 = text_left + static_cast<qreal>(std::max(from, left) - left) * char_width;
      const qreal x1 =
          text_left + static_cast<qreal>(std::min(to, left + columns) - left) * char_width;
      if (x1 > x0) {
        const QRectF selected(x0, y, x1 - x0, line_height);
        painter.fillRect(selected, colors.highlight());
        // Redrawing the whole slice under a clip of the selected rectangle recolours just the
        // selected characters without splitting the string; restore brings back the text-area
        // clip.
        painter.save();
        painter.setClipRect(selected);
        painter.setPen(colors.color(QPalette::HighlightedText));
        painter.drawText(origin, slice);
        painter.restore();
      }
    }
    if (FLineNumbers) {
      // The gutter lies left of the text clip; the next row sets that clip again.
      painter.setClipping(false);
      painter.setPen(
          colors.color(line == FMarkedLine ? QPalette::Text : QPalette::PlaceholderText));
      painter.drawText(QRectF(0, y, text_left - kMargin, line_height), Qt::AlignRight,
                       QString::number(line + 1));
    }
  }
  // The cursor of a marked error.
  if (FMarkedLine >= top && FMarkedLine < last && FCursor - FIndex.LineStart(FMarkedLine) >= 0) {
    const qsizetype column = ColumnOfPosition(FText, FIndex, FMarkedLine, FCursor);
    if (column >= left) {
      const qreal x = text_left + static_cast<qreal>(column - left) * char_width;
      const qreal y = static_cast<qreal>(FMarkedLine - top) * line_height;
      painter.setClipping(false);
      painter.fillRect(QRectF(x, y, 2, line_height), colors.color(QPalette::Text));
    }
  }
}

qsizetype TLargeTextView::PositionAt(QPoint point) const {
  // Rows are clamped to the text's lines, so a point above or below the view maps to the first or
  // last line.
  const qsizetype line = std::clamp<qsizetype>(
      TopLine() + static_cast<qsizetype>(std::floor(point.y() / LineHeight())), 0,
      FIndex.LineCount() - 1);
  const auto column =
      LeftColumn() + static_cast<qsizetype>(std::lround((point.x() - TextLeft()) / CharWidth()));
  return PositionOfColumn(FText, FIndex, line, column);
}

void TLargeTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  FCursor = PositionAt(event->position().toPoint());
  // Shift keeps the anchor, so the click extends the existing selection.
  if (!(event->modifiers() & Qt::ShiftModifier)) FAnchor = FCursor;
  viewport()->update();
  emit CursorMoved();
}

void TLargeTextView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint point = event->position().toPoint();
  // Dragging past an edge scrolls the view.
  if (point.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (point.y() > viewport()->height())
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  if (point.x() < 0) horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (point.x() > viewport()->width())
    horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // Taken after scrolling, so the cursor lands on the line just brought into view.
  FCursor = PositionAt(point);
  viewport()->update();
  emit CursorMoved();
}

void TLargeTextView::SelectAll() {
  FAnchor = 0;
  FCursor = FText.size();
  viewport()->update();
  emit CursorMoved();
}

void TLargeTextView::Copy() const {
  // An empty selection leaves the clipboard as it was.
  if (SelectionStart() == SelectionEnd()) return;
  QGuiApplication::clipboard()->setText(
      FText.mid(SelectionStart(), SelectionEnd() - SelectionStart()));
}

void TLargeTextView::keyPressEvent(QKeyEvent* event) {
  // Checked before the switch, whose default swallows every other key.
  if (event == QKeySequence::Copy) return Copy();
  if (event == QKeySequence::SelectAll) return SelectAll();
  QScrollBar* vertical = verticalScrollBar();
  QScrollBar* horizontal = horizontalScrollBar();
  switch (event->key()) {
    case Qt::Key_Up:
      // Arrow keys only scroll; the cursor and the selection stay where they are.
      return vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    case Qt::Key_Down:
      return vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    case Qt::Key_PageUp:
      return vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
    case Qt::Key_PageDown:
      return vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    case Qt::Key_Left:
      return horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
    case Qt::Key_Right:
      return horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    case Qt::Key_Home:
      // Home goes to column 0, and with Ctrl also to the top; End goes to the last column, and
      // with Ctrl also to the bottom.
      if (event->modifiers() & Qt::ControlModifier) vertical->setValue(0);
      return horizontal->setValue(0);
    case Qt::Key_End:
      if (event->modifiers() & Qt::ControlModifier) vertical->setValue(vertical->maximum());
      return horizontal->setValue(horizontal->maximum());
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Moves the focus on, as in any read-only view.
      return event->ignore();
    default:
      // Editing is off: typed characters are dropped.
      event->accept();
  }
}

void TLargeTextView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(tr("&Copy"), this, &TLargeTextView::Copy);
  // Copy stays in the menu but is greyed out while nothing is selected.
  copy->setEnabled(SelectionStart() != SelectionEnd());
  menu.addAction(tr("Select &All"), this, &TLargeTextView::SelectAll);
  menu.exec(event->globalPos());
}

}  // namespace quillmere::app
