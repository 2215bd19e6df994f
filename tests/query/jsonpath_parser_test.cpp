// The JSONPath parser: every rejection names its reason and the offset of the offending
// character; the type rules of the function extensions hold at compile time; and queries
// nested far deeper than a call stack could follow compile on a small stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/json.h"
#include "platform/utf.h"
#include "query/jsonpath.h"
#include "support/small_stack.h"

namespace quillmere::query {
namespace {

// One query the parser must reject, with the reason text and the offset it must report for that
// rejection.
struct TErrorCase {
  std::u16string Query;
  std::u16string Reason;
  // Counts code points, not UTF-16 units: in "$['\U0001F600'] x" the "x" is code point 7, though
  // it sits at UTF-16 index 8 because the emoji takes two units.
  std::size_t Offset;
};

// Google Test finds this PrintTo by argument-dependent lookup, so a failing parameter is shown as
// its query in UTF-8 rather than as a dump of the struct's bytes.
void PrintTo(const TErrorCase& c, std::ostream* os) {
  *os << utf::Utf16ToUtf8(c.Query);
}

// Parameterized fixture: each TErrorCase listed in INSTANTIATE_TEST_SUITE_P below runs as its own
// test, so one failing case does not hide the others.
class JsonPathError : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(JsonPathError, ReasonAndOffset) {
  const TErrorCase& c = GetParam();
  // Parse must throw for every case; getting past it means the query was accepted, which is
  // recorded as a failure.
  try {
    TJsonPathQuery::Parse(c.Query);
    ADD_FAILURE() << "accepted";
  } catch (const EJsonPathError& e) {
    // Both sides are turned into UTF-8 so that a mismatch prints readable text.
    EXPECT_EQ(utf::Utf16ToUtf8(e.Reason()), utf::Utf16ToUtf8(c.Reason));
    EXPECT_EQ(e.Offset(), c.Offset);
    // The message is the reason, then " at offset ", then the decimal offset. For example, "$.a x"
    // gives "Unexpected \"x\" at offset 4".
    EXPECT_EQ(utf::Utf16ToUtf8(e.Message()),
              utf::Utf16ToUtf8(c.Reason) + " at offset " + std::to_string(c.Offset));
  }
}

// The offset points at the start of the offending token: "$[::-9007199254740992]" reports 4, the
// "-", and "$[1:-0]" also reports 4 because "$", "[", "1" and ":" come before it. 9007199254740992
// is 2^53, one past the largest exact integer the message names.
INSTANTIATE_TEST_SUITE_P(
    Syntax, JsonPathError,
    ::testing::Values(
        TErrorCase{u"", u"Expected \"$\"", 0}, TErrorCase{u"@.a", u"Expected \"$\"", 0},
        TErrorCase{u" $", u"Expected \"$\"", 0},
        TErrorCase{u"$ ", u"Blank space after the query", 1},
        TErrorCase{u"$.a\t\n", u"Blank space after the query", 3},
        TErrorCase{u"$.a x", u"Unexpected \"x\"", 4}, TErrorCase{u"$x", u"Unexpected \"x\"", 1},
        TErrorCase{u"$.a\u0001", u"Unexpected U+0001", 3},
        TErrorCase{u"$.a\u007f", u"Unexpected U+007F", 3},
        TErrorCase{u"$.", u"Expected a member name or \"*\" after \".\"", 2},
        TErrorCase{u"$. a", u"Expected a member name or \"*\" after \".\"", 2},
        TErrorCase{u"$.1", u"Expected a member name or \"*\" after \".\"", 2},
        TErrorCase{u"$..", u"Expected a member name, \"*\" or \"[\" after \"..\"", 3},
        TErrorCase{u"$...a", u"Expected a member name, \"*\" or \"[\" after \"..\"", 3},
        TErrorCase{u"$[", u"Expected a selector", 2}, TErrorCase{u"$[]", u"Expected a selector", 2},
        TErrorCase{u"$[0,]", u"Expected a selector", 4},
        TErrorCase{u"$[0 1]", u"Expected \",\" or \"]\"", 4},
        TErrorCase{u"$[0", u"Expected \",\" or \"]\"", 3},
        TErrorCase{u"$[a]", u"Expected a selector", 2},
        // Integers of indexes and slices.
        TErrorCase{u"$[01]", u"Leading zero in an integer", 2},
        TErrorCase{u"$[-0]", u"-0 is no integer here", 2},
        TErrorCase{u"$[1:-0]", u"-0 is no integer here", 4},
        TErrorCase{u"$[- 1]", u"Expected a digit", 3},
        TErrorCase{u"$[9007199254740992]", u"Integer outside the exact range (-(2^53)+1 to 2^53-1)",
                   2},
        TErrorCase{u"$[::-9007199254740992]",
                   u"Integer outside the exact range (-(2^53)+1 to 2^53-1)", 4},
        TErrorCase{u"$[1.0]", u"Expected \",\" or \"]\"", 3},
        TErrorCase{u"$[1:2:3:4]", u"Expected \",\" or \"]\"", 7},
        // Strings.
        TErrorCase{u"$['a", u"Unterminated string", 2},
        TErrorCase{u"$['a\tb']", u"Control character in a string (escape it)", 4},
        TErrorCase{u"$['\\\"']", u"Invalid escape", 3},
        TErrorCase{u"$[\"\\'\"]", u"Invalid escape", 3},
        TErrorCase{u"$['a\\x']", u"Invalid escape", 4},
        TErrorCase{u"$['\\u12']", u"Invalid \\u escape", 3},
        TErrorCase{u"$['\\U0041']", u"Invalid escape", 3},
        TErrorCase{u"$['x\\uDC00']", u"Unpaired surrogate escape", 4},
        TErrorCase{u"$['\\uD800']", u"Unpaired surrogate escape", 3},
        TErrorCase{u"$['\\uD800\\u0041']", u"Unpaired surrogate escape", 3},
        // Filter expressions.
        TErrorCase{u"$[?]", u"Expected an expression", 3},
        TErrorCase{u"$[?@.a==]", u"Expected an expression", 8},
        TErrorCase{u"$[?@.a=1]", u"Unexpected \"=\"", 6},
        TErrorCase{u"$[?@.a", u"Unexpected end of query", 6},
        TErrorCase{u"$[?(@.a]", u"Expected \")\"", 7},
        TErrorCase{u"$[?(@.a,1)]", u"Expected \")\"", 7},
        TErrorCase{u"$[?@.a)]", u"Unexpected \")\"", 6},
        TErrorCase{u"$[?!!@.a]", u"Expected \"(\", a query or a function after \"!\"", 4},
        TErrorCase{u"$[?!true]", u"Expected \"(\", a query or a function after \"!\"", 4},
        TErrorCase{u"$[?@.a==01]", u"Leading zero in a number", 8},
        TErrorCase{u"$[?@.a==1.]", u"Expected a digit", 10},
        TErrorCase{u"$[?@.a==1e+]", u"Expected a digit", 11},
        TErrorCase{u"$[?@.a==True]", u"Expected an expression", 8},
        TErrorCase{u"$[?@.a==nul]", u"Unknown name \"nul\"", 8},
        TErrorCase{u"$[?foo(@.a)]", u"Unknown function \"foo\"", 3},
        TErrorCase{u"$[?count (@.*)==1]", u"Expected \"(\" directly after \"count\"", 8},
        TErrorCase{u"$[?length(@.a,)==1]", u"Expected an expression", 14},
        // Types: literals, values and non-singular queries where they cannot stand.
        TErrorCase{u"$[?1]", u"A literal must be compared", 3},
        TErrorCase{u"$[?@.a && 'x']", u"A literal must be compared", 10},
        TErrorCase{u"$[?(1)]", u"A literal must be compared", 4},
        TErrorCase{u"$[?length(@)]", u"The value of length() must be compared", 3},
        TErrorCase{u"$[?!value(@.*)]", u"The value of value() must be compared", 4},
        TErrorCase{u"$[?@.* == 1]", u"Only a singular query can be compared", 3},
        TErrorCase{u"$[?@..a == 1]", u"Only a singular query can be compared", 3},
        // A singular query writes its brackets without blank space.
        TErrorCase{u"$[?@[ 'a' ] == 1]", u"Only a singular query can be compared", 3},
        TErrorCase{u"$[?(@.a) == 1]", u"A parenthesized expression cannot be compared", 3},
        TErrorCase{u"$[?@.a == 1 == 2]", u"A logical expression cannot be compared", 7},
        TErrorCase{u"$[?!@.a == 1]", u"A logical expression cannot be compared", 3},
        TErrorCase{u"$[?match(@.a, 'x') == true]", u"The result of match() cannot be compared", 3},
        TErrorCase{u"$[?length()==1]", u"length() takes 1 argument", 3},
        TErrorCase{u"$[?search(@.a)]", u"search() takes 2 arguments", 3},
        TErrorCase{u"$[?length(@.*)==1]",
                   u"Argument 1 of length() must be a value, which a non-singular query is not",
                   10},
        TErrorCase{u"$[?length((@.a))==1]", u"Argument 1 of length() must be a value", 10},
        TErrorCase{u"$[?length(@.a==1)==1]", u"Argument 1 of length() must be a value", 13},
        TErrorCase{u"$[?match(@.a, match(@.b, 'x'))]", u"Argument 2 of match() must be a value",
                   14},
        TErrorCase{u"$[?count(1)==1]", u"Argument 1 of count() must be a query", 9},
        TErrorCase{u"$[?count(value(@.*))==1]", u"Argument 1 of count() must be a query", 9},
        TErrorCase{u"$[?value((@.*))==1]", u"Argument 1 of value() must be a query", 9},
        // Offsets count code points: a supplementary character is one.
        TErrorCase{u"$['\U0001F600'] x", u"Unexpected \"x\"", 7},
        TErrorCase{u"$.\U0001F600\U0001F600!", u"Unexpected \"!\"", 4},
        // A lone surrogate is no character of a query.
        TErrorCase{u"$.a\xD800", u"Unpaired surrogate", 3}));

// ParseUtf8 rejects every malformed sequence with the reason "Malformed UTF-8". The offset is the
// number of code points decoded before the bad bytes.
TEST(JsonPathParserTest, Utf8QueriesAreCheckedStrictly) {
  const auto reject = [](std::string_view query, std::size_t offset) {
    try {
      TJsonPathQuery::ParseUtf8(query);
      ADD_FAILURE() << "accepted " << query;
    } catch (const EJsonPathError& e) {
      EXPECT_EQ(utf::Utf16ToUtf8(e.Reason()), "Malformed UTF-8") << query;
      EXPECT_EQ(e.Offset(), offset) << query;
    }
  };
  reject("$.a\xFF", 3);
  // "\xC3\xA9" decodes to a single code point, so the truncated lead byte after it is reported at
  // offset 3, although it is byte 4.
  reject("$.\xC3\xA9\xC3", 3);      // cut short
  // "\xC0\xAF" is an overlong two-byte encoding of "/". It is rejected rather than read as "/",
  // and the offset is 2 because only "$." precedes it.
  reject("$.\xC0\xAF", 2);          // overlong "/"
  reject("$.\xED\xA0\x80", 2);      // a surrogate
  reject("$.\xF4\x90\x80\x80", 2);  // above U+10FFFF
  reject("$.a\x80", 3);             // a continuation byte alone
  // A well-formed two-byte sequence and a four-byte sequence next to each other are accepted.
  EXPECT_NO_THROW(TJsonPathQuery::ParseUtf8("$.\xC3\xA9\xF0\x9F\x98\x80"));
  // Offsets of other errors count code points, not bytes.
  try {
    // "\xC3\xA9" and the four-byte emoji are one code point each, so the "x" at byte 12 is
    // reported at offset 8.
    TJsonPathQuery::ParseUtf8("$['\xC3\xA9\xF0\x9F\x98\x80'] x");
    ADD_FAILURE();
  } catch (const EJsonPathError& e) {
    EXPECT_EQ(e.Offset(), 8u);
  }
}

// What the grammar allows in places where a hand-written parser easily refuses it.
TEST(JsonPathParserTest, AcceptsTheWholeGrammar) {
  // Each literal is turned into a std::u16string so it can be compared with == below and passed to
  // Parse.
  for (const std::u16string query : {
           u"$",
           u"$ .a [0] ..b ..[*] .*",
           u"$[ 'a' , \"b\" , * , 1 , -1 , 1 : 2 , : , :: , 1:2:3 , ::-1 , ?@ ]",
           u"$[1 :2 :3]",
           u"$[?@.a==-0]",
           u"$[?@.a==-0.0e-0]",
           u"$[?@.a==1E+2]",
           u"$[?@.a==123456789012345678901234567890]",
           u"$[?@.a==1e99999]",
           u"$[?!(@.a)&&!@.b||!length(@)]",  // "!" before a function is grammar, not types
           u"$[?(((@.a)))]",
           u"$[?@.a\n==\r@.b\t&&\n@.c]",
           u"$[?length(@) == length($[0])]",
           u"$[?length(length(@)) == 1]",
           u"$[?count(@..*) > count($.*)]",
           u"$[?value(@..a) == value($..b)]",
           u"$[?match(@, @.p) || search(@, \"x\") ]",
           u"$[?@[?@[?@.a]]]",
           u"$['\\b\\f\\n\\r\\t\\/\\\\\\'\"\\u00e9\\uD83D\\uDE00']",
           u"$[\"\\\"'\"]",
           u"$.\u00e9\U0001F600_9",
           u"$[?@ == @]",
           u"$[?$]",
       }) {
    // Attaches the query to every failure raised in this iteration, so a failing case can be
    // identified.
    SCOPED_TRACE(utf::Utf16ToUtf8(query));
    // This query is valid grammar, but it breaks the type rules. It is kept in the list to show
    // that the rejection comes from the type check, not from the syntax.
    if (query == u"$[?!(@.a)&&!@.b||!length(@)]") {
      // length() gives a value: even after "!" it must be compared.
      EXPECT_THROW(TJsonPathQuery::Parse(query), EJsonPathError);
      continue;
    }
    EXPECT_NO_THROW(TJsonPathQuery::Parse(query));
  }
}

// Builds `times` copies of `text` back to back. A count of zero gives an empty string. The single
// reserve means building 100,000 copies does not reallocate as it grows.
std::u16string Repeat(std::u16string_view text, int times) {
  std::u16string out;
  out.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Queries nested 100,000 deep: parentheses, "!", function calls, nested filters. Each
// compiles and runs on a 1 MB stack; a parser or evaluator that recursed once per level
// would overflow it.
TEST(JsonPathParserTest, DeepQueriesNeedNoCallStack) {
  // Nesting depth of each query below.
  constexpr int kDepth = 100000;
  // The document has two root children: $[0] is [1, [2]] and $[1] is 3. Only the queries are deep;
  // the document is three levels at most.
  const auto document = json::TJsonBaseObject::Parse(std::u16string_view(u"[[1, [2]], 3]"));
  struct TDeep {
    std::u16string Query;
    std::size_t Count;
  };
  // Worked counts. Cases 0 and 1 select only $[0], since only it has an element at [0]; the
  // 100,000 "!" are an even number of negations, so they cancel. In case 2 the inner length(@) of
  // $[0] is 2, and the length of a number is nothing, so nothing equals 1 and the count is 0. Case
  // 3 needs 100,000 nested levels, which the document lacks, so 0. Case 4 is a chain of 100,000
  // "||" that $[0] satisfies and 3 does not, so 1.
  const std::vector<TDeep> cases = {
      {u"$[?" + Repeat(u"(", kDepth) + u"@[0]" + Repeat(u")", kDepth) + u"]", 1},
      {u"$[?" + Repeat(u"!(", kDepth) + u"@[0]" + Repeat(u")", kDepth) + u"]", 1},
      {u"$[?" + Repeat(u"length(", kDepth) + u"@" + Repeat(u")", kDepth) + u" == 1]", 0},
      {u"$" + Repeat(u"[?@", kDepth) + Repeat(u"]", kDepth), 0},
      {u"$[?" + Repeat(u"@[0] || ", kDepth) + u"@[1]]", 1},
  };
  // The query strings are built outside the lambda on the normal stack. Only Parse and Evaluate
  // run on the small stack, so an overflow there can only come from them.
  testing::RunWithSmallStack([&] {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      // Each query is both compiled and evaluated. The count check below confirms that the deep
      // structure was parsed as intended, not merely accepted.
      const TJsonPathQuery query = TJsonPathQuery::Parse(cases[k].Query);
      EXPECT_EQ(query.Evaluate(*document).Count(), cases[k].Count) << "case " << k;
    }
  });
}

}  // namespace
}  // namespace quillmere::query
