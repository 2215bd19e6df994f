#include "app/core/file_actions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "convert/json_exceptions.h"
#include "model/json.h"
#include "platform/exception.h"

namespace quillmere::app {
namespace {

using json::TJsonBaseObject;
using json::TJsonObject;

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (const int value : values) bytes.append(static_cast<char>(value));
  return bytes;
}

QByteArray ReadAll(const QString& name) {
  QFile file(name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

TEST(FileActions, SavesTextAsUtf8WithoutAByteOrderMark) {
  EXPECT_EQ(SavedTextBytes(QString::fromUtf16(u"{\"\u00E9\": \"\U0001F600\"}\n")),
            QByteArray("{\"\xC3\xA9\": \"\xF0\x9F\x98\x80\"}\n"));
  EXPECT_TRUE(SavedTextBytes(QString()).isEmpty());
}

TEST(FileActions, WritesAndReplacesFiles) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("out.json"));
  WriteFileBytes(name, "first, longer text");
  WriteFileBytes(name, "second");
  EXPECT_EQ(ReadAll(name), QByteArray("second"));
}

TEST(FileActions, AFailedWriteIsReported) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("missing/out.json"));
  try {
    WriteFileBytes(name, "x");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_TRUE(QString::fromStdU16String(e.Message())
                    .startsWith(QStringLiteral("Cannot save file \"%1\". ").arg(name)));
  }
}

TEST(FileActions, ExportsTheDocumentAsBson) {
  // {"a":1}: the example document of the BSON converters.
  const QByteArray a_is_1 = Bytes({0x0C, 0, 0, 0, 0x10, 'a', 0, 1, 0, 0, 0, 0});
  const std::unique_ptr<TJsonBaseObject> object = TJsonBaseObject::Parse(u"{\"a\":1}");
  EXPECT_EQ(DocumentBson(static_cast<TJsonObject*>(object.get()), false), a_is_1);

  // A wrapped top-level array is exported as the array (keys "0", "1", ...), not as the
  // wrapper's member.
  auto wrapper = std::make_unique<TJsonObject>();
  std::unique_ptr<TJsonBaseObject> array = TJsonBaseObject::Parse(u"[7]");
  wrapper->SetArray(u"myJsonArray", std::unique_ptr<json::TJsonArray>(
                                        static_cast<json::TJsonArray*>(array.release())));
  EXPECT_EQ(DocumentBson(wrapper.get(), true), Bytes({0x0C, 0, 0, 0, 0x10, '0', 0, 7, 0, 0, 0, 0}));
  // Not wrapped (a failed Parse after an array): the wrapper object itself.
  EXPECT_EQ(DocumentBson(wrapper.get(), false).size(), 4 + 1 + 12 + 12 + 1);

  try {
    DocumentBson(nullptr, false);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"There is no document to export. Parse one first.");
  }
}

TEST(FileActions, ImportsBsonAsIndentedJson) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("a.bson"));
  // {"a": 1, "e": {}}
  WriteFileBytes(name,
                 Bytes({0x14, 0, 0, 0, 0x10, 'a', 0, 1, 0, 0, 0, 0x03, 'e', 0, 5, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ReadBsonFileAsJson(name).toStdString(), "{\n    \"a\": 1,\n    \"e\": {}\n}");

  WriteFileBytes(name, Bytes({0x14, 0, 0, 0, 0x10}));
  EXPECT_THROW(ReadBsonFileAsJson(name), Exception);
  EXPECT_THROW(ReadBsonFileAsJson(dir.filePath(QStringLiteral("none.bson"))), EInOutError);
}

TEST(FileActions, GeneratesCodeInThreeForms) {
  const QString json = QStringLiteral("{\"a\":1,\"b\":[true,null],\"c\":{}}");
  EXPECT_EQ(GenerateCode(json, TCodeForm::BuilderChain).toStdString(),
            "Builder\n"
            ".BeginObject\n"
            "  .Add('a', 1)\n"
            "  .BeginArray('b')\n"
            "    .Add(True)\n"
            "    .AddNull\n"
            "  .EndArray\n"
            "  .BeginObject('c')\n"
            "  .EndObject\n"
            ".EndObject");
  EXPECT_EQ(GenerateCode(QStringLiteral("[1]"), TCodeForm::WriterCalls).toStdString(),
            "\nWriter.StartArray;\nWriter.WriteValue(1);\nWriter.WriteEndArray;");
  EXPECT_EQ(GenerateCode(QStringLiteral("{\"a\":1}"), TCodeForm::StringConstant).toStdString(),
            "var\n  S: string;\nbegin\n  S := ''\n  + '{' + SLineBreak\n  + '    \"a\": 1' + "
            "SLineBreak\n  + '}';\nend;\n");
  EXPECT_THROW(GenerateCode(QStringLiteral("{\"a\" 1}"), TCodeForm::WriterCalls), Exception);
}

}  // namespace
}  // namespace quillmere::app
