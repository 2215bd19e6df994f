#include "convert/text_io.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/encoding.h"
#include "platform/out_of_memory.h"
#include "platform/utf.h"

namespace quillmere::convert {
namespace {

TEST(TextIoTest, StringReaderHandsOutChunksThenNothing) {
  const std::u16string text = u"abcdefg";
  TStringReader reader(text);
  char16_t buffer[3];
  EXPECT_EQ(reader.Read(buffer, 3), 3u);
  EXPECT_EQ(std::u16string(buffer, 3), u"abc");
  EXPECT_EQ(reader.Read(buffer, 3), 3u);
  EXPECT_EQ(reader.Read(buffer, 3), 1u);
  EXPECT_EQ(buffer[0], u'g');
  EXPECT_EQ(reader.Read(buffer, 3), 0u);

  TStringReader closed(text);
  closed.Close();
  EXPECT_EQ(closed.Read(buffer, 3), 0u);
}

TEST(TextIoTest, StringWriterAppendsUpToItsLimit) {
  std::u16string builder = u">";
  TStringWriter writer(builder, 4);
  writer.Write(u"ab");
  writer.Write(u"c");
  EXPECT_THROW(writer.Write(u"d"), EOutOfMemory);
  EXPECT_EQ(builder, u">abc");
}

TEST(TextIoTest, LimitedWriterPassesTextOnUpToItsLimit) {
  std::u16string builder;
  TStringWriter target(builder);
  TLimitedWriter writer(target, 4);
  writer.Write(u"ab");
  writer.Write(u"cd");
  EXPECT_THROW(writer.Write(u"e"), EOutOfMemory);
  EXPECT_EQ(builder, u"abcd");
}

// However the reads are sized, down to one unit at a time (where a four-byte sequence
// must wait), the text read is what decoding all the bytes at once gives.
TEST(TextIoTest, Utf8ReaderReadsWhatDecodingAtOnceGives) {
  const std::string texts[] = {
      "",
      "plain",
      "\xF0\x9F\x98\x80x\xE6\x97\xA5\xC3\xA9\xF0\x9F\x98\x80",
      // Truncated and stray sequences, an overlong form, a surrogate, bytes never valid.
      "a\xE6\x97"
      "b\x80\x80\xC0\xAF\xED\xA0\x80\xF8\xFF\xF0\x9F\x98",
  };
  for (const std::string& bytes : texts) {
    const std::u16string whole = utf::Utf8ToUtf16(bytes);
    for (std::size_t count = 1; count <= bytes.size() + 1; ++count) {
      TUtf8Reader reader(bytes);
      std::u16string read;
      std::u16string buffer(count, u'\0');
      while (const std::size_t n = reader.Read(buffer.data(), count)) {
        ASSERT_LE(n, count);
        read.append(buffer, 0, n);
      }
      EXPECT_EQ(read, whole) << "reads of " << count;
    }
  }
  TUtf8Reader closed("abc");
  closed.Close();
  char16_t unit;
  EXPECT_EQ(closed.Read(&unit, 1), 0u);
}

// Split anywhere, also between the two halves of a pair, the text is encoded as it is
// whole; a high surrogate that no low one follows is written alone at Finish.
TEST(TextIoTest, Utf8StringWriterEncodesPairsSplitBetweenWrites) {
  const std::u16string texts[] = {
      u"a\U0001F600b\u00e9\u65e5",
      std::u16string(u"x\xD83D\xD83D\U0001F600\xDE00y"),
      std::u16string(u"ends high \xD83D"),
  };
  const TEncoding& utf8 = *TEncoding::UTF8();
  for (const std::u16string& text : texts) {
    std::string expected(3 * text.size(), '\0');
    expected.resize(utf8.GetBytes(text, reinterpret_cast<std::uint8_t*>(expected.data())));
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      std::string builder;
      TUtf8StringWriter writer(builder);
      writer.Write(std::u16string_view(text).substr(0, cut));
      writer.Write(std::u16string_view(text).substr(cut));
      writer.Finish();
      EXPECT_EQ(builder, expected) << "cut at " << cut;
    }
  }
}

TEST(TextIoTest, Utf8StringWriterAppendsUpToItsLimit) {
  std::string builder;
  TUtf8StringWriter writer(builder, 4);
  writer.Write(u"ab");
  writer.Write(u"\u00e9");
  EXPECT_THROW(writer.Write(u"de"), EOutOfMemory);
  EXPECT_EQ(builder, "ab\xC3\xA9");
}

}  // namespace
}  // namespace quillmere::convert
