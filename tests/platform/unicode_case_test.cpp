#include "platform/unicode_case.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere::unicode {
namespace {

TEST(UnicodeCaseTest, SimpleMappingsOfSingleCodePoints) {
  const struct {
    char32_t code_point;
    char32_t lower;
    char32_t folded;
  } rows[] = {
      {U'A', U'a', U'a'},
      {U'Z', U'z', U'z'},
      {U'a', U'a', U'a'},
      {U'@', U'@', U'@'},
      {U'[', U'[', U'['},
      {0x00C0, 0x00E0, 0x00E0},  // À, a run of stride 1
      {0x00D7, 0x00D7, 0x00D7},  // × inside that block maps to nothing
      {0x0100, 0x0101, 0x0101},  // Ā, a run of stride 2 ...
      {0x0101, 0x0101, 0x0101},  // ... whose odd members stay
      {0x0130, 0x0069, 0x0130},  // İ: simple lower "i", no simple folding
      {0x00DF, 0x00DF, 0x00DF},  // ß stays (its full folding is "ss")
      {0x1E9E, 0x00DF, 0x00DF},  // ẞ
      {0x017F, 0x017F, 0x0073},  // ſ folds to s but has no lower case
      {0x03C2, 0x03C2, 0x03C3},  // final sigma folds to σ
      {0x03A3, 0x03C3, 0x03C3},  // Σ
      {0x212A, 0x006B, 0x006B},  // Kelvin sign
      {0x1F88, 0x1F80, 0x1F80},  // ᾈ
      {0x13A0, 0xAB70, 0x13A0},  // Cherokee folds to the capital
      {0xAB70, 0xAB70, 0x13A0},
      {0x10A0, 0x2D00, 0x2D00},     // Georgian
      {0x10400, 0x10428, 0x10428},  // Deseret, outside the BMP
      {0x1E900, 0x1E922, 0x1E922},  // Adlam
      {0xD800, 0xD800, 0xD800},     // a surrogate value
      {0x10FFFF, 0x10FFFF, 0x10FFFF},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<unsigned>(row.code_point));
    EXPECT_EQ(ToLowerSimple(row.code_point), row.lower);
    EXPECT_EQ(FoldCaseSimple(row.code_point), row.folded);
  }
}

TEST(UnicodeCaseTest, LowerFirstCharacterChangesOnlyTheFirstCodePoint) {
  const struct {
    std::u16string_view text;
    std::u16string_view expected;
  } rows[] = {
      {u"", u""},
      {u"URL", u"uRL"},
      {u"name", u"name"},
      {u"_Name", u"_Name"},
      {u"\u00C9lan", u"\u00E9lan"},
      {u"\u0130X", u"iX"},
      {u"\U00010400A", u"\U00010428A"},
      {u"\xD801", u"\xD801"},  // a lone high surrogate stays
  };
  for (const auto& row : rows) EXPECT_EQ(LowerFirstCharacter(row.text), row.expected);
}

TEST(UnicodeCaseTest, SameTextIgnoreCaseFoldsEveryCodePoint) {
  const struct {
    std::u16string_view a;
    std::u16string_view b;
    bool same;
  } rows[] = {
      {u"Name", u"NAME", true},
      {u"Name", u"Names", false},
      {u"", u"", true},
      {u"a", u"", false},
      {u"\u00C4rger", u"\u00E4RGER", true},
      {u"\u03A3\u0391\u03A3", u"\u03C3\u03B1\u03C2", true},  // ΣΑΣ and σας
      {u"Stra\u00DFe", u"STRASSE", false},                   // no full folding
      {u"\U00010400x", u"\U00010428X", true},
      {u"\xD800", u"\xD800", true},
      {u"\xD800", u"\xD801", false},
      {u"i", u"\u0130", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SameTextIgnoreCase(row.a, row.b), row.same);
    EXPECT_EQ(SameTextIgnoreCase(row.b, row.a), row.same);
  }
}

}  // namespace
}  // namespace quillmere::unicode
