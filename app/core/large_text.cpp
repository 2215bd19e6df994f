/*
 * Decides when a pane text counts as large and indexes its lines so that lines, positions and
 * display columns convert without scanning whole lines. TLineIndex records each line start in one
 * pass over the line feeds, which Extend can resume as the text grows, and it keeps the widest
 * line's column count along the way. The free functions take the same text and index: they read a
 * line's start and length from the index and count only its leading TABs, the only characters
 * wider than one column.
 */
#include "app/core/large_text.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "platform/simd_scan.h"

namespace quillmere::app {

namespace {

// Leading TABs of the line that starts at `start` and has `length` characters.
qsizetype LeadingTabs(QStringView text, qsizetype start, qsizetype length) {
  qsizetype n = 0;
  while (n < length && text[start + n] == u'\t') ++n;
  return n;
}

}  // namespace

bool IsLargePaneText(const QString& text) {
  if (text.size() > kLargeTextChars) return true;
  // More than kLargeTextLines lines means at least kLargeTextLines LFs.
  if (text.size() < kLargeTextLines) return false;
  return text.count(u'\n') >= kLargeTextLines;
}

TLineIndex::TLineIndex(QStringView text) {
  // Extend indexes every LF; Finish measures the last line, which no LF ends, and its own Extend
  // finds nothing new.
  Extend(text);
  Finish(text);
}

void TLineIndex::MeasureLine(QStringView text, qsizetype end) {
  const qsizetype length = end - FLastStart;
  // A line is at most four times as wide as it is long: only a line that could be the
  // widest needs a look at its indentation.
  if (length * kAnyTabColumns <= FMaxColumns) return;
  const qsizetype tabs = LeadingTabs(text, FLastStart, length);
  // Each leading TAB adds three columns to the length: "\t\tab" has 4 characters and 4 + 2 * 3 =
  // 10 columns.
  FMaxColumns = std::max(FMaxColumns, length + tabs * (kAnyTabColumns - 1));
}

void TLineIndex::Extend(QStringView text) {
  if (FStarts32.empty() && FStarts64.empty()) FStarts32.push_back(0);
  // Positions past 4 Gi need the wide starts from then on.
  constexpr qsizetype kNarrowLimit = std::numeric_limits<std::uint32_t>::max();
  if (text.size() > kNarrowLimit && FStarts64.empty()) {
    // The starts found so far move to the wide vector, which is used from here on; each start is
    // at most the text size, so 32 bits suffice below the limit.
    FStarts64.assign(FStarts32.begin(), FStarts32.end());
    FStarts32 = {};
  }
  const bool narrow = FStarts64.empty();
  const char16_t* const data = text.utf16();
  const qsizetype n = text.size();
  qsizetype i = FTextSize;
  const auto line_feed_at = [&](qsizetype lf) {
    MeasureLine(text, lf);
    if (narrow) {
      FStarts32.push_back(static_cast<std::uint32_t>(lf + 1));
    } else {
      FStarts64.push_back(lf + 1);
    }
    FLastStart = lf + 1;
    ++FCount;
  };
  // Most blocks hold no line feed: they are passed over whole.
  simd::ForEachEqual(data + i, static_cast<std::size_t>(n - i), u'\n',
                     [&](std::size_t at) { line_feed_at(i + static_cast<qsizetype>(at)); });
  FTextSize = n;
}

void TLineIndex::Finish(QStringView text) {
  Extend(text);
  MeasureLine(text, text.size());
  FStarts32.shrink_to_fit();
  FStarts64.shrink_to_fit();
}

qsizetype TLineIndex::LineStart(qsizetype line) const {
  if (FStarts64.empty() && FStarts32.empty()) return 0;
  return FStarts64.empty() ? static_cast<qsizetype>(FStarts32[static_cast<std::size_t>(line)])
                           : FStarts64[static_cast<std::size_t>(line)];
}

qsizetype TLineIndex::LineLength(qsizetype line) const {
  // A line other than the last ends one before the next start, at its LF; the last line ends with
  // the text. In "ab\ncd" the starts are 0 and 3, so both lengths are 2.
  const qsizetype end = line + 1 < FCount ? LineStart(line + 1) - 1 : FTextSize;
  return end - LineStart(line);
}

qsizetype TLineIndex::LineAt(qsizetype position) const {
  if (FStarts64.empty() && FStarts32.empty()) return 0;
  // The last line whose start is at or before `position`.
  if (FStarts64.empty()) {
    const auto it =
        std::upper_bound(FStarts32.begin(), FStarts32.end(), static_cast<std::uint32_t>(position));
    return static_cast<qsizetype>(it - FStarts32.begin()) - 1;
  }
  const auto it = std::upper_bound(FStarts64.begin(), FStarts64.end(), position);
  return static_cast<qsizetype>(it - FStarts64.begin()) - 1;
}

qsizetype ColumnOfPosition(QStringView text, const TLineIndex& index, qsizetype line,
                           qsizetype position) {
  const qsizetype start = index.LineStart(line);
  const qsizetype offset = position - start;
  // Only TABs before the position count: in "\t\tx", offset 1 gives 1 + 1 * 3 = 4, and the end
  // (offset 3) gives 3 + 2 * 3 = 9.
  const qsizetype tabs = LeadingTabs(text, start, std::min(offset, index.LineLength(line)));
  return offset + tabs * (kAnyTabColumns - 1);
}

qsizetype PositionOfColumn(QStringView text, const TLineIndex& index, qsizetype line,
                           qsizetype column) {
  const qsizetype start = index.LineStart(line);
  const qsizetype length = index.LineLength(line);
  if (column <= 0) return start;
  const qsizetype tabs = LeadingTabs(text, start, length);
  // A column inside the indentation gives the TAB that covers it; with two TABs, columns 4 to 7
  // give offset 1, and column 9 gives offset 9 - 6 = 3, clamped to the line's length.
  if (column < tabs * kAnyTabColumns) return start + column / kAnyTabColumns;
  return start + std::min(length, column - tabs * (kAnyTabColumns - 1));
}

QString VisibleSlice(QStringView text, const TLineIndex& index, qsizetype line,
                     qsizetype first_column, qsizetype column_count) {
  const qsizetype start = index.LineStart(line);
  const qsizetype length = index.LineLength(line);
  const qsizetype tabs = LeadingTabs(text, start, length);
  const qsizetype indent = tabs * kAnyTabColumns;
  QString out;
  qsizetype column = std::max<qsizetype>(first_column, 0);
  const qsizetype last = first_column + column_count;
  if (column < indent) {
    const qsizetype spaces = std::min(indent, last) - column;
    if (spaces > 0) out.fill(u' ', spaces);
    column = indent;
  }
  if (column >= last) return out;
  const qsizetype from = column - tabs * (kAnyTabColumns - 1);  // offset in the line
  if (from >= length) return out;
  // For "\t\tab\tc" with first_column 6 and column_count 5: two spaces, then from = 8 - 6 = 2 and
  // count = min(4, 3) = 3, giving "  ab " once the TAB is replaced.
  const qsizetype count = std::min(length - from, last - column);
  const qsizetype at = out.size();
  out.append(text.mid(start + from, count));
  // A TAB past the indentation takes one column and shows as a space; only the appended part is
  // searched.
  std::replace(out.begin() + at, out.end(), QChar(u'\t'), QChar(u' '));
  return out;
}

}  // namespace quillmere::app
