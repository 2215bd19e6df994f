/*
 * Makes the short text forms the tree shows for cells. ValueSummary gives container counts, quoted
 * and escaped strings cut in the middle, and the model's text for other scalars. ValueToolTip
 * gives the fuller text of strings that summary cuts, broken into fixed-width lines. ValueKindOf
 * sorts cells into the kinds the tree colours. Cuts are placed so that no surrogate pair is split.
 */
#include "app/core/value_summary.h"

#include <algorithm>
#include <string_view>

#include "app/core/qt_text.h"
#include "model/json_base.h"
#include "model/json_value.h"
#include "model/json_writer.h"
#include "platform/exception.h"

namespace quillmere::app {

QString ContainerSummary(const json::TJsonBaseObject* container) {
  if (container == nullptr) return {};
  const bool object = container->ContainerKind() == json::jdtObject;
  // An object of three members gives "{3}", an array of three elements "[3]".
  QString summary(object ? u'{' : u'[');
  summary += QString::number(container->Count());
  summary += object ? u'}' : u']';
  return summary;
}

namespace {

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

QString ValueSummary(const json::TJsonDataValue& cell) {
  switch (cell.FTyp) {
    case json::jdtNone:
      return {};
    case json::jdtArray:
      // A jdtArray cell without an array reads as an empty array.
      if (cell.ArrayValue() == nullptr) return QStringLiteral("[0]");
      return ContainerSummary(cell.Container());
    case json::jdtObject:
      if (cell.IsNull()) return QStringLiteral("null");
      return ContainerSummary(cell.Container());
    case json::jdtString: {
      const std::u16string_view text = cell.StringView();
      QString summary = QStringLiteral("\"");
      if (text.size() <= static_cast<std::size_t>(kSummaryStringLength)) {
        summary += ToQString(json::EscapeJsonText(text));
      } else {
        // Keep surrogate pairs whole: the head drops a high surrogate left without its
        // partner, the tail a low one.
        std::size_t head = kSummaryHeadLength;
        // A 100-unit string keeps units 0 to 39, or 0 to 38 when unit 39 opens a pair.
        if (IsHighSurrogate(text[head - 1])) --head;
        // The tail starts at 100 - 20 = 80, or at 81 when unit 80 closes a pair, so the pair is
        // left out rather than halved.
        std::size_t tail = text.size() - (kSummaryStringLength - kSummaryHeadLength);
        if (IsLowSurrogate(text[tail])) ++tail;
        summary += ToQString(json::EscapeJsonText(text.substr(0, head)));
        summary += QChar(0x2026);
        summary += ToQString(json::EscapeJsonText(text.substr(tail)));
      }
      summary += u'"';
      return summary;
    }
    default:
      try {
        return ToQString(cell.ReadString());
      } catch (const Exception&) {
        // A date-time outside the years 1 to 9999 has no text form; the view paints this
        // cell again and again, so it must not raise.
        return {};
      }
  }
}

QString ValueToolTip(const json::TJsonDataValue& cell) {
  if (cell.FTyp != json::jdtString) return {};
  std::u16string_view text = cell.StringView();
  // A string that the summary shows whole gets no tooltip.
  if (text.size() <= static_cast<std::size_t>(kSummaryStringLength)) return {};
  const bool cut = text.size() > static_cast<std::size_t>(kToolTipStringLength);
  if (cut) {
    std::size_t length = kToolTipStringLength;
    if (IsHighSurrogate(text[length - 1])) --length;
    text = text.substr(0, length);
  }
  QString quoted = QStringLiteral("\"");
  quoted += ToQString(json::EscapeJsonText(text));
  if (cut) quoted += QChar(0x2026);
  quoted += u'"';
  QString tip;
  for (qsizetype start = 0; start < quoted.size();) {
    qsizetype length = std::min<qsizetype>(kToolTipLineLength, quoted.size() - start);
    // A line never ends on a high surrogate; the pair moves to the next line. The length > 1 guard
    // keeps each step advancing.
    if (length > 1 && quoted[start + length - 1].isHighSurrogate()) --length;
    if (!tip.isEmpty()) tip += u'\n';
    tip += QStringView(quoted).mid(start, length);
    start += length;
  }
  return tip;
}

TValueKind ValueKindOf(const json::TJsonDataValue& cell) {
  switch (cell.FTyp) {
    case json::jdtString:
      return TValueKind::String;
    case json::jdtInt:
    case json::jdtLong:
    case json::jdtULong:
    case json::jdtFloat:
      return TValueKind::Number;
    case json::jdtDateTime:
    case json::jdtUtcDateTime:
      return TValueKind::DateTime;
    case json::jdtBool:
      return TValueKind::Boolean;
    case json::jdtArray:
      return TValueKind::Array;
    case json::jdtObject:
      return cell.IsNull() ? TValueKind::Null : TValueKind::Object;
    // A fresh cell falls through to Null, like a JSON null.
    case json::jdtNone:
      break;
  }
  return TValueKind::Null;
}

}  // namespace quillmere::app
