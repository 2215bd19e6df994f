#include "app/core/import_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/exception.h"

namespace quillmere::app {
namespace {

TEST(DecodeImportedBytes, SkipsTheByteOrderMarkOnly) {
  EXPECT_EQ(DecodeImportedBytes("\xEF\xBB\xBF{\"a\":1}"), u"{\"a\":1}");
  EXPECT_EQ(DecodeImportedBytes("{\"a\":1}"), u"{\"a\":1}");
  // Only a leading mark is skipped; one inside the text stays a character.
  EXPECT_EQ(DecodeImportedBytes("x\xEF\xBB\xBF"), QString::fromUtf16(u"x\uFEFF"));
  EXPECT_EQ(DecodeImportedBytes("\xC3\xA9\xFF"), QString::fromUtf16(u"\u00E9\uFFFD"));
  // Multi-byte characters: the text is shorter than the bytes it came from.
  EXPECT_EQ(DecodeImportedBytes("\xF0\x9F\x98\x80\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5"
                                "a"),
            QString::fromUtf16(u"\U0001F600\u65E5\u65E5\u65E5a"));
}

TEST(ReadImportedFile, RaisesWhenTheFileCannotBeRead) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("missing.json"));
  try {
    ReadImportedFile(missing);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_TRUE(QString::fromStdU16String(e.Message())
                    .startsWith(QStringLiteral("Cannot open file \"") + missing));
  }
  // A directory opens but cannot be read.
  EXPECT_THROW(ReadImportedFile(dir.path()), EInOutError);
}

TEST(ReadImportedFile, ReadsTheWholeFile) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("a.json")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\xEF\xBB\xBF[1,\r\n2]");
  file.close();
  EXPECT_EQ(ReadImportedFile(file.fileName()), u"[1,\r\n2]");
}

}  // namespace
}  // namespace quillmere::app
