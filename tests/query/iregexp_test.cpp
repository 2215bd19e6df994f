// I-Regexp: the grammar checked completely, XSD's matching semantics, and time linear in
// the text whatever the pattern.
#include "query/iregexp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/unicode_category.h"

namespace quillmere::query {
namespace {

using TStatus = TIRegexp::TStatus;

// One pattern and the status Compile should report for it.
struct TStatusCase {
  std::u16string Pattern;
  TStatus Status;
};

// TooLarge counts the product of nested counts: 300 copies of up to 300 gives 90,000 copies, more
// than the 65,537 that alone is already too large.
TEST(IRegexpTest, PatternsAreCheckedAgainstTheGrammar) {
  const std::vector<TStatusCase> cases = {
      // Valid: every construct of the grammar.
      {u"", TStatus::Valid},
      {u"abc", TStatus::Valid},
      {u"a|b|", TStatus::Valid},
      {u"()", TStatus::Valid},
      {u"(a|(b|c)d)*e+f?", TStatus::Valid},
      {u"a{2}b{2,}c{2,3}d{0}e{0,0}f{007}", TStatus::Valid},
      {u"[a-z0-9_]", TStatus::Valid},
      {u"[^a]", TStatus::Valid},
      {u"[-a]", TStatus::Valid},
      {u"[a-]", TStatus::Valid},
      {u"[-]", TStatus::Valid},
      {u"[--]", TStatus::Valid},
      {u"[^-]", TStatus::Valid},
      {u"[^^]", TStatus::Valid},
      {u"[a^]", TStatus::Valid},
      {u"[\\n-\\r\\[\\]\\-]", TStatus::Valid},
      {u"[\\p{L}\\P{Nd}-]", TStatus::Valid},
      {u"\\p{L}\\p{Lu}\\p{Ll}\\p{Lt}\\p{Lm}\\p{Lo}\\p{M}\\p{Mn}\\p{Mc}\\p{Me}", TStatus::Valid},
      {u"\\p{N}\\p{Nd}\\p{Nl}\\p{No}\\p{P}\\p{Pc}\\p{Pd}\\p{Ps}\\p{Pe}\\p{Pi}\\p{Pf}\\p{Po}",
       TStatus::Valid},
      {u"\\p{Z}\\p{Zs}\\p{Zl}\\p{Zp}\\p{S}\\p{Sm}\\p{Sc}\\p{Sk}\\p{So}", TStatus::Valid},
      {u"\\p{C}\\p{Cc}\\p{Cf}\\p{Co}\\p{Cn}\\P{C}", TStatus::Valid},
      {u"\\(\\)\\*\\+\\-\\.\\?\\[\\\\\\]\\^\\n\\r\\t\\{\\|\\}", TStatus::Valid},
      {u"^a$", TStatus::Valid},
      {u"\U0001F600+", TStatus::Valid},
      {std::u16string(u"a\0b", 3), TStatus::Valid},
      // Invalid: outside the grammar.
      {u"(", TStatus::Invalid},
      {u")", TStatus::Invalid},
      {u"(a))", TStatus::Invalid},
      {u"*a", TStatus::Invalid},
      {u"a**", TStatus::Invalid},
      {u"a*?", TStatus::Invalid},  // no lazy quantifiers
      {u"a{2}{3}", TStatus::Invalid},
      {u"|*", TStatus::Invalid},
      {u"(*)", TStatus::Invalid},
      {u"a{", TStatus::Invalid},
      {u"a{}", TStatus::Invalid},
      {u"a{,2}", TStatus::Invalid},
      {u"a{1,2", TStatus::Invalid},
      {u"a{x}", TStatus::Invalid},
      {u"a{3,2}", TStatus::Invalid},
      {u"{1}", TStatus::Invalid},
      {u"]", TStatus::Invalid},
      {u"}", TStatus::Invalid},
      {u"[", TStatus::Invalid},
      {u"[]", TStatus::Invalid},
      {u"[^]", TStatus::Invalid},
      {u"[a", TStatus::Invalid},
      {u"[z-a]", TStatus::Invalid},
      {u"[a-z-0]", TStatus::Invalid},
      {u"[a--]", TStatus::Invalid},
      {u"[[a]]", TStatus::Invalid},
      {u"[a-\\p{L}]", TStatus::Invalid},
      {u"[\\p{L}-z]", TStatus::Invalid},
      {u"[a-[b]]", TStatus::Invalid},  // no subtraction
      {u"\\", TStatus::Invalid},
      {u"\\d", TStatus::Invalid},  // no multi-character escapes
      {u"\\s\\S\\w\\W\\i\\c", TStatus::Invalid},
      {u"\\$", TStatus::Invalid},
      {u"\\/", TStatus::Invalid},
      {u"\\u0041", TStatus::Invalid},
      {u"\\p", TStatus::Invalid},
      {u"\\p{", TStatus::Invalid},
      {u"\\p{L", TStatus::Invalid},
      {u"\\p{}", TStatus::Invalid},
      {u"\\p{Lx}", TStatus::Invalid},
      {u"\\p{Cs}", TStatus::Invalid},
      {u"\\p{l}", TStatus::Invalid},
      {u"\\p{IsBasicLatin}", TStatus::Invalid},  // no blocks
      {u"\\p{Lu }", TStatus::Invalid},
      {u"[\\d]", TStatus::Invalid},
      {u"a\xD800", TStatus::Invalid},  // a lone surrogate is no character
      {u"\xDC00", TStatus::Invalid},
      // Too large: counted repetition written out past the bound.
      {u"a{65537}", TStatus::TooLarge},
      {u"a{0,99999999999999999999}", TStatus::TooLarge},
      {u"(a{1,300}){1,300}", TStatus::TooLarge},
  };
  // Each pattern is narrowed to std::string only to label a failure; that plays no part in the
  // check.
  for (const TStatusCase& c : cases) {
    EXPECT_EQ(TIRegexp::Compile(c.Pattern).Status(), c.Status)
        << std::string(c.Pattern.begin(), c.Pattern.end());
  }
}

// One pattern run on one text in both ways that TIRegexp offers.
struct TMatchCase {
  std::u16string Pattern;
  std::u16string Text;
  // Matches needs the pattern to span the whole text.
  bool Matches;  // the whole text
  // Finds accepts any substring, the empty one included, so "" against "abc" finds but does not
  // match.
  bool Finds;    // some substring
};

TEST(IRegexpTest, MatchesWholeTextsAndFindsSubstrings) {
  // Every row with Matches true also has Finds true, since the whole text is one of its own
  // substrings.
  const std::vector<TMatchCase> cases = {
      {u"", u"", true, true},
      {u"", u"abc", false, true},
      {u"a", u"a", true, true},
      {u"a", u"ba", false, true},
      {u"a", u"b", false, false},
      {u"ab|cd", u"cd", true, true},
      {u"ab|cd", u"xcdx", false, true},
      {u"a|", u"", true, true},
      {u"(a|b)*c", u"ababc", true, true},
      {u"(a|b)*c", u"ababd", false, false},
      {u"a+", u"", false, false},
      {u"a+", u"aaa", true, true},
      {u"a?b", u"b", true, true},
      {u"a{2,3}", u"a", false, false},
      {u"a{2,3}", u"aa", true, true},
      {u"a{2,3}", u"aaa", true, true},
      {u"a{2,3}", u"aaaa", false, true},
      {u"a{2,}", u"aaaaaaa", true, true},
      {u"a{2,}", u"a", false, false},
      {u"(ab){2}", u"abab", true, true},
      {u"(ab){2}", u"ab", false, false},
      {u"x(ab){0}y", u"xy", true, true},
      {u"x(a|b){0,1}y", u"xby", true, true},
      // "." is any character but LF and CR; a surrogate pair is one character.
      {u".", u"\n", false, false},
      {u".", u"\r", false, false},
      {u".", u"\u2028", true, true},
      {u".", u"\U0001F600", true, true},
      {u"..", u"\U0001F600", false, false},
      {u"\U0001F600", u"x\U0001F600", false, true},
      {u"[\U0001F600-\U0001F64F]", u"\U0001F610", true, true},
      // ^ and $ anchor at the start and end of the text; in a class they are characters.
      {u"^a$", u"a", true, true},
      {u"^a$", u"^a$", false, false},
      {u"^ab", u"xab", false, false},
      {u"^ab", u"abx", false, true},
      {u"ab$", u"abx", false, false},
      {u"ab$", u"xab", false, true},
      {u"a^b", u"ab", false, false},
      {u"(^|x)a", u"xa", true, true},
      {u"^*a", u"a", true, true},
      {u"^$", u"", true, true},
      {u"[$^]+", u"$^", true, true},
      {u"\\^", u"^", true, true},
      // Classes: ranges, negation, a literal "-", escapes.
      {u"[a-c]+", u"abcabc", true, true},
      {u"[^a-c]", u"d", true, true},
      {u"[^a-c]", u"b", false, false},
      {u"[^a]", u"\n", true, true},
      {u"[-x]", u"-", true, true},
      {u"[x-]", u"-", true, true},
      {u"[\\]\\[]", u"]", true, true},
      {u"\\.", u".", true, true},
      {u"\\.", u"a", false, false},
      {u"\\n\\t", u"\n\t", true, true},
      // Categories, by class and by category, and their complements.
      {u"\\p{L}+", u"a\u00e9\u0416\u4e2d", true, true},
      {u"\\p{Lu}", u"a", false, false},
      {u"\\p{Lu}", u"A", true, true},
      {u"\\p{Nd}+", u"0\u0660\u0966", true, true},
      {u"\\P{Nd}", u"5", false, false},
      {u"\\P{L}", u"5", true, true},
      {u"\\p{Zs}", u"\u3000", true, true},
      {u"[^\\p{L}]", u"a", false, false},
      {u"\\p{Cn}", u"\U000E0080", true, true},  // unassigned in Unicode 14
      {u"\\p{Co}", u"\uE000", true, true},
      // A NUL in pattern and text is a character like any other.
      {std::u16string(u"a\0", 2), std::u16string(u"a\0", 2), true, true},
  };
  // One scratch is shared by every case and both calls, so neither Matches nor Finds may depend on
  // what an earlier call left in it.
  TIRegexpScratch scratch;
  for (const TMatchCase& c : cases) {
    const TIRegexp regexp = TIRegexp::Compile(c.Pattern);
    // Stops at the first pattern that fails to compile, since its Matches and Finds would only
    // report false.
    ASSERT_TRUE(regexp.Valid()) << std::string(c.Pattern.begin(), c.Pattern.end());
    EXPECT_EQ(regexp.Matches(c.Text, scratch), c.Matches)
        << std::string(c.Pattern.begin(), c.Pattern.end());
    EXPECT_EQ(regexp.Finds(c.Text, scratch), c.Finds)
        << std::string(c.Pattern.begin(), c.Pattern.end());
  }
}

TEST(IRegexpTest, PatternsThatAreNotValidMatchNothing) {
  TIRegexpScratch scratch;
  // "[" is Invalid and "a{99999999}" TooLarge; neither matches the text "[" even though a literal
  // reading of the first would.
  for (const std::u16string pattern : {u"[", u"a{99999999}"}) {
    const TIRegexp regexp = TIRegexp::Compile(pattern);
    EXPECT_FALSE(regexp.Matches(u"[", scratch));
    EXPECT_FALSE(regexp.Finds(u"[", scratch));
  }
}

// The patterns that make backtracking engines take exponential time run in time linear in
// the text here: these would not finish otherwise.
TEST(IRegexpTest, NestedRepetitionStaysLinear) {
  TIRegexpScratch scratch;
  // No "b" ever appears, so each pattern fails, but only after every start and every way of
  // splitting the run of a's; a backtracking engine explores those splits exponentially.
  const std::u16string text = std::u16string(100000, u'a') + u"!";
  // Copying each literal into a std::u16string lets the same loop body serve all four patterns.
  for (const std::u16string pattern : {u"(a*)*b", u"(a|a)*b", u"(a|aa)+b", u"(a+)+b"}) {
    const TIRegexp regexp = TIRegexp::Compile(pattern);
    ASSERT_TRUE(regexp.Valid());
    EXPECT_FALSE(regexp.Matches(text, scratch));
    EXPECT_FALSE(regexp.Finds(text, scratch));
  }
}

// A pattern nested far deeper than any call stack could follow compiles and matches.
TEST(IRegexpTest, DeepGroupsNeedNoCallStack) {
  // 20,000 nested groups around one "a"; compiling and matching must not recurse once per level.
  constexpr int kDepth = 20000;
  const std::u16string pattern = std::u16string(kDepth, u'(') + u"a" + std::u16string(kDepth, u')');
  const TIRegexp regexp = TIRegexp::Compile(pattern);
  ASSERT_TRUE(regexp.Valid());
  TIRegexpScratch scratch;
  EXPECT_TRUE(regexp.Matches(u"a", scratch));
  // The groups carry no quantifier, so they accept exactly one "a".
  EXPECT_FALSE(regexp.Matches(u"aa", scratch));
}

// Counted repetition is written out: the copies must not share their exits.
TEST(IRegexpTest, CountedCopiesAreIndependent) {
  TIRegexpScratch scratch;
  // Two or three repetitions of "a" or "bc", then "d".
  const TIRegexp regexp = TIRegexp::Compile(u"(a|bc){2,3}d");
  ASSERT_TRUE(regexp.Valid());
  // "bcbcbcd" uses the "bc" branch in all three copies and "abcad" mixes both branches, so each
  // copy must choose its branch independently.
  for (const std::u16string text : {u"abcd", u"bcad", u"aad", u"bcbcbcd", u"abcad"}) {
    EXPECT_TRUE(regexp.Matches(text, scratch)) << std::string(text.begin(), text.end());
  }
  // "ad" has one copy, below the minimum; "abcabd" leaves a lone "b" that neither branch accepts;
  // "aaaad" has four copies, above the maximum; "bd" has no complete copy.
  for (const std::u16string text : {u"ad", u"abcabd", u"aaaad", u"bd"}) {
    EXPECT_FALSE(regexp.Matches(text, scratch)) << std::string(text.begin(), text.end());
  }
}

// Code points past U+10FFFF report Cn like unassigned ones; surrogates report Cs, yet CategoryMask
// gives 0 for "Cs", in line with \p{Cs} being rejected by the grammar.
TEST(UnicodeCategoryTest, CategoriesOfKnownCodePoints) {
  EXPECT_EQ(GeneralCategory(U'A'), gcLu);
  EXPECT_EQ(GeneralCategory(U'a'), gcLl);
  EXPECT_EQ(GeneralCategory(U'5'), gcNd);
  EXPECT_EQ(GeneralCategory(U' '), gcZs);
  EXPECT_EQ(GeneralCategory(0x0000), gcCc);
  EXPECT_EQ(GeneralCategory(0xD800), gcCs);
  EXPECT_EQ(GeneralCategory(0x10FFFF), gcCn);
  EXPECT_EQ(GeneralCategory(0x110000), gcCn);
  EXPECT_EQ(GeneralCategory(0x1F600), gcSo);
  // CategoryMask sets one bit per general category; a one-letter class sets the bits of all its
  // categories, and a name it does not accept gives 0.
  EXPECT_EQ(CategoryMask(U"L"),
            (1u << gcLu) | (1u << gcLl) | (1u << gcLt) | (1u << gcLm) | (1u << gcLo));
  EXPECT_EQ(CategoryMask(U"Po"), 1u << gcPo);
  EXPECT_EQ(CategoryMask(U"Cs"), 0u);
  EXPECT_EQ(CategoryMask(U"X"), 0u);
  // Ranges of one category cover exactly its code points.
  const auto ranges = CategoryRanges(1u << gcNd);
  std::size_t count = 0;
  for (const auto& [first, last] : ranges) {
    for (char32_t c = first; c <= last; ++c) EXPECT_EQ(GeneralCategory(c), gcNd);
    // Both ends count, so a range of a single code point adds 1.
    count += last - first + 1;
  }
  // Each counted code point was checked to be Nd, so reaching Unicode's total shows that no Nd
  // code point is left out of the ranges.
  EXPECT_EQ(count, 660u);  // Nd in Unicode 14
}

}  // namespace
}  // namespace quillmere::query
