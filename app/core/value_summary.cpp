#include "app/core/value_summary.h"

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
  QString summary(object ? u'{' : u'[');
  summary += QString::number(container->Count());
  summary += object ? u'}' : u']';
  return summary;
}

QString ValueSummary(const json::TJsonDataValue& cell) {
  switch (cell.FTyp) {
    case json::jdtNone:
      return {};
    case json::jdtArray:
      if (cell.ArrayValue() == nullptr) return QStringLiteral("[0]");
      return ContainerSummary(cell.Container());
    case json::jdtObject:
      if (cell.IsNull()) return QStringLiteral("null");
      return ContainerSummary(cell.Container());
    case json::jdtString: {
      std::u16string_view text = cell.StringView();
      const bool cut = text.size() > static_cast<std::size_t>(kSummaryStringLength);
      if (cut) {
        std::size_t length = kSummaryStringLength;
        // Keep a surrogate pair whole: drop a high surrogate left without its partner.
        if (text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
        text = text.substr(0, length);
      }
      QString summary = QStringLiteral("\"");
      summary += ToQString(json::EscapeJsonText(text));
      if (cut) summary += QChar(0x2026);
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

}  // namespace quillmere::app
