#include "app/core/import_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/core/background_work.h"
#include "cancel_at_step.h"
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

// Decoding in blocks cuts only before a byte that starts a sequence, so it decodes every
// text exactly as one piece does, malformed sequences included, whatever the block size.
TEST(DecodeImportedBytes, InBlocksEqualsOnePiece) {
  const QByteArray texts[] = {
      "\xEF\xBB\xBF{\"a\": \"\xC3\xA9\"}",
      "\xF0\x9F\x98\x80\xE6\x97\xA5x\xE6\x97\xA5\xC3\xA9",
      // Truncated and stray sequences, an overlong form, a surrogate, bytes never valid.
      "a\xE6\x97"
      "b\x80\x80\xC0\xAF\xED\xA0\x80\xF8\xFF\xF0\x9F\x98",
      // Continuation bytes only.
      "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89",
  };
  for (const QByteArray& bytes : texts) {
    const QString whole = DecodeImportedBytes(bytes);
    for (qsizetype block = 1; block <= bytes.size(); ++block) {
      TWorkControl control;
      EXPECT_EQ(DecodeImportedBytes(bytes, &control, block), whole)
          << bytes.toHex().toStdString() << " in blocks of " << block;
    }
  }
}

TEST(ReadImportedFile, WithAControlReadsTheSameAndStopsWhenCancelled) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("large.json")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QByteArray line = "\t{\"name\": \"\xE6\x97\xA5\xC3\xA9\xF0\x9F\x98\x80\"},\n";
  // Three read blocks and three decode blocks and a bit.
  const QByteArray bytes = line.repeated((25 << 20) / line.size());
  file.write("\xEF\xBB\xBF[\n" + bytes + "]");
  file.close();

  const QString expected = ReadImportedFile(file.fileName());
  int cancelled = 0;
  const QString text = RunCancellingAtEveryStop(
      [&](TWorkControl& control) { return ReadImportedFile(file.fileName(), &control); },
      cancelled);
  EXPECT_EQ(text, expected);
  // A stopping point before each read (the last one reads nothing) and each decoded block.
  EXPECT_EQ(cancelled, 5 + 2);
}

}  // namespace
}  // namespace quillmere::app
