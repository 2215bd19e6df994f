#include "convert/text_io.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/out_of_memory.h"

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

}  // namespace
}  // namespace quillmere::convert
