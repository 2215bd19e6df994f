// The logic behind the panes' view of large texts: when a text counts as large, an index of
// its line starts, and the mapping between character positions and display columns.
//
// A large text is shown with a fixed-width font, one display column per character, except
// that the TABs that open a line (indentation) are kAnyTabColumns columns wide each; a TAB
// anywhere else takes one column. So the column of a position needs only the line's
// leading TABs, never a scan of a long line up to the position: a 100 MB line is sliced in
// time proportional to the slice.
//
// Nothing here copies the text; every function takes the text the index was built from,
// and an index is valid only for that text, unchanged. Not thread-safe; use from one thread.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace quillmere::app {

// Above either limit a pane shows its text in the large-text view, with editing off.
inline constexpr qsizetype kLargeTextChars = 4 * 1024 * 1024;
inline constexpr qsizetype kLargeTextLines = 200'000;
// Display width of one indentation TAB.
inline constexpr qsizetype kAnyTabColumns = 4;

// True when `text` (as the pane holds it, LF line ends) is above the limits.
bool IsLargePaneText(const QString& text);

// The start of every line of a text, built in one pass. A text of n LFs has n + 1 lines
// (the empty text has one empty line; a final LF starts an empty last line).
class TLineIndex {
 public:
  TLineIndex() = default;
  explicit TLineIndex(QStringView text);

  // Builds the index piece by piece, for a text that grows at its end while it is indexed
  // (a file being decoded): each Extend indexes what `text` holds past the part indexed
  // before, and Finish ends the index at text.size(). `text` is the same text every time,
  // grown; the index equals TLineIndex(text) after Finish.
  void Extend(QStringView text);
  void Finish(QStringView text);

  qsizetype LineCount() const { return FCount; }
  // First position of `line`; `line` must be in [0, LineCount()).
  qsizetype LineStart(qsizetype line) const;
  // Characters of `line`, its LF excluded.
  qsizetype LineLength(qsizetype line) const;
  // The line that holds `position` (a position in [0, text size]; the LF ending a line
  // belongs to that line).
  qsizetype LineAt(qsizetype position) const;
  // Width of the widest line in display columns.
  qsizetype MaxColumns() const { return FMaxColumns; }

 private:
  // Counts the line that starts at FLastStart and ends at `end` into FMaxColumns.
  void MeasureLine(QStringView text, qsizetype end);

  // Texts below 4 Gi characters (all but the most extreme) keep 4-byte line starts.
  std::vector<std::uint32_t> FStarts32;
  std::vector<qsizetype> FStarts64;
  qsizetype FCount = 1;
  qsizetype FTextSize = 0;
  qsizetype FMaxColumns = 0;
  qsizetype FLastStart = 0;  // start of the last line found so far
};

// Display column of `position` (in [LineStart(line), LineStart(line) + LineLength(line)])
// within its line.
qsizetype ColumnOfPosition(QStringView text, const TLineIndex& index, qsizetype line,
                           qsizetype position);

// Position of the character at display `column` of `line` (a column inside an indentation
// TAB gives that TAB; a column past the end gives the end of the line).
qsizetype PositionOfColumn(QStringView text, const TLineIndex& index, qsizetype line,
                           qsizetype column);

// The display text of columns [first_column, first_column + column_count) of `line`, TABs
// given as spaces. Shorter when the line ends first; empty past its end.
QString VisibleSlice(QStringView text, const TLineIndex& index, qsizetype line,
                     qsizetype first_column, qsizetype column_count);

}  // namespace quillmere::app
