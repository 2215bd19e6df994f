// Moving UTF-16 text between Qt and the libraries, which both keep it as UTF-16 units.
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <string_view>

namespace quillmere::app {

// The units of `text`, valid while the text it views lives unchanged.
inline std::u16string_view U16View(QStringView text) {
  return {text.utf16(), static_cast<std::size_t>(text.size())};
}
inline std::u16string_view U16View(const QString& text) {
  return U16View(QStringView(text));
}

// A QString holding a copy of `text`.
inline QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quillmere::app
