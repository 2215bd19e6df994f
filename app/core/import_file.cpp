#include "app/core/import_file.h"

#include <QFile>
#include <string_view>

#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::app {

QString DecodeImportedBytes(const QByteArray& bytes) {
  std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
  const std::u16string text = utf::Utf8ToUtf16(view);
  return QString::fromStdU16String(text);
}

QString ReadImportedFile(const QString& file_name) {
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
  return DecodeImportedBytes(bytes);
}

}  // namespace quillmere::app
