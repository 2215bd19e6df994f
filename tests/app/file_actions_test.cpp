#include "app/core/file_actions.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/core/viewer_document.h"
#include "convert/json_exceptions.h"
#include "model/json.h"
#include "platform/exception.h"
#include "support/number_texts.h"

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

// Limits the size of the files this process writes while it lives: a write past the limit
// then fails with EFBIG ("File too large") instead of raising SIGXFSZ.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FSaved);
    FHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FSaved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FSaved);
    signal(SIGXFSZ, FHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FSaved{};
  sighandler_t FHandler = SIG_DFL;
};

// A disk that fills up during the save: the system's reason, whether nothing at all or only
// part of the bytes could be written, and the previous file stays.
TEST(FileActions, AFullDiskIsReportedWithTheSystemsReason) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("out.json"));
  WriteFileBytes(name, "old");
  const struct {
    rlim_t limit;
    qsizetype size;
  } rows[] = {{0, 1}, {65536, qsizetype{1} << 20}};
  for (const auto& row : rows) {
    try {
      const TFileSizeLimit limit(row.limit);
      WriteFileBytes(name, QByteArray(row.size, 'x'));
      ADD_FAILURE() << row.size << ": no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(QString::fromStdU16String(e.Message()).toStdString(),
                QStringLiteral("Cannot save file \"%1\". File too large").arg(name).toStdString())
          << row.size;
    }
    EXPECT_EQ(ReadAll(name), QByteArray("old"));
  }
}

// A pipe or device is written where it is (a new file renamed over it would take its
// place), and a full device reports the system's reason, for a small text as for a large.
TEST(FileActions, SavesIntoAPipeOrDeviceDirectly) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("pipe.json"));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Open for reading and writing, so that opening it for the save does not wait for a
  // reader; the text fits the pipe's buffer.
  const int pipe_end = open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipe_end, 0);
  WriteFileBytes(fifo, "[1,2]");
  char buffer[64];
  const ssize_t n = read(pipe_end, buffer, sizeof buffer);
  close(pipe_end);
  // Asserted: the save to /dev/full below would replace the system's device otherwise.
  ASSERT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
  ASSERT_EQ(QByteArray(buffer, static_cast<qsizetype>(std::max<ssize_t>(n, 0))), "[1,2]");

  for (const qsizetype size : {qsizetype{1}, qsizetype{1} << 20}) {
    try {
      WriteFileBytes(QStringLiteral("/dev/full"), QByteArray(size, 'x'));
      ADD_FAILURE() << size << ": no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(QString::fromStdU16String(e.Message()).toStdString(),
                "Cannot save file \"/dev/full\". No space left on device")
          << size;
    }
  }
}

TEST(FileActions, ExportsTheDocumentAsBson) {
  // {"a":1}: the example document of the BSON converters.
  const QByteArray a_is_1 = Bytes({0x0C, 0, 0, 0, 0x10, 'a', 0, 1, 0, 0, 0, 0});
  const QByteArray seven = Bytes({0x0C, 0, 0, 0, 0x10, '0', 0, 7, 0, 0, 0, 0});
  TViewerDocument document;
  try {
    DocumentBson(document);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"There is no document to export. Parse one first.");
  }
  document.Parse(QStringLiteral("{\"a\":1}"));
  EXPECT_EQ(DocumentBson(document), a_is_1);
  // Text after the document is not part of it.
  document.Parse(QStringLiteral("{\"a\":1}\n}{\"b\":2}"));
  EXPECT_EQ(DocumentBson(document), a_is_1);
  // JSON Lines are a document per line, one after another.
  document.Parse(QStringLiteral("{\"a\":1}\n\n{\"0\":7}"));
  EXPECT_EQ(DocumentBson(document), a_is_1 + seven);
  // A top-level array is exported as the array (keys "0", "1", ...), not as the wrapper's
  // member; so it stays after a failed Parse, and after a blank one.
  document.Parse(QStringLiteral("[7]"));
  EXPECT_EQ(DocumentBson(document), seven);
  EXPECT_THROW(document.Parse(QStringLiteral("{")), json::EJsonParserException);
  EXPECT_FALSE(document.WrappedArray());
  EXPECT_EQ(DocumentBson(document), seven);
  document.Parse(QStringLiteral("  "));
  EXPECT_EQ(DocumentBson(document), seven);
  // A word as a value is the document parser's alone: the converter says where it stops.
  document.Parse(QStringLiteral("{\"a\": b}"));
  EXPECT_THROW(DocumentBson(document), convert::EJsonReaderException);
}

// Export BSON then Import BSON: every double is the nearest to its number's text (the C
// library's strtod), and "-0" and "-0.0" stay negative zero. The document model alone
// reads some of these texts to other doubles (5e-324 as 5e-308).
TEST(FileActions, BsonKeepsTheNearestDoubleOfEveryNumber) {
  std::vector<std::string> texts = quillmere::testing::SeventeenDigitTexts(20'000, 3);
  // Beyond the range only in the scientific texts' exponents, which stay below 320.
  std::erase_if(texts, [](const std::string& text) {
    return std::isinf(quillmere::testing::NearestDouble(text));
  });
  texts.insert(texts.end(), {"-0", "5e-324", "1e-400"});
  std::string json = "[";
  for (const std::string& text : texts) json += text + ",\n";
  json.resize(json.size() - 2);
  json += "]";
  TViewerDocument document;
  document.Parse(QString::fromStdString(json));
  const QByteArray bson = DocumentBson(document);
  quillmere::testing::ExpectNearestDoubles(texts,
                                           reinterpret_cast<const std::uint8_t*>(bson.constData()),
                                           static_cast<std::size_t>(bson.size()));

  // Import BSON, and Export BSON of that text again: the same bytes.
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("numbers.bson"));
  WriteFileBytes(name, bson);
  const QString imported = ReadBsonFileAsJson(name);
  document.Parse(imported);
  EXPECT_TRUE(DocumentBson(document) == bson);

  // Beyond the range: the infinity the text rounds to.
  document.Parse(QStringLiteral("[1e400, -1e400]"));
  const QByteArray infinite = DocumentBson(document);
  const auto infinities =
      quillmere::testing::BsonNumbers(reinterpret_cast<const std::uint8_t*>(infinite.constData()),
                                      static_cast<std::size_t>(infinite.size()));
  ASSERT_EQ(infinities.size(), 2u);
  EXPECT_EQ(infinities[0].Double, std::numeric_limits<double>::infinity());
  EXPECT_EQ(infinities[1].Double, -std::numeric_limits<double>::infinity());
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
