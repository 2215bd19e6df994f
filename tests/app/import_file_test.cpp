#include "app/core/import_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/core/background_work.h"
#include "app/core/large_text.h"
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

QString WriteTemporary(const QTemporaryDir& dir, const QByteArray& bytes) {
  QFile file(dir.filePath(QStringLiteral("import.json")));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return file.fileName();
}

// Reading in blocks cuts only before a sequence that may be unfinished, so it decodes every
// text exactly as one piece does, malformed sequences included, whatever the block size;
// the pane's text and line index come out as PreparePaneText makes them.
TEST(ReadImportedFile, InBlocksEqualsOnePiece) {
  const QByteArray texts[] = {
      "\xEF\xBB\xBF{\"a\": \"\xC3\xA9\"}",
      "\xEF\xBB",
      "\xF0\x9F\x98\x80\xE6\x97\xA5x\xE6\x97\xA5\xC3\xA9",
      // Truncated and stray sequences, an overlong form, a surrogate, bytes never valid.
      "a\xE6\x97"
      "b\x80\x80\xC0\xAF\xED\xA0\x80\xF8\xFF\xF0\x9F\x98",
      // Continuation bytes only.
      "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89",
      // Lines, indentation and a long line for the index; line ends the pane rewrites.
      "{\n\t\t\"\xE6\x97\xA5\": [1,\n\t2]\n}\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tx\n",
      "[1,\r\n2]\n\n",
      "[1,\n2]\0",
  };
  QTemporaryDir dir;
  for (const QByteArray& bytes : texts) {
    const QString file_name = WriteTemporary(dir, bytes);
    const QString whole = DecodeImportedBytes(bytes);
    const TPreparedPaneText expected = PreparePaneText(whole);
    const TLineIndex index(expected.Text);
    for (qsizetype block = 1; block <= bytes.size() + 1; ++block) {
      const std::string where =
          bytes.toHex().toStdString() + " in blocks of " + std::to_string(block);
      TWorkControl control;
      EXPECT_EQ(ReadImportedFile(file_name, &control, block), whole) << where;
      const TPreparedPaneText prepared = ReadImportedPaneText(file_name, &control, block);
      EXPECT_EQ(prepared.Text, expected.Text) << where;
      EXPECT_EQ(prepared.Large, expected.Large) << where;
    }
  }
}

TEST(ReadImportedFile, WithAControlReadsTheSameAndStopsWhenCancelled) {
  QTemporaryDir dir;
  QByteArray record = "\t\"\xE6\x97\xA5\xC3\xA9\xF0\x9F\x98\x80\",\n";
  // Three read blocks of a megabyte and a bit, in more lines than a small text has.
  const QByteArray bytes = record.repeated((3 << 20) / record.size() + 1);
  const QString file_name = WriteTemporary(dir, "\xEF\xBB\xBF[\n" + bytes + "]");

  const QString expected = ReadImportedFile(file_name);
  int cancelled = 0;
  const QString text = RunCancellingAtEveryStop(
      [&](TWorkControl& control) { return ReadImportedFile(file_name, &control, 1 << 20); },
      cancelled);
  EXPECT_EQ(text, expected);
  // A stopping point before each read; the last one reads nothing.
  EXPECT_EQ(cancelled, 5);

  // A large text comes with its index, the one built from the whole text.
  const TPreparedPaneText prepared = ReadImportedPaneText(file_name);
  ASSERT_TRUE(prepared.Large);
  EXPECT_EQ(prepared.Text, expected);
  const TLineIndex index(expected);
  ASSERT_EQ(prepared.Index.LineCount(), index.LineCount());
  for (qsizetype line = 0; line < index.LineCount(); line += 997) {
    EXPECT_EQ(prepared.Index.LineStart(line), index.LineStart(line));
  }
  EXPECT_EQ(prepared.Index.LineStart(index.LineCount() - 1),
            index.LineStart(index.LineCount() - 1));
  EXPECT_EQ(prepared.Index.MaxColumns(), index.MaxColumns());
}

}  // namespace
}  // namespace quillmere::app
