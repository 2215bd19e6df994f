// The JSONPath Compliance Test Suite (tests/data/jsonpath/cts.json), every case: an invalid
// selector is rejected; a valid one gives the expected nodelist (or one of the acceptable
// ones) with the expected normalized paths, and the same nodes without the direct forms of
// filters. The suite's own JSON, documents and results alike, is read by the document model.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "model/json.h"
#include "platform/utf.h"
#include "query/jsonpath.h"
#include "support/corpus.h"

namespace quillmere::query {
namespace {

using namespace json;
using namespace json::literals;

const TJsonObject& Suite() {
  static const std::unique_ptr<TJsonObject> suite = [] {
    auto parsed =
        TJsonBaseObject::ParseFromFile((testing::CorpusDir() / "jsonpath" / "cts.json").string());
    return std::unique_ptr<TJsonObject>(dynamic_cast<TJsonObject*>(parsed.release()));
  }();
  return *suite;
}

const TJsonArray& Cases() {
  return *Suite().GetItem(Suite().IndexOf(u"tests"))->ArrayValue();
}

const TJsonDataValue* Member(const TJsonObject& object, std::u16string_view name) {
  const std::int32_t index = object.IndexOf(name);
  return index < 0 ? nullptr : object.GetItem(index);
}

std::u16string Compact(const TJsonDataValue& cell) {
  TJsonOutputWriter writer;
  writer.Start(true, nullptr, nullptr, nullptr);
  WriteTo(cell, writer);
  return writer.FinishToString().ToU16String();
}

// The nodelist as values and paths, one line each, comparable as one text.
std::string Describe(const std::vector<std::u16string>& values,
                     const std::vector<std::u16string>& paths) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    text +=
        utf::Utf16ToUtf8(values[i]) + "  " + (i < paths.size() ? utf::Utf16ToUtf8(paths[i]) : "");
    text += "\n";
  }
  return text;
}

std::vector<std::u16string> Texts(const TJsonArray& array, bool compact) {
  std::vector<std::u16string> texts;
  for (std::int32_t i = 0; i < array.Count(); ++i) {
    texts.push_back(compact ? Compact(array.Cell(i)) : std::u16string(array.Cell(i).StringView()));
  }
  return texts;
}

std::vector<int> CaseNumbers() {
  std::vector<int> numbers(static_cast<std::size_t>(Cases().Count()));
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int>(i);
  return numbers;
}

std::string CaseName(const ::testing::TestParamInfo<int>& info) {
  const auto& test = *Cases().Cell(info.param).ObjectValue();
  std::string name = std::to_string(info.param) + "_";
  for (const char c : utf::Utf16ToUtf8(Member(test, u"name")->StringView())) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

class JsonPathConformance : public ::testing::TestWithParam<int> {};

TEST_P(JsonPathConformance, Case) {
  const auto& test = *Cases().Cell(GetParam()).ObjectValue();
  const std::u16string selector(Member(test, u"selector")->StringView());
  SCOPED_TRACE(utf::Utf16ToUtf8(selector));
  const TJsonDataValue* invalid = Member(test, u"invalid_selector");
  if (invalid != nullptr && invalid->BoolValue()) {
    try {
      TJsonPathQuery::Parse(selector);
      ADD_FAILURE() << "accepted";
    } catch (const EJsonPathError& e) {
      EXPECT_LE(e.Offset(), selector.size());
    }
    return;
  }
  const TJsonPathQuery query = TJsonPathQuery::Parse(selector);
  const TJsonPathNodeList nodes = query.Evaluate(*Member(test, u"document"));
  std::vector<std::u16string> values;
  std::vector<std::u16string> paths;
  for (std::size_t i = 0; i < nodes.Count(); ++i) {
    values.push_back(Compact(nodes.Value(i)));
    paths.push_back(nodes.Path(i));
  }
  const std::string got = Describe(values, paths);
  // Without the direct forms of filters, the general machine selects the same nodes.
  const TJsonPathNodeList general = detail::EvaluateGeneral(query, *Member(test, u"document"));
  ASSERT_EQ(general.Count(), nodes.Count());
  for (std::size_t i = 0; i < nodes.Count(); ++i) {
    EXPECT_EQ(&general.Value(i), &nodes.Value(i));
    EXPECT_EQ(general.Path(i), paths[i]);
  }
  if (const TJsonDataValue* result = Member(test, u"result")) {
    const std::string expected =
        Describe(Texts(*result->ArrayValue(), true),
                 Texts(*Member(test, u"result_paths")->ArrayValue(), false));
    EXPECT_EQ(got, expected);
    return;
  }
  // Several acceptable nodelists (members of an object in any order): one of them.
  const TJsonArray& results = *Member(test, u"results")->ArrayValue();
  const TJsonArray& results_paths = *Member(test, u"results_paths")->ArrayValue();
  std::string alternatives;
  for (std::int32_t k = 0; k < results.Count(); ++k) {
    const std::string expected = Describe(Texts(*results.Cell(k).ArrayValue(), true),
                                          Texts(*results_paths.Cell(k).ArrayValue(), false));
    if (got == expected) return;
    alternatives += expected + "or\n";
  }
  ADD_FAILURE() << "got\n" << got << "expected one of\n" << alternatives;
}

INSTANTIATE_TEST_SUITE_P(Cts, JsonPathConformance, ::testing::ValuesIn(CaseNumbers()), CaseName);

TEST(JsonPathConformanceSuite, HoldsEveryCase) {
  // 703 cases, 247 of them invalid selectors: a suite cut short would pass unnoticed.
  int invalid = 0;
  for (std::int32_t i = 0; i < Cases().Count(); ++i) {
    const TJsonDataValue* flag = Member(*Cases().Cell(i).ObjectValue(), u"invalid_selector");
    if (flag != nullptr && flag->BoolValue()) ++invalid;
  }
  EXPECT_EQ(Cases().Count(), 703);
  EXPECT_EQ(invalid, 247);
}

}  // namespace
}  // namespace quillmere::query
