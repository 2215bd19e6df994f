#include "platform/utf.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/exception.h"

namespace quillmere::utf {
namespace {

struct DecodeRow {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// Malformed sequences decode to one U+FFFD per maximal invalid subsequence.
const DecodeRow kDecodeRows[] = {
    {"ascii", "abc", u"abc"},
    {"two bytes", "\xC3\xA9", u"\u00E9"},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
    {"four bytes becomes a pair", "\xF0\x9D\x84\x9E", u"\U0001D11E"},
    {"lone continuation", "a\x80z", u"a\uFFFDz"},
    {"truncated three-byte at end", "\xE2\x82", u"\uFFFD"},
    {"truncated sequence then ascii", "\xE2\x82x", u"\uFFFDx"},
    {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"invalid lead bytes", "\xFE\xFF", u"\uFFFD\uFFFD"},
    {"two-byte range ends", "\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
    {"three-byte range ends", "\xE1\x80\x80\xEF\xBF\xBF\xED\x9F\xBF", u"\u1000\uFFFF\uD7FF"},
    {"two-byte lead before ascii", "\xC3(", u"\uFFFD("},
    {"three-byte lead, one continuation", "\xE1\x80x", u"\uFFFDx"},
    {"three-byte lead, continuation at end", "\xEE\x80", u"\uFFFD"},
    {"overlong three bytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"empty", "", u""},
};

TEST(Utf8ToUtf16, DecodesTable) {
  for (const auto& row : kDecodeRows) {
    EXPECT_EQ(Utf8ToUtf16(row.utf8), row.utf16) << row.name;
  }
}

// The count of invalid subsequences is the number of U+FFFD they became; a U+FFFD in the
// text itself is no invalid sequence.
TEST(DecodeUtf8, CountsTheInvalidSubsequences) {
  for (const auto& row : kDecodeRows) {
    std::u16string out(row.utf8.size(), u'\0');
    std::size_t invalid = 1;  // added to
    out.resize(DecodeUtf8(row.utf8, out.data(), invalid));
    EXPECT_EQ(out, row.utf16) << row.name;
    EXPECT_EQ(invalid, 1 + static_cast<std::size_t>(std::count(out.begin(), out.end(), u'\uFFFD')))
        << row.name;
  }
  std::u16string out(8, u'\0');
  std::size_t invalid = 0;
  EXPECT_EQ(DecodeUtf8("\xEF\xBF\xBD\xFF", out.data(), invalid), 2u);
  EXPECT_EQ(invalid, 1u);
}

// ASCII runs are decoded in blocks: every row again inside runs of every length around
// the block size, so that each of its sequences starts at every offset of a block.
TEST(Utf8ToUtf16, DecodesTableInsideAsciiRuns) {
  for (const auto& row : kDecodeRows) {
    for (std::size_t before = 0; before <= 33; ++before) {
      const std::size_t after = 33 - before;
      const std::string utf8 = std::string(before, 'a') + row.utf8 + std::string(after, 'z');
      const std::u16string utf16 =
          std::u16string(before, u'a') + row.utf16 + std::u16string(after, u'z');
      EXPECT_EQ(Utf8ToUtf16(utf8), utf16) << row.name << " after " << before;
    }
  }
}

// UTF-8 fed a few bytes at a time, each time decoded up to CompleteUtf8Prefix: the pieces
// decode as the whole text does, whatever the piece size, and at most four bytes wait.
TEST(CompleteUtf8Prefix, PiecesDecodeAsTheWholeText) {
  for (const auto& row : kDecodeRows) {
    const std::string text = "a" + row.utf8 + row.utf8 + "\xF0\x9F\x98\x80" + row.utf8;
    const std::u16string whole = Utf8ToUtf16(text);
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
      std::u16string joined;
      std::string held;
      for (std::size_t at = 0; at < text.size(); at += piece) {
        held += text.substr(at, piece);
        const std::size_t complete = CompleteUtf8Prefix(held);
        joined += Utf8ToUtf16(held.substr(0, complete));
        held.erase(0, complete);
        EXPECT_LE(held.size(), 4u) << row.name;
      }
      joined += Utf8ToUtf16(held);
      EXPECT_EQ(joined, whole) << row.name << " in pieces of " << piece;
    }
  }
}

// The length is counted in blocks of 16 KiB: every row placed across a block's end.
TEST(Utf16LengthOfUtf8, CountsWhatDecodingWrites) {
  for (const auto& row : kDecodeRows) {
    for (std::size_t before = 16380; before <= 16385; ++before) {
      const std::string text = std::string(before, 'a') + row.utf8 + row.utf8 + "z";
      EXPECT_EQ(Utf16LengthOfUtf8(text), Utf8ToUtf16(text).size()) << row.name << " " << before;
    }
    EXPECT_EQ(Utf16LengthOfUtf8(row.utf8), row.utf16.size()) << row.name;
  }
}

TEST(Utf16ToUtf8, RoundTripsWellFormedText) {
  for (const auto& row : kDecodeRows) {
    const std::u16string decoded = Utf8ToUtf16(row.utf8);
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(decoded)), decoded) << row.name;
    EXPECT_EQ(Utf8Length(decoded), Utf16ToUtf8(decoded).size()) << row.name;
    // Appended after other text, and in a text long enough to be measured before it is
    // encoded (past 64 Ki units).
    std::string appended = "ab";
    AppendUtf16ToUtf8(decoded, appended);
    EXPECT_EQ(appended, "ab" + Utf16ToUtf8(decoded)) << row.name;
    const std::u16string long_text = std::u16string(70000, u'x') + decoded + u"\xD800";
    EXPECT_EQ(Utf16ToUtf8(long_text),
              std::string(70000, 'x') + Utf16ToUtf8(decoded) + "\xED\xA0\x80")
        << row.name;
  }
}

TEST(Utf8ToUtf16, DecodesEveryBasicPlaneCharacter) {
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::u16string unit(1, static_cast<char16_t>(c));
    ASSERT_EQ(Utf8ToUtf16(Utf16ToUtf8(unit)), unit) << static_cast<unsigned>(c);
  }
}

TEST(Utf16ToUtf8, WritesLoneSurrogateAsItsCodeUnit) {
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800z"), "a\xED\xA0\x80z");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xDC00')), "\xED\xB0\x80");
}

TEST(Exception, CarriesUtf16MessageAndUtf8What) {
  const EListError error(u"List index out of bounds (\u00E9)");
  EXPECT_EQ(error.Message(), u"List index out of bounds (\u00E9)");
  EXPECT_STREQ(error.what(), "List index out of bounds (\xC3\xA9)");
}

}  // namespace
}  // namespace quillmere::utf
