/*
 * Checks the contract of TJsonString, a handle the size of one pointer to reference-counted UTF-16
 * units. Empty text is held as a null pointer, copies share storage and adjust the count, units
 * end in a zero unit, and text converts to and from UTF-8. TJsonStringBuffer lets a caller fill
 * units in place and then finish them into a string. The _jl literals give uncounted storage, one
 * per distinct text. ReleaseRaw, ShareRaw and AdoptRaw pass the raw pointer out and back while
 * keeping the count in step.
 */
#include "model/json_string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace quillmere::json {
namespace {

TEST(TJsonStringTest, IsOnePointerAndTheEmptyStringIsNull) {
  // The static_assert fixes the layout at compile time, so any added field breaks the build rather
  // than a test.
  static_assert(sizeof(TJsonString) == sizeof(void*));
  EXPECT_EQ(TJsonString().Data(), nullptr);
  EXPECT_EQ(TJsonString(u"").Data(), nullptr);
  EXPECT_EQ(TJsonString::FromUtf8("").Data(), nullptr);
  EXPECT_EQ(u""_jl.Data(), nullptr);
  EXPECT_TRUE(TJsonString().View().empty());
  EXPECT_EQ(TJsonString(), TJsonString(u""));
  // A null pointer is accepted and gives the empty string, the same as an empty literal.
  EXPECT_TRUE(TJsonString(static_cast<const char16_t*>(nullptr)).Empty());
}

TEST(TJsonStringTest, CopiesShareTheUnitsAndCountReferences) {
  TJsonString a(u"shared text");
  EXPECT_EQ(a.RefCount(), 1);
  {
    TJsonString b = a;
    EXPECT_TRUE(b.SameStorage(a));
    EXPECT_EQ(a.RefCount(), 2);
    TJsonString c;
    c = b;
    EXPECT_EQ(a.RefCount(), 3);
    // Moving hands b's reference to c and drops c's own reference to the same units, so the count
    // falls from 3 to 2.
    c = std::move(b);
    EXPECT_EQ(a.RefCount(), 2);
    EXPECT_TRUE(b.Empty());  // NOLINT(bugprone-use-after-move): moved-from is empty
  }
  // Leaving the block destroys b, which is empty, and c, so the count is back to 1.
  EXPECT_EQ(a.RefCount(), 1);
  const TJsonString& same = a;
  a = same;  // self-assignment keeps the string
  EXPECT_EQ(a, u"shared text");
}

TEST(TJsonStringTest, UnitsAreNullTerminatedAndComparedExactly) {
  const TJsonString s(u"Name");
  EXPECT_EQ(s.Length(), 4u);
  EXPECT_EQ(s.Data()[4], u'\0');
  EXPECT_NE(s, TJsonString(u"name"));
  EXPECT_EQ(s, u"Name");
  // Text with an embedded zero unit keeps its full length.
  const std::u16string with_zero(u"a\0b", 3);
  EXPECT_EQ(TJsonString(with_zero).Length(), 3u);
}

struct Utf8Row {
  const char* utf8;
  std::u16string utf16;
};

TEST(TJsonStringTest, ConvertsFromAndToUtf8) {
  const Utf8Row rows[] = {
      {"plain ascii", u"plain ascii"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xE2\x82\xAC 5", u"\u20AC 5"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"ab\xFF"
       "cd",
       u"ab\uFFFDcd"},  // malformed byte
  };
  for (const Utf8Row& row : rows) {
    SCOPED_TRACE(row.utf8);
    const TJsonString s = TJsonString::FromUtf8(row.utf8);
    EXPECT_EQ(s.View(), row.utf16);
    // A row with a replacement unit can't round-trip because the malformed byte is lost, so only
    // the other rows are converted back.
    if (row.utf16.find(u'\uFFFD') == std::u16string::npos) {
      EXPECT_EQ(s.ToUtf8(), row.utf8);
    }
  }
}

TEST(TJsonStringTest, LongNonAsciiTextIsDecodedCompletely) {
  // Three bytes per unit: the decoded text is far shorter than the block first allocated.
  std::string utf8;
  std::u16string expected;
  for (int i = 0; i < 1000; ++i) {
    utf8 += "\xE4\xB8\xAD";
    expected += u'\u4E2D';
  }
  utf8 += "end";
  expected += u"end";
  const TJsonString s = TJsonString::FromUtf8(utf8);
  EXPECT_EQ(s.View(), expected);
  // The terminator must sit right after the last decoded unit, even though the block was sized for
  // more units.
  EXPECT_EQ(s.Data()[s.Length()], u'\0');
}

TEST(TJsonStringTest, ABufferIsFilledInPlaceAndFinishedOnce) {
  TJsonStringBuffer buffer(8);
  char16_t* units = buffer.Data();
  units[0] = u'o';
  units[1] = u'k';
  const TJsonString s = buffer.Finish(2);
  EXPECT_EQ(s, u"ok");
  // The units written through Data() become the string's own units, so finishing 2 of 8 units
  // keeps the same block.
  EXPECT_EQ(s.Data(), units);  // no copy for a small shortfall
  EXPECT_EQ(s.RefCount(), 1);
  TJsonStringBuffer empty(4);
  EXPECT_TRUE(empty.Finish(0).Empty());
  // Finishing with more units than the buffer holds throws std::length_error.
  TJsonStringBuffer too_small(1);
  EXPECT_THROW(too_small.Finish(2), std::length_error);
}

TEST(TJsonStringTest, LiteralsAreUncountedPermanentAndIdentifiedByAddress) {
  const TJsonString a = u"name"_jl;
  const TJsonString b = u"name"_jl;
  EXPECT_TRUE(a.IsLiteral());
  // A count of -1 marks an uncounted literal.
  EXPECT_EQ(a.RefCount(), -1);
  EXPECT_TRUE(a.SameStorage(b));  // one storage per distinct text
  EXPECT_EQ(a, u"name");
  EXPECT_EQ(a.Length(), 4u);
  EXPECT_FALSE(u"other"_jl.SameStorage(a));
  // The same text made at run time is equal but not a literal.
  const TJsonString runtime(u"name");
  EXPECT_EQ(runtime, a);
  EXPECT_FALSE(runtime.IsLiteral());
  EXPECT_FALSE(runtime.SameStorage(a));
  // Copying a literal keeps it a literal.
  TJsonString copy = a;
  EXPECT_TRUE(copy.IsLiteral());
}

TEST(TJsonStringTest, RawHandOffKeepsTheCountRight) {
  TJsonString s(u"raw");
  const char16_t* raw = s.ReleaseRaw();
  EXPECT_TRUE(s.Empty());
  // ShareRaw adds a reference while raw still holds the released one, giving 2. AdoptRaw then
  // takes over that released reference without adding one, so the count stays at 2.
  TJsonString shared = TJsonString::ShareRaw(raw);
  EXPECT_EQ(shared.RefCount(), 2);
  TJsonString adopted = TJsonString::AdoptRaw(raw);
  EXPECT_EQ(adopted.RefCount(), 2);
  EXPECT_EQ(TJsonString::RawLength(raw), 3u);
}

}  // namespace
}  // namespace quillmere::json
