#include "app/core/format_actions.h"

#include <string>

#include "app/core/qt_text.h"

#include "convert/converters.h"
#include "format/text_formatter.h"

namespace quillmere::app {

using convert::TConverterOption;

std::optional<QString> FormatAction(const QString& text) {
  try {
    return ToQString(convert::TConverters::JsonReformat(
        U16View(text), {TConverterOption::Indented, TConverterOption::ExactValues}));
  } catch (...) {
    // Rejected text is laid out by the text formatter instead.
  }
  try {
    return ToQString(format::FormatJson(u"    ", U16View(text)));
  } catch (...) {
    return std::nullopt;
  }
}

QString MinifyAction(const QString& text) {
  try {
    return ToQString(
        convert::TConverters::JsonReformat(U16View(text), {TConverterOption::ExactValues}));
  } catch (...) {
    // Rejected text is compacted by the text formatter instead.
  }
  return ToQString(format::MinifyJson(U16View(text)));
}

}  // namespace quillmere::app
