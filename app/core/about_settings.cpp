/*
 * Supplies the About window's address, and lets through for opening only absolute http or https
 * addresses that have a host.
 */
#include "app/core/about_settings.h"

#include <QtGlobal>

namespace quillmere::app {

QString ProductUrlText() {
  const QString configured = qEnvironmentVariable("QUILLMERE_URL");
  if (!configured.isEmpty()) return configured;
  return QString::fromUtf16(kDefaultProductUrl);
}

QUrl OpenableWebUrl(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  // Rejects malformed text, and relative or host-less addresses such as "https:x".
  if (!url.isValid() || url.host().isEmpty()) return {};
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return {};
  return url;
}

}  // namespace quillmere::app
