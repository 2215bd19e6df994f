// The direct form of filters: which filters get one, and that each gives what the general
// stack machine gives on a document of every kind of child (the same nodes, paths, errors
// and steps).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/json.h"
#include "platform/utf.h"
#include "query/code_points.h"
#include "query/jsonpath.h"
#include "query/jsonpath_program.h"

namespace quillmere::query {
namespace {

using namespace json;

// Whether every filter of `query` has a direct form.
bool AllDirect(std::u16string_view query) {
  std::u32string code_points;
  AppendCodePoints(query, code_points);
  const detail::TProgram program = detail::CompileQuery(code_points);
  bool any = false;
  for (const detail::TQueryPath& path : program.Queries) {
    for (const detail::TSegment& segment : path.Segments) {
      for (const detail::TSelector& selector : segment.Selectors) {
        if (selector.Kind != detail::skFilter) continue;
        if (selector.Direct == detail::kNone) return false;
        any = true;
      }
    }
  }
  return any;
}

TEST(JsonPathDirectTest, CommonShapesHaveADirectForm) {
  for (const char16_t* query : {
           u"$[?@.a]",
           u"$[?@.a.b[0]['c d'][-1]]",
           u"$[?@.a == 1]",
           u"$[?1 < @.a]",
           u"$[?@ >= 'x']",
           u"$[?null != @[0]]",
           u"$[?match(@.a, 'e[ns]')]",
           u"$[?search(@, 'x')]",
           u"$[?!@.a && (@.b || @.c > 1) || !(match(@.d, 'x') && @.e == true)]",
           u"$..[?@.a == 1][?@.b]",
       }) {
    EXPECT_TRUE(AllDirect(query)) << utf::Utf16ToUtf8(query);
  }
  for (const char16_t* query : {
           u"$[?$.a]",                  // from the root
           u"$[?@.a == $.b]",           // a query on both sides
           u"$[?@.a == @.b]",           //
           u"$[?@..a]",                 // not singular
           u"$[?@.a == 1 && @.*]",      // one test without a direct form spoils the rest
           u"$[?length(@.a) > 1]",      // other functions
           u"$[?count(@.*) > 1]",       //
           u"$[?value(@..a) == 1]",     //
           u"$[?match(@.a, @.p)]",      // a pattern from the document
           u"$[?match('abc', 'a.c')]",  // a literal text
           u"$[?count(@[?@.a]) > 1]",   // (the inner filter has one)
       }) {
    EXPECT_FALSE(AllDirect(query)) << utf::Utf16ToUtf8(query);
  }
}

// Children of every kind the filters meet: members missing, of the wrong kind, numbers of
// every model kind at the edges of exactness, strings beyond the BMP and with escapes, null
// against absent, names held twice, arrays and empty containers, nested paths that end early.
std::unique_ptr<TJsonArray> Fixture() {
  auto document = std::unique_ptr<TJsonArray>(static_cast<TJsonArray*>(
      TJsonBaseObject::Parse(
          uR"([{"a": 1, "b": "x", "n": null, "t": true, "f": false},)"
          uR"( {"a": -0, "b": "\ud83d\ude00", "s": "a\"b\\c\n\u0000"},)"
          uR"( {"a": -0.0, "b": "\uffff"}, {"a": 1e300, "b": "\u00e9"}, {"a": 1.0},)"
          uR"( {"a": 9007199254740993}, {"a": 9007199254740992.0}, {"a": 9007199254740992},)"
          uR"( {"a": 18446744073709551615}, {"a": -9223372036854775808}, {"a": 2147483648},)"
          uR"( {"a": 0.5}, {"a": "1"}, {"a": ""}, {"a": [1]}, {"a": {"b": 1}}, {"a": {}},)"
          uR"( {"a": []}, {"a": null}, {"b": 1}, {"a": 1, "a": 2}, {"a": 2, "a": 1},)"
          uR"( {"a": {"b": {"c": 10}}}, {"a": {"b": [10, 20]}}, {"a": {"b": "x"}},)"
          uR"( {"a": {"b": null}}, {"a": {"c": 1}}, {"a": [{"b": 1}]},)"
          uR"( [1, 2, 3], [], {}, [[1]], [null], ["x", {"a": 1}], 1, "a", null, true,)"
          uR"( {"": 1}, {"a b": 2}, {"lang": "en"}, {"lang": "es"}, {"lang": "ena"},)"
          uR"( {"lang": 5}, {"lang": "\ud83d\ude00"}, {"lang": "e\nn"}, {"lang": ["en"]},)"
          uR"( [{"lang": "en", "a": 1}], {"x": {"lang": "en", "a": {"b": 3}}}])")
          .release()));
  // Kinds only the model makes: each under "a" of an object of its own.
  const auto add = [&document]() { return document->AddObject()->AppendCell(u"a"); };
  add()->StoreInt(1);
  add()->StoreLong(1);
  add()->StoreULong(1);
  add()->StoreFloat(1);
  add()->StoreFloat(-0.0);
  add()->StoreFloat(std::nan(""));
  add()->StoreFloat(HUGE_VAL);
  add()->StoreLong((std::int64_t{1} << 53) + 1);
  add()->StoreFloat(9007199254740992.0);
  add()->StoreULong(std::uint64_t{1} << 63);
  add()->StoreUtcDateTime(TDateTime(43831.5));  // "2020-01-01T12:00:00.000Z"
  add();                                        // jdtNone: null
  add()->InitArray(nullptr);                    // an array cell without array: []
  document->AppendCell();                       // a jdtNone child
  document->Add(std::unique_ptr<TJsonArray>());
  return document;
}

// What an evaluation gave: each node's cell and path, or the error.
std::vector<std::string> Outcome(const TJsonPathNodeList& nodes) {
  std::vector<std::string> outcome;
  for (std::size_t i = 0; i < nodes.Count(); ++i) {
    outcome.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(&nodes.Value(i))) + " " +
                      utf::Utf16ToUtf8(nodes.Path(i)));
  }
  return outcome;
}

template <class TRun>
std::vector<std::string> Outcome(const TRun& run) {
  try {
    return Outcome(run());
  } catch (const Exception& e) {
    return {"error " + utf::Utf16ToUtf8(e.Message())};
  }
}

// `query` gives the same through the direct form and the general machine, within `limits`.
void ExpectSameOutcome(const TJsonBaseObject& document, std::u16string_view text,
                       const TJsonPathLimits& limits = {}) {
  const TJsonPathQuery query = TJsonPathQuery::Parse(text);
  EXPECT_EQ(Outcome([&] { return query.Evaluate(document, limits); }),
            Outcome([&] { return detail::EvaluateGeneral(query, document, limits); }))
      << utf::Utf16ToUtf8(text) << " within " << limits.Nodes << " nodes, " << limits.Steps
      << " steps";
}

// Comparisons of every operator with literals of every kind, both ways round, on paths of
// names and indexes that reach, miss and stop early; each from the children of the fixture,
// from every container in it, and from the children's children.
TEST(JsonPathDirectTest, ComparisonsGiveWhatTheGeneralMachineGives) {
  const auto document = Fixture();
  const std::vector<std::u16string> paths = {
      u"@",      u"@.a",    u"@.a.b",    u"@.a.b.c", u"@[0]",  u"@[-1]",
      u"@.a[0]", u"@[0].b", u"@.a.b[1]", u"@.lang",  u"@['']", u"@['a b']",
  };
  const std::vector<std::u16string> literals = {
      u"1",
      u"0",
      u"-0",
      u"1.0",
      u"0.5",
      u"2",
      u"1e300",
      u"1e400",
      u"9007199254740993",
      u"9007199254740992",
      u"9223372036854775808",
      u"18446744073709551615",
      u"18446744073709551616",
      u"-9223372036854775808",
      u"'x'",
      u"'1'",
      u"''",
      u"'\U0001F600'",
      u"'\uffff'",
      u"'en'",
      u"'2020-01-01T12:00:00.000Z'",
      u"null",
      u"true",
      u"false",
  };
  for (const std::u16string op : {u"==", u"!=", u"<", u"<=", u">", u">="}) {
    for (const std::u16string& path : paths) {
      for (const std::u16string& literal : literals) {
        for (const std::u16string& filter :
             {path + u" " + op + u" " + literal, literal + u" " + op + u" " + path}) {
          ASSERT_TRUE(AllDirect(u"$[?" + filter + u"]"));
          for (const char16_t* form : {u"$[?", u"$..[?", u"$[*][?"}) {
            ExpectSameOutcome(*document, form + filter + u"]");
          }
        }
      }
    }
  }
}

// `text` gives the same through the direct forms and the general machine with limits of
// one to three nodes, and needs as many steps: the least budget that suffices is the same.
void ExpectSameWithinLimits(const TJsonBaseObject& document, const std::u16string& text) {
  ExpectSameOutcome(document, text);
  for (std::size_t nodes = 1; nodes <= 3; ++nodes)
    ExpectSameOutcome(document, text, {.Nodes = nodes});
  const TJsonPathQuery query = TJsonPathQuery::Parse(text);
  const auto fits = [&](std::uint64_t steps) {
    try {
      detail::EvaluateGeneral(query, document, {.Steps = steps});
      return true;
    } catch (const EJsonPathBudgetError&) {
      return false;
    } catch (const EJsonPathError&) {
      return true;  // the pattern too large: within the budget up to there
    }
  };
  std::uint64_t low = 0;  // too few
  std::uint64_t high = 1;
  while (!fits(high)) high *= 2;
  while (high - low > 1) {
    const std::uint64_t middle = (low + high) / 2;
    (fits(middle) ? high : low) = middle;
  }
  ExpectSameOutcome(document, text, {.Steps = high});
  ExpectSameOutcome(document, text, {.Steps = high - 1});
}

// Existence, match() and search(), and the logical operators over them, with their cost in
// steps and a limit of nodes.
TEST(JsonPathDirectTest, TestsAndTheirCombinationsGiveWhatTheGeneralMachineGives) {
  const auto document = Fixture();
  const std::vector<std::u16string> filters = {
      u"@.a",
      u"!@.a",
      u"@.a.b",
      u"@.n",
      u"@[0]",
      u"!@[1]",
      u"@['']",
      u"@.a != 1",  // true for every child that has no "a"
      u"!(@.a == 1)",
      u"@.a && @.b",
      u"@.a || @.b",
      u"@.a > 0 && @.b == 'x' || @.lang",
      u"!(@.a >= 1 || @.b) && !@.lang",
      u"(@.a || @[0]) && (@.n || !@.t)",
      u"@[0] == 1 || @.a == 1",
      u"@[0] && @[1] != 2",
      u"@ == 1 || @.a",
      u"match(@.lang, 'e[ns]')",
      u"search(@.lang, 'n')",
      u"!match(@.lang, 'e.*')",
      u"match(@.lang, '\U0001F600')",
      u"match(@.lang, 'e.n')",
      u"match(@.a, '1')",
      u"match(@.a, '2020-.*')",
      u"search(@.b, '[\U0001F600\uffff]')",
      u"match(@, 'a')",
      u"match(@.lang, 'e[ns]') && @.a > 0 || search(@.x.lang, '^e')",
      u"match(@.lang, '[')",                  // an invalid pattern matches nothing
      u"@.a == 1 && match(@.b, 'a{65537}')",  // too large, when it runs
      u"match(@.lang, '(a|e|n){1,200}')",     // steps of the automaton
  };
  for (const std::u16string& filter : filters) {
    ASSERT_TRUE(AllDirect(u"$[?" + filter + u"]")) << utf::Utf16ToUtf8(filter);
    for (const char16_t* form : {u"$[?", u"$..[?", u"$[*][?", u"$..[?@.a][?"}) {
      ExpectSameWithinLimits(*document, form + filter + u"]");
    }
  }
}

// The descendant walk passes over leaves its selectors cannot select from (at most 1,024
// children, in the direct forms of filters that only enter containers): the same nodes in
// the same order, and the same steps, as the walk that looks into every container.
TEST(JsonPathDirectTest, DescendantWalksGiveWhatTheGeneralMachineGives) {
  const auto document = Fixture();
  // Leaves of scalars side by side and nested, below and above 1,024 children, with a
  // container at the end.
  const auto add_leaf = [&document](int count, bool container_last) {
    TJsonArray* leaf = document->AddArray();
    for (int i = 0; i < count; ++i) leaf->Add(i);
    if (container_last) leaf->AddObject()->AppendCell(u"a")->StoreInt(1);
  };
  for (const int count : {1, 2, 1023, 1024, 1025, 2000}) {
    add_leaf(count, false);
    add_leaf(count - 1, true);
  }
  TJsonObject* members = document->AddObject();
  for (int i = 0; i < 1100; ++i)
    members->AppendCell(u"k" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
  TJsonArray* pairs = document->AddArray();
  for (int i = 0; i < 50; ++i) {
    TJsonArray* pair = pairs->AddArray();
    pair->Add(i);
    pair->Add(std::nan(""));
    if (i % 7 == 0) pair->AddArray()->AddObject()->AppendCell(u"b")->StoreInt(i);
  }
  for (const char16_t* query : {
           u"$..a",
           u"$..b",
           u"$..*",
           u"$..[0]",
           u"$..[-1]",
           u"$..[1:]",
           u"$..[::-2]",
           u"$..['a','lang']",
           u"$..[0, 'a']",
           u"$..a.b",
           u"$..a..b",
           u"$[*]..[0]",
           u"$..[?@.a]..b",
           u"$..[?@.a == 1, ?@.b]",
           u"$..[?@.b, 0]",
           u"$..[?@[0] == 0]",
           u"$..[?@[0] == 0, ?@.a]",
           u"$..[?@.a]['b', 0]",
           u"$..[?@.a][?@.b]",
           u"$..[?@.a != 1]",
           u"$..[?@ > 1000]",
           u"$..[?@.b > 10 && @.b < 40]",
           u"$..[?count(@..a) > 0]",  // a filter that needs frames
           u"$..[?@.a == 1, ?count(@.*) == 2]",
           u"$..[?@.b == $[0].a]",
       }) {
    ExpectSameWithinLimits(*document, query);
  }
}

}  // namespace
}  // namespace quillmere::query
