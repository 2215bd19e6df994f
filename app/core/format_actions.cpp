#include "app/core/format_actions.h"

#include <QStringView>
#include <string>
#include <string_view>

#include "convert/converters.h"
#include "format/text_formatter.h"

namespace quillmere::app {

namespace {

std::u16string_view View(const QString& text) {
  const QStringView view(text);
  return {view.utf16(), static_cast<std::size_t>(view.size())};
}

QString ToQString(const std::u16string& text) {
  return QString::fromStdU16String(text);
}

}  // namespace

std::optional<QString> FormatAction(const QString& text) {
  try {
    return ToQString(convert::TConverters::JsonReformat(View(text), true));
  } catch (...) {
    // Rejected text is laid out by the text formatter instead.
  }
  try {
    return ToQString(format::FormatJson(u"    ", View(text)));
  } catch (...) {
    return std::nullopt;
  }
}

QString MinifyAction(const QString& text) {
  try {
    return ToQString(convert::TConverters::JsonReformat(View(text), false));
  } catch (...) {
    // Rejected text is compacted by the text formatter instead.
  }
  return ToQString(format::MinifyJson(View(text)));
}

}  // namespace quillmere::app
