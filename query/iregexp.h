// I-Regexp (RFC 9485): the interoperable regular expressions of the JSONPath functions
// match() and search().
//
// An I-Regexp is XSD's regular expression language without character class subtraction,
// multi-character escapes (\d, \s, \w, ...) and Unicode blocks: branches, pieces with
// the quantifiers ?, *, + and {n}, {n,}, {n,m}, groups, ".", character class expressions
// with ranges and negation, the single-character escapes and the category escapes
// \p{..} / \P{..} (query/unicode_category.h). "." matches any character but LF and CR.
// Outside a class, ^ matches at the start of the text and $ at its end, as they do once a
// pattern is mapped to ECMAScript, PCRE or RE2 the way RFC 9485 describes, and as the
// JSONPath compliance suite expects; XSD itself takes them as ordinary characters (in a
// class they are: [$^]). Compile checks a pattern against that grammar
// completely (a checking implementation): anything else, a range with its ends reversed
// ([z-a], {3,2}) and a lone surrogate included, makes the pattern Invalid.
//
// A pattern compiles to a Thompson automaton over code points (counted repetition is
// written out), which Matches and Finds run as a set of states: time linear in the text
// times the automaton's size, no backtracking, no recursion. A pattern whose automaton
// would exceed kMaxStates states (long or nested counted repetition, {1,100000}) is
// TooLarge: the caller reports it rather than using it.
//
// Text is UTF-16; a surrogate pair is one code point, a lone surrogate a code point of
// its own (matched by "." and negated classes only). A compiled TIRegexp is immutable and
// may be shared between threads; each thread brings its own TIRegexpScratch.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere::query {

// The working memory of Matches and Finds, reused from call to call.
struct TIRegexpScratch {
  std::vector<std::uint32_t> Marks;
  std::vector<std::uint32_t> Current;
  std::vector<std::uint32_t> Next;
  std::vector<std::uint32_t> Stack;
  std::uint32_t Generation = 0;
};

class TIRegexp {
 public:
  enum class TStatus : std::uint8_t { Valid, Invalid, TooLarge };

  static constexpr std::size_t kMaxStates = 65536;

  // An Invalid expression.
  TIRegexp() = default;
  static TIRegexp Compile(std::u16string_view pattern);

  TStatus Status() const noexcept { return FStatus; }
  bool Valid() const noexcept { return FStatus == TStatus::Valid; }

  // Whether the whole of `text` matches (match()); false for an expression that is not Valid.
  bool Matches(std::u16string_view text, TIRegexpScratch& scratch) const;
  // Whether some substring of `text`, the empty one included, matches (search()).
  bool Finds(std::u16string_view text, TIRegexpScratch& scratch) const;

  // The automaton's size (for tests).
  std::size_t StateCount() const noexcept { return FStates.size(); }

 private:
  friend class TIRegexpCompiler;

  // skBegin and skEnd match no character: they pass at the start and at the end of the text.
  enum TStateKind : std::uint8_t {
    skChar,
    skClass,
    skAny,
    skSplit,
    skJump,
    skBegin,
    skEnd,
    skMatch,
  };
  struct TState {
    TStateKind Kind;
    std::uint32_t Out;
    std::uint32_t Out1;
    std::uint32_t Value;  // skChar: the code point; skClass: the class
  };
  using TRanges = std::vector<std::pair<char32_t, char32_t>>;

  bool Run(std::u16string_view text, bool search, TIRegexpScratch& scratch) const;
  bool Accepts(const TState& state, char32_t code_point) const noexcept;
  // Adds `state` and the states reached from it without consuming a character to `list`,
  // at the start and/or the end of the text or neither; true when the final state is among
  // them.
  bool AddClosure(std::uint32_t state, bool at_start, bool at_end, std::vector<std::uint32_t>& list,
                  TIRegexpScratch& scratch) const;

  TStatus FStatus = TStatus::Invalid;
  std::vector<TState> FStates;
  std::vector<TRanges> FClasses;
  std::uint32_t FStart = 0;
};

}  // namespace quillmere::query
