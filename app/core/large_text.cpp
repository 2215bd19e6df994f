#include "app/core/large_text.h"

#include <algorithm>
#include <limits>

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

TLineIndex::TLineIndex(QStringView text) : FTextSize(text.size()) {
  const bool wide = text.size() > static_cast<qsizetype>(std::numeric_limits<std::uint32_t>::max());
  qsizetype start = 0;
  FCount = 0;
  for (;;) {
    if (wide) {
      FStarts64.push_back(start);
    } else {
      FStarts32.push_back(static_cast<std::uint32_t>(start));
    }
    ++FCount;
    // QStringView::indexOf searches with vector instructions; the leading-TAB count reads
    // only the indentation.
    const qsizetype lf = text.indexOf(u'\n', start);
    const qsizetype end = lf < 0 ? text.size() : lf;
    const qsizetype length = end - start;
    const qsizetype tabs = LeadingTabs(text, start, length);
    FMaxColumns = std::max(FMaxColumns, length + tabs * (kAnyTabColumns - 1));
    if (lf < 0) break;
    start = lf + 1;
  }
  FStarts32.shrink_to_fit();
  FStarts64.shrink_to_fit();
}

qsizetype TLineIndex::LineStart(qsizetype line) const {
  if (FStarts64.empty() && FStarts32.empty()) return 0;
  return FStarts64.empty() ? static_cast<qsizetype>(FStarts32[static_cast<std::size_t>(line)])
                           : FStarts64[static_cast<std::size_t>(line)];
}

qsizetype TLineIndex::LineLength(qsizetype line) const {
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
  const qsizetype tabs = LeadingTabs(text, start, std::min(offset, index.LineLength(line)));
  return offset + tabs * (kAnyTabColumns - 1);
}

qsizetype PositionOfColumn(QStringView text, const TLineIndex& index, qsizetype line,
                           qsizetype column) {
  const qsizetype start = index.LineStart(line);
  const qsizetype length = index.LineLength(line);
  if (column <= 0) return start;
  const qsizetype tabs = LeadingTabs(text, start, length);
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
  const qsizetype count = std::min(length - from, last - column);
  const qsizetype at = out.size();
  out.append(text.mid(start + from, count));
  std::replace(out.begin() + at, out.end(), QChar(u'\t'), QChar(u' '));
  return out;
}

}  // namespace quillmere::app
