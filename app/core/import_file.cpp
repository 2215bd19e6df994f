#include "app/core/import_file.h"

#include <QFile>
#include <string_view>

#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::app {

QString DecodeImportedBytes(const QByteArray& bytes) {
  std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
  // Decoded straight into the pane's string: a large file is held as bytes and as UTF-16
  // text, never a third time. UTF-8 never takes fewer bytes than UTF-16 units.
  QString text(static_cast<qsizetype>(view.size()), Qt::Uninitialized);
  const std::size_t units = utf::DecodeUtf8(view, reinterpret_cast<char16_t*>(text.data()));
  if (units < view.size()) {
    text.truncate(static_cast<qsizetype>(units));
    // Text with many multi-byte characters would keep a quarter or more of its room unused.
    if (units < view.size() / 4 * 3) text.squeeze();
  }
  return text;
}

QByteArray ReadFileBytes(const QString& file_name) {
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) {
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2")
                          .arg(file_name, file.errorString())
                          .toStdU16String());
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2")
                          .arg(file_name, file.errorString())
                          .toStdU16String());
  }
  return bytes;
}

QString ReadImportedFile(const QString& file_name) {
  return DecodeImportedBytes(ReadFileBytes(file_name));
}

}  // namespace quillmere::app
