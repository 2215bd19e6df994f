#include "app/core/import_file.h"

#include <QFile>
#include <algorithm>
#include <string_view>

#include "app/core/background_work.h"
#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::app {

namespace {

constexpr qint64 kReadBlock = 8 << 20;

bool IsContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

[[noreturn]] void RaiseFileError(const char* what, const QString& file_name, const QFile& file) {
  throw EInOutError(QStringLiteral("Cannot %1 file \"%2\". %3")
                        .arg(QLatin1String(what), file_name, file.errorString())
                        .toStdU16String());
}

}  // namespace

QString DecodeImportedBytes(const QByteArray& bytes, TWorkControl* control, qsizetype block) {
  std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
  // Decoded straight into the pane's string: a large file is held as bytes and as UTF-16
  // text, never a third time. UTF-8 never takes fewer bytes than UTF-16 units.
  QString text(static_cast<qsizetype>(view.size()), Qt::Uninitialized);
  auto* out = reinterpret_cast<char16_t*>(text.data());
  std::size_t units = 0;
  if (control == nullptr) {
    units = utf::DecodeUtf8(view, out);
  } else {
    // A maximal invalid subsequence never reaches past a byte that starts a sequence (or
    // is invalid on its own), so cutting before such a byte decodes exactly as one piece.
    std::size_t done = 0;
    const auto step = static_cast<std::size_t>(std::max<qsizetype>(block, 4));
    while (done < view.size()) {
      control->Step(static_cast<int>(50 + 50 * done / view.size()));
      std::size_t end = std::min(view.size(), done + step);
      while (end < view.size() && end > done && IsContinuationByte(view[end])) --end;
      if (end == done) end = std::min(view.size(), done + step);  // only continuation bytes
      units += utf::DecodeUtf8(view.substr(done, end - done), out + units);
      done = end;
    }
  }
  if (units < view.size()) {
    text.truncate(static_cast<qsizetype>(units));
    // Text with many multi-byte characters would keep a quarter or more of its room unused.
    if (units < view.size() / 4 * 3) text.squeeze();
  }
  return text;
}

QByteArray ReadFileBytes(const QString& file_name, TWorkControl* control) {
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) RaiseFileError("open", file_name, file);
  QByteArray bytes;
  if (control == nullptr) {
    bytes = file.readAll();
  } else {
    // In blocks, each a stopping point. The size is a hint: a file that grows or shrinks
    // meanwhile is read to its end all the same.
    const qint64 size = std::max<qint64>(file.size(), 1);
    bytes.reserve(size + kReadBlock);
    for (;;) {
      control->Step(static_cast<int>(std::min<qint64>(50, 50 * bytes.size() / size)));
      const qsizetype old_size = bytes.size();
      bytes.resize(old_size + kReadBlock);
      const qint64 got = file.read(bytes.data() + old_size, kReadBlock);
      bytes.resize(old_size + std::max<qint64>(got, 0));
      if (got <= 0) break;
    }
  }
  if (file.error() != QFileDevice::NoError) RaiseFileError("read", file_name, file);
  return bytes;
}

QString ReadImportedFile(const QString& file_name, TWorkControl* control) {
  return DecodeImportedBytes(ReadFileBytes(file_name, control), control);
}

}  // namespace quillmere::app
