/*
 * Tests the TEncoding codecs: UTF-8 is checked against the converters of utf.h on random text,
 * UTF-16 against fixed bytes in both byte orders, and each encoding's preamble against its byte
 * order mark. The helpers count first and then fill a buffer of that size, trimming it to the
 * count the fill reports.
 */
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/utf.h"

namespace quillmere {
namespace {

// GetBytes must write no more than GetByteCount reported; the result is trimmed to what it
// actually wrote.
std::vector<std::uint8_t> Encode(const TEncoding& encoding, std::u16string_view text) {
  std::vector<std::uint8_t> bytes(encoding.GetByteCount(text));
  bytes.resize(encoding.GetBytes(text, bytes.data()));
  return bytes;
}

// Same count-then-fill order for decoding, with GetCharCount sizing the buffer.
std::u16string Decode(const TEncoding& encoding, const std::vector<std::uint8_t>& bytes) {
  std::u16string text(encoding.GetCharCount(bytes), u'\0');
  text.resize(encoding.GetChars(bytes, text.data()));
  return text;
}

// Random text mixing long ASCII runs (the vector paths) with every kind of unit:
// two- and three-byte characters, pairs and lone surrogates.
std::u16string RandomText(std::mt19937& random, std::size_t length) {
  // ASCII, a two-byte and a three-byte character, a high and a low surrogate taken singly so they
  // may stand alone, and the two units on either side of the one-byte limit.
  const char16_t kinds[] = {u'a', u'\u00e9', u'\u4e2d', u'\xD83D', u'\xDE00', u'\x7F', u'\x80'};
  std::u16string text;
  while (text.size() < length) {
    // Picks 0 to 5 append a run of up to 39 copies of one printable ASCII unit, 6 to 8 one unit
    // from kinds, 9 a full surrogate pair.
    const auto pick = random() % 10;
    if (pick < 6) {
      text.append(random() % 40, static_cast<char16_t>(u' ' + random() % 90));
    } else if (pick < 9) {
      text += kinds[random() % 7];
    } else {
      text += u"\U0001F600";
    }
  }
  return text;
}

TEST(Encoding, Utf8AgreesWithTheCodecsOfUtfH) {
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    const std::u16string text = RandomText(random, random() % 2000);
    const std::string utf8 = utf::Utf16ToUtf8(text);
    // The agreement also holds for lone surrogates, so both sides must encode them the same way.
    EXPECT_EQ(TEncoding::UTF8()->GetByteCount(text), utf8.size());
    EXPECT_EQ(Encode(*TEncoding::UTF8(), text),
              std::vector<std::uint8_t>(utf8.begin(), utf8.end()));
    const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
    EXPECT_EQ(Decode(*TEncoding::UTF8(), bytes), utf::Utf8ToUtf16(utf8));
  }
}

TEST(Encoding, Utf16InBothByteOrders) {
  const std::u16string text = u"A\u00e9\U0001F600";
  // Little-endian puts the low byte first: U+1F600 is the pair D83D DE00, written 3D D8 00 DE.
  EXPECT_EQ(Encode(*TEncoding::Unicode(), text),
            (std::vector<std::uint8_t>{0x41, 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}));
  EXPECT_EQ(Encode(*TEncoding::BigEndianUnicode(), text),
            (std::vector<std::uint8_t>{0, 0x41, 0, 0xE9, 0xD8, 0x3D, 0xDE, 0x00}));
  EXPECT_EQ(Decode(*TEncoding::BigEndianUnicode(), Encode(*TEncoding::BigEndianUnicode(), text)),
            text);
  // An odd last byte is no unit of its own.
  EXPECT_EQ(Decode(*TEncoding::Unicode(), {0x41, 0, 0x42}), u"A\uFFFD");
}

TEST(Encoding, Preambles) {
  auto mark = [](const TEncoding* e) {
    const auto p = e->GetPreamble();
    return std::vector<std::uint8_t>(p.begin(), p.end());
  };
  EXPECT_EQ(mark(TEncoding::UTF8()), (std::vector<std::uint8_t>{0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(mark(TEncoding::Unicode()), (std::vector<std::uint8_t>{0xFF, 0xFE}));
  EXPECT_EQ(mark(TEncoding::BigEndianUnicode()), (std::vector<std::uint8_t>{0xFE, 0xFF}));
  // RaiseNoMapping raises EEncodingError.
  EXPECT_THROW(TEncoding::RaiseNoMapping(), EEncodingError);
}

}  // namespace
}  // namespace quillmere
