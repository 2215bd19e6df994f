// The About window's web address.
#pragma once

#include <QString>
#include <QUrl>

namespace quillmere::app {

// The product's web address: $QUILLMERE_URL when set and not empty, else the default.
QString ProductUrlText();

// The address to hand to the desktop, or an invalid QUrl when `text` is not an absolute
// http or https address. Nothing else is ever opened, so a setting cannot make the link
// run a local file or another scheme's handler.
QUrl OpenableWebUrl(const QString& text);

inline constexpr const char16_t* kDefaultProductUrl = u"https://quillmere.example/";
inline constexpr const char16_t* kVersionLine = u"Version 1.0.1";

}  // namespace quillmere::app
