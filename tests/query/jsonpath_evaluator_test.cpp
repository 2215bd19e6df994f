// JSONPath evaluation on the document model: the model's kinds as JSON values, exact
// comparisons of numbers and strings, deep equality, normalized paths and locations, the
// limit, regular expressions taken from the document, and documents a million levels deep
// on a 1 MB stack.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/json.h"
#include "platform/utf.h"
#include "query/jsonpath.h"
#include "support/small_stack.h"

namespace quillmere::query {
namespace {

using namespace json;

std::unique_ptr<TJsonBaseObject> Document(std::u16string_view text) {
  auto document = TJsonBaseObject::Parse(text);
  EXPECT_NE(document, nullptr);
  return document;
}

// The normalized paths of the nodes `query` selects.
std::vector<std::string> Paths(const TJsonBaseObject& document, std::u16string_view query,
                               std::size_t limit = std::numeric_limits<std::size_t>::max()) {
  const TJsonPathNodeList nodes = TJsonPathQuery::Parse(query).Evaluate(document, {.Nodes = limit});
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < nodes.Count(); ++i) paths.push_back(utf::Utf16ToUtf8(nodes.Path(i)));
  return paths;
}

struct TQueryCase {
  std::u16string Query;
  std::vector<std::string> Paths;
};

void ExpectPaths(const TJsonBaseObject& document, const std::vector<TQueryCase>& cases) {
  for (const TQueryCase& c : cases) {
    EXPECT_EQ(Paths(document, c.Query), c.Paths) << utf::Utf16ToUtf8(c.Query);
  }
}

// The quoted text of `text` as a string literal of a query.
std::u16string Quoted(const TJsonString& text) {
  return u"'" + text.ToU16String() + u"'";
}

TEST(JsonPathEvaluatorTest, ModelKindsAreJsonValues) {
  TJsonArray document;
  document.AppendCell();                               // 0: jdtNone
  document.Add(nullptr);                               // 1: a JSON null
  document.Add(std::unique_ptr<TJsonArray>());         // 2: an array cell without array
  document.AddArray();                                 // 3: []
  const TDateTime instant(43831.5);                    // 2020-01-01 12:00
  const TDateTime local_instant(43832.5);              // a day later, in any zone
  document.AddUtcDateTime(instant);                    // 4
  document.Add(local_instant);                         // 5: local
  document.Add(true);                                  // 6
  document.Add(std::int32_t{1});                       // 7
  document.Add(std::int64_t{1} << 40);                 // 8
  document.Add(std::uint64_t{18446744073709551615u});  // 9
  document.Add(1.5);                                   // 10
  const TJsonString utc = TJsonBaseObject::UtcDateTimeToJSON(instant);
  const TJsonString local =
      TJsonBaseObject::DateTimeToJSON(local_instant, JsonSerializationConfig.UseUtcTime);
  ExpectPaths(document, {
                            {u"$[?@ == null]", {"$[0]", "$[1]"}},
                            {u"$[?length(@) == 0]", {"$[2]", "$[3]"}},
                            {u"$[?@ == " + Quoted(utc) + u"]", {"$[4]"}},
                            {u"$[?@ == " + Quoted(local) + u"]", {"$[5]"}},
                            {u"$[?@ == true]", {"$[6]"}},
                            {u"$[?@ > 1]", {"$[8]", "$[9]", "$[10]"}},
                            {u"$[?@ == 18446744073709551615]", {"$[9]"}},
                        });
}

TEST(JsonPathEvaluatorTest, NumbersCompareExactlyAcrossKinds) {
  // Long 2^53+1, Float 2^53, Long 2^63-1, ULong 2^63, ULong 2^64-1, Float -2^63, 0.1, 100.
  const auto document = Document(
      u"[9007199254740993, 9007199254740992.0, 9223372036854775807, 9223372036854775808,"
      u" 18446744073709551615, -9223372036854775808, 0.1, 100]");
  ExpectPaths(*document, {
                             {u"$[?@ == 9007199254740993]", {"$[0]"}},
                             {u"$[?@ == 9007199254740992]", {"$[1]"}},
                             {u"$[?@ > 9007199254740992]", {"$[0]", "$[2]", "$[3]", "$[4]"}},
                             // An integral literal stays exact however it is written.
                             {u"$[?@ == 9007199254740993.0]", {"$[0]"}},
                             {u"$[?@ == 90071992547409930e-1]", {"$[0]"}},
                             {u"$[?@ == 9223372036854775808]", {"$[3]"}},
                             {u"$[?@ > 9223372036854775807]", {"$[3]", "$[4]"}},
                             {u"$[?@ == -9223372036854775808]", {"$[5]"}},
                             {u"$[?@ < -9223372036854775807]", {"$[5]"}},
                             // 2^64 is a double: above the largest ULong, not equal to it.
                             {u"$[?@ == 18446744073709551616]", {}},
                             {u"$[?@ < 18446744073709551616]",
                              {"$[0]", "$[1]", "$[2]", "$[3]", "$[4]", "$[5]", "$[6]", "$[7]"}},
                             {u"$[?@ == 0.1]", {"$[6]"}},
                             {u"$[?@ == 1e2]", {"$[7]"}},
                             {u"$[?@ == 100.0]", {"$[7]"}},
                             {u"$[?@ > 1e400]", {}},
                             {u"$[?@ > -1e400]",
                              {"$[0]", "$[1]", "$[2]", "$[3]", "$[4]", "$[5]", "$[6]", "$[7]"}},
                         });
}

TEST(JsonPathEvaluatorTest, NotANumberEqualsNothingAndInfinityIsAboveAll) {
  TJsonArray document;
  document.Add(std::nan(""));
  document.Add(HUGE_VAL);
  document.Add(-HUGE_VAL);
  document.Add(1e308);
  ExpectPaths(document, {
                            {u"$[?@ == @]", {"$[1]", "$[2]", "$[3]"}},
                            {u"$[?@ > 1e308]", {"$[1]"}},
                            {u"$[?@ < 0]", {"$[2]"}},
                            {u"$[?@ <= 1e308 || @ >= 1e308]", {"$[1]", "$[2]", "$[3]"}},
                        });
}

TEST(JsonPathEvaluatorTest, StringsCompareByScalarValues) {
  // U+FFFF, U+10000 (a surrogate pair, whose first unit is below U+E000), U+E000, "a", "".
  const auto document = Document(u"[\"\uffff\", \"\U00010000\", \"\ue000\", \"a\", \"\"]");
  ExpectPaths(*document, {
                             {u"$[?@ > '\uffff']", {"$[1]"}},
                             {u"$[?@ < '\ue000']", {"$[3]", "$[4]"}},
                             {u"$[?@ < 'a']", {"$[4]"}},
                             {u"$[?@ >= '\U00010000']", {"$[1]"}},
                             {u"$[?length(@) == 1]", {"$[0]", "$[1]", "$[2]", "$[3]"}},
                         });
}

TEST(JsonPathEvaluatorTest, ContainersCompareDeeply) {
  const auto document = Document(
      uR"([{"x": {"a": [1, {"b": 2}], "c": 3}, "y": {"c": 3.0, "a": [1.0, {"b": 2}]}},)"
      uR"( {"x": {"a": 1, "a": 1}, "y": {"a": 1, "a": 1}},)"
      uR"( {"x": [1, 2], "y": [2, 1]},)"
      uR"( {"x": {}, "y": {}},)"
      uR"( {"x": {"a": 1}, "y": {"b": 1}},)"
      uR"( {"x": [[[]]], "y": [[[]]]}])");
  // Member order does not count; an object with a name twice equals no object.
  ExpectPaths(*document, {
                             {u"$[?@.x == @.y]", {"$[0]", "$[3]", "$[5]"}},
                             {u"$[?@.x != @.y]", {"$[1]", "$[2]", "$[4]"}},
                             {u"$[?@.x <= @.y]", {"$[0]", "$[3]", "$[5]"}},
                         });
}

TEST(JsonPathEvaluatorTest, DuplicateNamesSelectTheFirstByName) {
  const auto document = Document(uR"({"a": 1, "a": 2, "b": 3})");
  const TJsonPathNodeList by_name = TJsonPathQuery::Parse(u"$.a").Evaluate(*document);
  ASSERT_EQ(by_name.Count(), 1u);
  EXPECT_EQ(by_name.Value(0).IntValue(), 1);
  EXPECT_EQ(Paths(*document, u"$.*"), (std::vector<std::string>{"$['a']", "$['a']", "$['b']"}));
}

TEST(JsonPathEvaluatorTest, NormalizedPathsEscapeNames) {
  struct TNameCase {
    std::u16string Name;
    std::u16string Path;
  };
  const std::vector<TNameCase> cases = {
      {u"a", u"$['a']"},
      {u"", u"$['']"},
      {u"'", u"$['\\'']"},
      {u"\\", u"$['\\\\']"},
      {u"\"", u"$['\"']"},
      {u"\b\f\n\r\t", u"$['\\b\\f\\n\\r\\t']"},
      {std::u16string(u"\0\u000b\u001f", 3), u"$['\\u0000\\u000b\\u001f']"},
      {u" \u007f\u0085\u00e9\u2028", u"$[' \u007f\u0085\u00e9\u2028']"},
      {u"\U0001F600", u"$['\U0001F600']"},
      {u"$.a[0]", u"$['$.a[0]']"},
      // Lone surrogates have no form in a normalized path; they are written as escapes.
      {u"x\xD800y\xDFFF", u"$['x\\ud800y\\udfff']"},
  };
  TJsonObject document;
  for (const TNameCase& c : cases) document.AppendCell(TJsonString(c.Name))->InitInt(0);
  const TJsonPathNodeList nodes = TJsonPathQuery::Parse(u"$.*").Evaluate(document);
  ASSERT_EQ(nodes.Count(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(utf::Utf16ToUtf8(nodes.Path(i)), utf::Utf16ToUtf8(cases[i].Path));
  }
  // Each path, itself a query, selects its node again.
  for (std::size_t i = 0; i + 1 < cases.size(); ++i) {
    const TJsonPathNodeList again = TJsonPathQuery::Parse(nodes.Path(i)).Evaluate(document);
    ASSERT_EQ(again.Count(), 1u) << i;
    EXPECT_EQ(&again.Value(0), &nodes.Value(i)) << i;
  }
}

TEST(JsonPathEvaluatorTest, NodesKnowTheirLocation) {
  const auto document = Document(uR"({"a": [{"b": 1}], "b": 2})");
  const TJsonPathNodeList root = TJsonPathQuery::Parse(u"$").Evaluate(*document);
  ASSERT_EQ(root.Count(), 1u);
  EXPECT_EQ(root.Container(0), nullptr);
  EXPECT_EQ(root.Position(0), -1);
  EXPECT_EQ(utf::Utf16ToUtf8(root.Path(0)), "$");
  const TJsonPathNodeList nodes = TJsonPathQuery::Parse(u"$..b").Evaluate(*document);
  ASSERT_EQ(nodes.Count(), 2u);
  const auto* array = static_cast<const TJsonObject*>(document.get())->GetItem(0)->ArrayValue();
  EXPECT_EQ(nodes.Container(0), document.get());
  EXPECT_EQ(nodes.Position(0), 1);
  EXPECT_EQ(nodes.Container(1), array->Cell(0).ObjectValue());
  EXPECT_EQ(nodes.Position(1), 0);
  EXPECT_EQ(utf::Utf16ToUtf8(nodes.Path(1)), "$['a'][0]['b']");
  // The positions down from the root: what a tree's rows are.
  EXPECT_EQ(root.Positions(0), std::vector<std::int32_t>{});
  EXPECT_EQ(nodes.Positions(0), std::vector<std::int32_t>{1});
  EXPECT_EQ(nodes.Positions(1), (std::vector<std::int32_t>{0, 0, 0}));
}

// The progress callback runs every kProgressSteps steps with the steps so far, and what it
// raises ends the evaluation (a caller's cancellation).
TEST(JsonPathEvaluatorTest, ProgressReportsAndStops) {
  TJsonArray document;
  for (int i = 0; i < 100000; ++i) document.Add(i);
  const TJsonPathQuery query = TJsonPathQuery::Parse(u"$[*]");
  std::vector<std::uint64_t> reports;
  TJsonPathLimits limits;
  limits.Progress = [&reports](std::uint64_t steps) { reports.push_back(steps); };
  EXPECT_EQ(query.Evaluate(document, limits).Count(), 100000u);
  ASSERT_FALSE(reports.empty());
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_GE(reports[i], (i + 1) * TJsonPathLimits::kProgressSteps);
  }
  struct TStop {};
  limits.Progress = [](std::uint64_t) { throw TStop(); };
  EXPECT_THROW(query.Evaluate(document, limits), TStop);
  // A small evaluation has no report to make.
  limits.Progress = [](std::uint64_t) { ADD_FAILURE() << "reported"; };
  EXPECT_EQ(TJsonPathQuery::Parse(u"$[0]").Evaluate(document, limits).Count(), 1u);
}

// A walk that passes over leaves (here 100,000 pairs of numbers), which nothing in them can
// be selected from, still counts their steps: progress is reported and a cancellation stops
// it.
TEST(JsonPathEvaluatorTest, ProgressReachesWalksPastLeaves) {
  TJsonArray document;
  for (int i = 0; i < 100000; ++i) {
    TJsonArray* pair = document.AddArray();
    pair->Add(i);
    pair->Add(i);
  }
  for (const char16_t* text : {u"$..a", u"$..[?@.a]", u"$..[?@.a == 1 || @.b]"}) {
    const TJsonPathQuery query = TJsonPathQuery::Parse(text);
    std::vector<std::uint64_t> reports;
    TJsonPathLimits limits;
    limits.Progress = [&reports](std::uint64_t steps) { reports.push_back(steps); };
    EXPECT_EQ(query.Evaluate(document, limits).Count(), 0u);
    ASSERT_FALSE(reports.empty()) << utf::Utf16ToUtf8(text);
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_GE(reports[i], (i + 1) * TJsonPathLimits::kProgressSteps);
    }
    struct TStop {};
    limits.Progress = [](std::uint64_t) { throw TStop(); };
    EXPECT_THROW(query.Evaluate(document, limits), TStop);
  }
}

// The descendant segment visits nodes in document order, each before its descendants.
TEST(JsonPathEvaluatorTest, DescendantsComeInDocumentOrder) {
  const auto document = Document(u"[[[1]], [2], {\"k\": [3]}]");
  EXPECT_EQ(Paths(*document, u"$..[0]"),
            (std::vector<std::string>{"$[0]", "$[0][0]", "$[0][0][0]", "$[1][0]", "$[2]['k'][0]"}));
  EXPECT_EQ(Paths(*document, u"$[0]..*"), (std::vector<std::string>{"$[0][0]", "$[0][0][0]"}));
}

TEST(JsonPathEvaluatorTest, LimitStopsAtThatManyNodes) {
  const auto document = Document(u"[1, [2, 3], 4]");
  EXPECT_EQ(Paths(*document, u"$..*", 2), (std::vector<std::string>{"$[0]", "$[1]"}));
  EXPECT_EQ(Paths(*document, u"$..*", 0), std::vector<std::string>{});
  EXPECT_EQ(Paths(*document, u"$[1][0]", 1), std::vector<std::string>{"$[1][0]"});
}

TEST(JsonPathEvaluatorTest, CellAndContainerRootsAgree) {
  const auto document = Document(u"{\"a\": [1, 2]}");
  TJsonArray holder;
  holder.Add(std::unique_ptr<TJsonObject>(static_cast<TJsonObject*>(document->Clone().release())));
  const TJsonPathQuery query = TJsonPathQuery::Parse(u"$..*");
  const TJsonPathNodeList from_container = query.Evaluate(*document);
  const TJsonPathNodeList from_cell = query.Evaluate(holder.Cell(0));
  ASSERT_EQ(from_container.Count(), 3u);
  ASSERT_EQ(from_cell.Count(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(from_container.Path(i), from_cell.Path(i));
  // A scalar root: the query argument itself, and nothing below it.
  TJsonArray scalar;
  scalar.Add(u"text");
  EXPECT_EQ(TJsonPathQuery::Parse(u"$").Evaluate(scalar.Cell(0)).Count(), 1u);
  EXPECT_EQ(TJsonPathQuery::Parse(u"$..*").Evaluate(scalar.Cell(0)).Count(), 0u);
}

TEST(JsonPathEvaluatorTest, PatternsFromTheDocument) {
  const auto document = Document(
      uR"([{"s": "abc", "p": "a.c"}, {"s": "abc", "p": "b"}, {"s": "abc", "p": "["},)"
      uR"( {"s": "abc", "p": 5}, {"s": 7, "p": "7"}, {"s": "abc", "p": "a.c"}])");
  ExpectPaths(*document, {
                             {u"$[?match(@.s, @.p)]", {"$[0]", "$[5]"}},
                             {u"$[?search(@.s, @.p)]", {"$[0]", "$[1]", "$[5]"}},
                             {u"$[?match(@.s, @.nothing)]", {}},
                         });
}

TEST(JsonPathEvaluatorTest, PatternTooLargeIsReportedWhenItRuns) {
  const auto strings = Document(uR"([{"s": "a", "p": "(a{1,300}){1,300}"}])");
  const auto numbers = Document(u"[1]");
  const auto expect_too_large = [](const TJsonBaseObject& document, std::u16string_view query) {
    try {
      TJsonPathQuery::Parse(query).Evaluate(document);
      ADD_FAILURE() << "no error";
    } catch (const EJsonPathError& e) {
      EXPECT_EQ(utf::Utf16ToUtf8(e.Message()), "Regular expression too large at offset 3");
    }
  };
  expect_too_large(*strings, u"$[?match(@.s, 'a{65537}')]");
  expect_too_large(*strings, u"$[?search(@.s, @.p)]");
  // Compiling the query is no use of the pattern.
  EXPECT_EQ(TJsonPathQuery::Parse(u"$[?match(@, 'a{65537}')]").Evaluate(*numbers).Count(), 0u);
}

// Duplicates make a short query select far more nodes than the document holds; a budget of
// steps stops it, whether the work is selecting nodes, testing children or matching text.
TEST(JsonPathEvaluatorTest, BudgetStopsRunawayQueries) {
  const auto nested = Document(std::u16string(30, u'[') + u"1" + std::u16string(30, u']'));
  std::u16string explosive = u"$";
  for (int i = 0; i < 9; ++i) explosive += u"[0,0,0,0,0,0,0,0,0,0]";  // 10^9 nodes
  const auto text = Document(u"[\"" + std::u16string(100000, u'a') + u"\"]");
  for (const auto& [document, query] :
       std::vector<std::pair<const TJsonBaseObject*, std::u16string>>{
           {nested.get(), explosive},
           {nested.get(), u"$..*..*..*..*..*..*..*..*..*"},
           {nested.get(),
            u"$..[?count(@..[?count(@..[?count(@..[?count(@..*) > 0]) > 0]) > 0]) > 0]"},
           {text.get(), u"$[?match(@, '(a|b){1,2000}')]"},
       }) {
    try {
      TJsonPathQuery::Parse(query).Evaluate(*document, {.Steps = 100000});
      ADD_FAILURE() << utf::Utf16ToUtf8(query);
    } catch (const EJsonPathBudgetError& e) {
      EXPECT_EQ(utf::Utf16ToUtf8(e.Message()), "The query needs more than 100000 steps");
    }
  }
  // Within its budget a query runs as without one.
  EXPECT_EQ(TJsonPathQuery::Parse(u"$..*").Evaluate(*nested, {.Steps = 100}).Count(), 30u);
}

// A query from $ in a filter gives the same for every child: it runs once, not once per
// child. With a budget of 100,000 steps, running it per child of these 2,000 would not fit.
TEST(JsonPathEvaluatorTest, QueriesFromTheRootRunOnce) {
  std::u16string array = u"[0";
  std::u16string object = u"{\"x\": 0";
  for (int i = 1; i < 2000; ++i) {
    array += u", " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
    object += u", \"k" + utf::Utf8ToUtf16(std::to_string(i)) + u"\": 1";
  }
  const auto numbers = Document(array + u"]");
  const auto members = Document(object + u"}");
  const TJsonPathLimits budget{.Steps = 100000};
  EXPECT_EQ(TJsonPathQuery::Parse(u"$[?count($..*) == 2000]").Evaluate(*numbers, budget).Count(),
            2000u);
  EXPECT_EQ(TJsonPathQuery::Parse(u"$[?value($[*]) == 1]").Evaluate(*numbers, budget).Count(), 0u);
  EXPECT_EQ(TJsonPathQuery::Parse(u"$[?@ == $.k1999]").Evaluate(*members, budget).Count(), 1999u);
  EXPECT_EQ(TJsonPathQuery::Parse(u"$[?$[?@ == 0]]").Evaluate(*members, budget).Count(), 2000u);
}

// Documents a million levels deep on a 1 MB stack: the descendant walk, the filters, deep
// equality and the paths keep their own stacks. A walk that started again for each node
// would not end.
TEST(JsonPathEvaluatorTest, MillionLevelsDeepDocuments) {
  constexpr std::size_t kDepth = 1000000;
  std::u16string arrays(kDepth, u'[');
  arrays += u"1";
  arrays.append(kDepth, u']');
  std::u16string objects;
  for (std::size_t i = 0; i < kDepth; ++i) objects += u"{\"a\":";
  objects += u"1";
  objects.append(kDepth, u'}');
  testing::RunWithSmallStack([&] {
    const auto nested_arrays = TJsonBaseObject::Parse(arrays);
    const TJsonPathNodeList elements = TJsonPathQuery::Parse(u"$..[0]").Evaluate(*nested_arrays);
    ASSERT_EQ(elements.Count(), kDepth);
    EXPECT_EQ(elements.Value(kDepth - 1).IntValue(), 1);
    EXPECT_EQ(elements.Path(kDepth - 1).size(), 1 + 3 * kDepth);
    EXPECT_EQ(TJsonPathQuery::Parse(u"$..[?@ == 1]").Evaluate(*nested_arrays).Count(), 1u);
    EXPECT_EQ(TJsonPathQuery::Parse(u"$[?@ == $[0]]").Evaluate(*nested_arrays).Count(), 1u);
    EXPECT_EQ(TJsonPathQuery::Parse(u"$[?count(@..*) == 999999]").Evaluate(*nested_arrays).Count(),
              1u);

    const auto nested_objects = TJsonBaseObject::Parse(objects);
    const TJsonPathNodeList members = TJsonPathQuery::Parse(u"$..a").Evaluate(*nested_objects);
    ASSERT_EQ(members.Count(), kDepth);
    EXPECT_EQ(members.Path(kDepth - 1).size(), 1 + 5 * kDepth);
    EXPECT_EQ(TJsonPathQuery::Parse(u"$..[?@.a == 1]").Evaluate(*nested_objects).Count(), 1u);
  });
}

}  // namespace
}  // namespace quillmere::query
