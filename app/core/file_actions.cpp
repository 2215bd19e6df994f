#include "app/core/file_actions.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/import_file.h"
#include "app/core/json_lines.h"
#include "app/core/qt_text.h"
#include "app/core/viewer_document.h"
#include "convert/converters.h"
#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::app {

using convert::TConverterOption;
using convert::TConverters;

namespace {

// Writes all of `bytes` to `file`, opened unbuffered: a short write is followed by another
// for the rest, so a full disk shows as a failed write, which carries the system's reason
// in errorString(). (A buffered file device would meet the full disk only when it is
// closed, and the save file's commit then reports no reason.) Returns false on failure.
bool WriteAll(QFileDevice& file, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
    if (written <= 0) return false;
    done += static_cast<qsizetype>(written);
  }
  return true;
}

[[noreturn]] void RaiseSaveError(const QString& file_name, const QFileDevice& file) {
  throw EInOutError(QStringLiteral("Cannot save file \"%1\". %2")
                        .arg(file_name, file.errorString())
                        .toStdU16String());
}

}  // namespace

void WriteFileBytes(const QString& file_name, const QByteArray& bytes) {
  constexpr QIODevice::OpenMode kMode = QIODevice::WriteOnly | QIODevice::Unbuffered;
  const QFileInfo existing(file_name);
  if (existing.exists() && !existing.isFile() && !existing.isDir()) {
    // A device or pipe cannot be replaced by a new file (renaming over it would put a plain
    // file in its place): it is written directly.
    QFile file(file_name);
    if (!file.open(kMode) || !WriteAll(file, bytes)) RaiseSaveError(file_name, file);
    file.close();
    if (file.error() != QFileDevice::NoError) RaiseSaveError(file_name, file);
    return;
  }
  QSaveFile file(file_name);
  if (!file.open(kMode) || !WriteAll(file, bytes) || !file.commit()) {
    RaiseSaveError(file_name, file);
  }
}

QByteArray SavedTextBytes(const QString& text, const TTextFileForm& form) {
  const std::string utf8 = utf::Utf16ToUtf8(U16View(text));
  QByteArray bytes;
  if (form.ByteOrderMark) bytes.append(utf::kUtf8ByteOrderMark.data(), 3);
  if (form.LineBreak == TLineBreak::Lf) {
    bytes.append(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return bytes;
  }
  const std::string_view line_break = form.LineBreak == TLineBreak::CrLf ? "\r\n" : "\r";
  bytes.reserve(bytes.size() + static_cast<qsizetype>(utf8.size()) +
                static_cast<qsizetype>(std::count(utf8.begin(), utf8.end(), '\n')));
  // Runs between line feeds in one piece.
  std::size_t start = 0;
  for (std::size_t lf = utf8.find('\n'); lf != std::string::npos; lf = utf8.find('\n', start)) {
    bytes.append(utf8.data() + start, static_cast<qsizetype>(lf - start));
    bytes.append(line_break.data(), static_cast<qsizetype>(line_break.size()));
    start = lf + 1;
  }
  bytes.append(utf8.data() + start, static_cast<qsizetype>(utf8.size() - start));
  return bytes;
}

QByteArray DocumentBson(const TViewerDocument& document) {
  if (document.JsonRoot() == nullptr) {
    throw Exception(u"There is no document to export. Parse one first.");
  }
  // A number beyond the range (1e400, which the document parser takes) is stored as the
  // infinity it rounds to. JSON Lines give one document per line, one after another.
  const std::vector<std::uint8_t> bson =
      document.Lines() != nullptr
          ? JsonLinesToBson(U16View(document.SourceText()), {TConverterOption::ExactValues})
          : TConverters::Json2Bson(U16View(document.SourceText()), {TConverterOption::ExactValues});
  return QByteArray(reinterpret_cast<const char*>(bson.data()),
                    static_cast<qsizetype>(bson.size()));
}

QString ReadBsonFileAsJson(const QString& file_name) {
  const QByteArray bytes = ReadFileBytes(file_name);
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size()));
  return ToQString(
      TConverters::Bson2Json(view, {TConverterOption::Indented, TConverterOption::ExactValues}));
}

QString GenerateCode(const QString& json, TCodeForm form) {
  switch (form) {
    case TCodeForm::WriterCalls:
      return ToQString(TConverters::Json2JsonWriterCode(U16View(json), u"Writer"));
    case TCodeForm::BuilderChain:
      return ToQString(TConverters::Json2JsonBuilderCode(U16View(json), u"Builder"));
    case TCodeForm::StringConstant:
      break;
  }
  return ToQString(TConverters::Json2KorvoCode(U16View(json)));
}

}  // namespace quillmere::app
