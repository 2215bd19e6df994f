#include "app/core/file_actions.h"

#include <QSaveFile>
#include <span>
#include <string>
#include <vector>

#include "app/core/import_file.h"
#include "app/core/qt_text.h"
#include "convert/converters.h"
#include "model/json_array.h"
#include "model/json_object.h"
#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::app {

using convert::TConverterOption;
using convert::TConverters;

void WriteFileBytes(const QString& file_name, const QByteArray& bytes) {
  QSaveFile file(file_name);
  const auto fail = [&] {
    throw EInOutError(QStringLiteral("Cannot save file \"%1\". %2")
                          .arg(file_name, file.errorString())
                          .toStdU16String());
  };
  if (!file.open(QIODevice::WriteOnly)) fail();
  if (file.write(bytes) != bytes.size()) fail();
  if (!file.commit()) fail();
}

QByteArray SavedTextBytes(const QString& text) {
  const std::string utf8 = utf::Utf16ToUtf8(U16View(text));
  return QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QByteArray DocumentBson(const json::TJsonObject* json_root, bool wrapped_array) {
  if (json_root == nullptr) {
    throw Exception(u"There is no document to export. Parse one first.");
  }
  const json::TJsonBaseObject* shown = json_root;
  if (wrapped_array) {
    // Read without the by-name lookup, which may update the object's cache.
    const std::int32_t index = json_root->IndexOf(u"myJsonArray");
    if (index >= 0 && json_root->GetItem(index)->FTyp == json::jdtArray &&
        json_root->GetItem(index)->ArrayValue() != nullptr) {
      shown = json_root->GetItem(index)->ArrayValue();
    }
  }
  const std::vector<std::uint8_t> bson = TConverters::Json2Bson(shown->ToJSON(true));
  return QByteArray(reinterpret_cast<const char*>(bson.data()),
                    static_cast<qsizetype>(bson.size()));
}

QString ReadBsonFileAsJson(const QString& file_name) {
  const QByteArray bytes = ReadFileBytes(file_name);
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size()));
  return ToQString(TConverters::Bson2Json(view, {TConverterOption::Indented}));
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
