#include "app/core/import_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/core/background_work.h"
#include "app/core/file_actions.h"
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
  // Neither a directory nor a FIFO is opened (a FIFO without a writer would block the
  // opening for good).
  const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  for (const QString& name : {dir.path(), fifo}) {
    try {
      ReadImportedFile(name);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(QString::fromStdU16String(e.Message()),
                QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(name));
    }
  }
  EXPECT_THROW(ReadFileBytes(fifo), EInOutError);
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
      // A mark or an invalid sequence cut between blocks is found as in one piece.
      EXPECT_TRUE(prepared.Form == ReadImportedPaneText(file_name).Form) << where;
    }
  }
}

// The form tells how the file's bytes became the pane's text; Save of the unedited text in
// that form gives back the file's bytes whenever the form says so.
TEST(ReadImportedPaneText, FormTellsHowTheBytesBecameTheText) {
  constexpr unsigned kLf = 1u << static_cast<unsigned>(TLineBreak::Lf);
  constexpr unsigned kCrLf = 1u << static_cast<unsigned>(TLineBreak::CrLf);
  constexpr unsigned kCr = 1u << static_cast<unsigned>(TLineBreak::Cr);
  const struct {
    QByteArray bytes;
    TTextFileForm form;
  } rows[] = {
      {"{\n\"a\": 1}\n", {}},
      {"", {}},
      {"\xEF\xBB\xBF[1]", {.ByteOrderMark = true}},
      {"[1,\r\n2]\r\n", {.LineBreak = TLineBreak::CrLf, .LineBreakKinds = kCrLf}},
      {"\xEF\xBB\xBF[1,\r2]", {true, TLineBreak::Cr, kCr}},
      {"[1,\n2,\r\n3]", {.LineBreak = TLineBreak::Lf, .LineBreakKinds = kLf | kCrLf}},
      {"\r\n\r\r", {.LineBreak = TLineBreak::CrLf, .LineBreakKinds = kCrLf | kCr}},
      {"[\"\xFF\xE6\x97\", \"\xEF\xBF\xBD\"]", {.InvalidUtf8 = 2}},
      {QByteArray("[1,\0\0 2]\r", 9),
       {.LineBreak = TLineBreak::Cr, .LineBreakKinds = kCr, .Nuls = 2}},
      {"[1,\xE2\x80\xA9 2]", {.ParagraphSeparators = 1}},
  };
  QTemporaryDir dir;
  for (const auto& row : rows) {
    const std::string where = row.bytes.toHex().toStdString();
    const TPreparedPaneText prepared = ReadImportedPaneText(WriteTemporary(dir, row.bytes));
    EXPECT_TRUE(prepared.Form == row.form) << where;
    const bool alike = SavedTextBytes(prepared.Text, prepared.Form) == row.bytes;
    EXPECT_EQ(alike, row.form.SavesAlike()) << where;
  }
}

void ExpectSameIndex(const TLineIndex& index, const TLineIndex& expected) {
  ASSERT_EQ(index.LineCount(), expected.LineCount());
  for (qsizetype line = 0; line < expected.LineCount(); line += 997) {
    EXPECT_EQ(index.LineStart(line), expected.LineStart(line));
  }
  EXPECT_EQ(index.LineStart(expected.LineCount() - 1),
            expected.LineStart(expected.LineCount() - 1));
  EXPECT_EQ(index.MaxColumns(), expected.MaxColumns());
}

// A file large enough for the text to be checked and indexed on a thread of its own.
class LargeImport : public ::testing::Test {
 protected:
  QString Write(const QByteArray& middle) {
    const QByteArray record = "\t\"\xE6\x97\xA5\xC3\xA9\xF0\x9F\x98\x80\",\n";
    // Five read blocks of a megabyte and a bit, in more lines than a small text has.
    const QByteArray half = record.repeated((5 << 19) / record.size() + 1);
    return WriteTemporary(FDir, "\xEF\xBB\xBF[\n" + half + middle + half + "\t\t\t\t\t\t\t0]");
  }

 private:
  QTemporaryDir FDir;
};

TEST_F(LargeImport, WithAControlReadsTheSameAndStopsWhenCancelled) {
  const QString file_name = Write("");
  const QString expected = ReadImportedFile(file_name);
  int cancelled = 0;
  const QString text = RunCancellingAtEveryStop(
      [&](TWorkControl& control) { return ReadImportedFile(file_name, &control, 1 << 20); },
      cancelled);
  EXPECT_EQ(text, expected);
  // A stopping point before each read; the last one reads nothing.
  EXPECT_EQ(cancelled, 7);

  // A large text comes with its index, the one built from the whole text, also when the
  // Import was cancelled at any block before.
  const TPreparedPaneText prepared = RunCancellingAtEveryStop(
      [&](TWorkControl& control) { return ReadImportedPaneText(file_name, &control, 1 << 18); },
      cancelled);
  ASSERT_TRUE(prepared.Large);
  EXPECT_EQ(prepared.Text, expected);
  ExpectSameIndex(prepared.Index, TLineIndex(expected));
  // Checked on the other thread: nothing the pane changes; saved, the file's bytes.
  EXPECT_TRUE(prepared.Form == TTextFileForm{.ByteOrderMark = true});
  EXPECT_TRUE(SavedTextBytes(prepared.Text, prepared.Form) == ReadFileBytes(file_name));
}

// A CR in the middle of a large text: the pane's line rules apply, as PreparePaneText
// applies them.
TEST_F(LargeImport, TextThePaneRewritesIsPreparedTheGeneralWay) {
  const QString file_name = Write("\t1,\r\n");
  const TPreparedPaneText expected = PreparePaneText(ReadImportedFile(file_name));
  const TPreparedPaneText prepared = ReadImportedPaneText(file_name);
  ASSERT_TRUE(prepared.Large);
  EXPECT_FALSE(prepared.Text.contains(u'\r'));
  EXPECT_EQ(prepared.Text, expected.Text);
  ExpectSameIndex(prepared.Index, expected.Index);
  EXPECT_TRUE(prepared.Form.ByteOrderMark);
  EXPECT_TRUE(prepared.Form.MixedLineBreaks());
  EXPECT_EQ(prepared.Form.LineBreak, TLineBreak::Lf);
}

}  // namespace
}  // namespace quillmere::app
