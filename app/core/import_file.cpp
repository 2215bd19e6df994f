#include "app/core/import_file.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/background_work.h"
#include "app/core/large_text.h"
#include "app/core/pane_text.h"
#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::app {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void RaiseFileError(const char* what, const QString& file_name, const QFile& file) {
  throw EInOutError(QStringLiteral("Cannot %1 file \"%2\". %3")
                        .arg(QLatin1String(what), file_name, file.errorString())
                        .toStdU16String());
}

// Gives the text its final size; a text with many multi-byte characters would keep a
// quarter or more of its room unused.
void FitText(QString& text, qsizetype units) {
  if (units == text.size()) return;
  const qsizetype room = text.size();
  text.truncate(units);
  if (units < room / 4 * 3) text.squeeze();
}

// Reads the file in blocks and decodes each into the text as it arrives; `decoded(text,
// units)` follows every block, the first `units` of `text` decoded so far. Only the bytes
// of one block and a sequence cut at its end are held, besides the text.
template <class Decoded>
QString ReadAndDecode(const QString& file_name, TWorkControl* control, qsizetype block,
                      Decoded&& decoded) {
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) RaiseFileError("open", file_name, file);
  // The size is a hint: a file that grows or shrinks meanwhile is read to its end all the
  // same. UTF-8 never takes fewer bytes than UTF-16 units.
  const qint64 size = file.size();
  QString text(static_cast<qsizetype>(std::max<qint64>(size, 0)), Qt::Uninitialized);
  const auto step = static_cast<std::size_t>(std::max<qsizetype>(block, 1));
  std::vector<char> buffer(step + 4);
  std::size_t held = 0;  // bytes at the front of `buffer` not decoded yet
  qint64 read = 0;
  qsizetype units = 0;
  bool at_start = true;
  for (;;) {
    if (control != nullptr) {
      control->Step(static_cast<int>(std::min<qint64>(99, 100 * read / std::max<qint64>(size, 1))));
    }
    const qint64 got = file.read(buffer.data() + held, static_cast<qint64>(step));
    if (got < 0) RaiseFileError("read", file_name, file);
    read += got;
    held += static_cast<std::size_t>(got);
    const bool end = got == 0;
    std::string_view pending(buffer.data(), held);
    if (at_start) {
      if (pending.size() < kByteOrderMark.size() && !end) continue;
      at_start = false;
      if (pending.starts_with(kByteOrderMark)) pending.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t length = end ? pending.size() : utf::CompleteUtf8Prefix(pending);
    const auto needed = units + static_cast<qsizetype>(length);
    if (needed > text.size()) text.resize(std::max(needed, text.size() * 2));
    units += static_cast<qsizetype>(utf::DecodeUtf8(
        pending.substr(0, length), reinterpret_cast<char16_t*>(text.data()) + units));
    decoded(std::as_const(text), units);
    if (end) break;
    held = pending.size() - length;
    std::memmove(buffer.data(), pending.data() + length, held);
  }
  if (file.error() != QFileDevice::NoError) RaiseFileError("read", file_name, file);
  FitText(text, units);
  return text;
}

}  // namespace

QString DecodeImportedBytes(const QByteArray& bytes) {
  std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (view.starts_with(kByteOrderMark)) view.remove_prefix(kByteOrderMark.size());
  // Decoded straight into the pane's string: a large file is held as bytes and as UTF-16
  // text, never a third time.
  QString text(static_cast<qsizetype>(view.size()), Qt::Uninitialized);
  FitText(text,
          static_cast<qsizetype>(utf::DecodeUtf8(view, reinterpret_cast<char16_t*>(text.data()))));
  return text;
}

QByteArray ReadFileBytes(const QString& file_name) {
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) RaiseFileError("open", file_name, file);
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) RaiseFileError("read", file_name, file);
  return bytes;
}

QString ReadImportedFile(const QString& file_name, TWorkControl* control, qsizetype block) {
  return ReadAndDecode(file_name, control, block, [](const QString&, qsizetype) {});
}

TPreparedPaneText ReadImportedPaneText(const QString& file_name, TWorkControl* control,
                                       qsizetype block) {
  // Each block is indexed while it is still in the cache. A text with a CR or a NUL
  // changes under the pane's line rules: it is prepared the general way at the end.
  TLineIndex index;
  qsizetype checked = 0;
  bool plain = true;
  QString text =
      ReadAndDecode(file_name, control, block, [&](const QString& decoded, qsizetype units) {
        if (!plain) return;
        const QStringView view(decoded.constData(), units);
        plain = !NeedsNormalizing(view.sliced(checked));
        checked = units;
        if (plain) index.Extend(view);
      });
  if (!plain) return PreparePaneText(text);
  TPreparedPaneText prepared;
  prepared.Large = IsLargePaneText(text);
  if (prepared.Large) {
    index.Finish(text);
    prepared.Index = std::move(index);
  }
  prepared.Text = std::move(text);
  return prepared;
}

}  // namespace quillmere::app
