// JSONPath queries (query/jsonpath.h), with the query and the document both from the input:
// the bytes before the first NUL are the query (UTF-8), the bytes after it the document
// (any JSON value); without a NUL the query runs on a fixed document with nested objects
// and arrays, a name held twice and names that need escapes in a normalized path.
// - compiling accepts the query or raises EJsonPathError at an offset within it;
// - evaluation, within a budget of steps, gives nodes or raises EJsonPathError (a regular
//   expression too large) or EJsonPathBudgetError;
// - each node's normalized path, compiled as a query, selects exactly that node (or, when
//   an object holds a name twice, the first member of the name: a node of the same path);
// - a limit of one node gives the first node;
// - the general machine, without the direct forms of filters, gives the same nodes with the
//   same paths, or the same error, within the same budget.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "model/json.h"
#include "query/jsonpath.h"

using namespace quillmere;
using namespace quillmere::json;
using namespace quillmere::query;

namespace {

constexpr std::uint64_t kBudget = 200000;

const TJsonArray& FixedDocument() {
  static const std::unique_ptr<TJsonBaseObject> document =
      TJsonBaseObject::Parse(std::u16string_view(
          uR"([{"a":{"b":[1,{"c":"x"},[2,[3]]],"n":null,"e":{},"s":"abc","t":true},)"
          uR"("arr":[[0,1],[],null,{"k":1.5}],"a":2,"it's":"\u00e9\ud83d\ude00","\n\\":[-1e3]}])"));
  return static_cast<const TJsonArray&>(*document);
}

// Whether any object in the value holds a name twice.
bool HasDuplicateNames(const TJsonDataValue& root) {
  std::vector<const TJsonDataValue*> pending{&root};
  while (!pending.empty()) {
    const TJsonDataValue* cell = pending.back();
    pending.pop_back();
    if (cell->FTyp == jdtArray && cell->ArrayValue() != nullptr) {
      const TJsonArray& array = *cell->ArrayValue();
      for (std::int32_t i = 0; i < array.Count(); ++i) pending.push_back(&array.Cell(i));
    } else if (cell->FTyp == jdtObject && cell->ObjectValue() != nullptr) {
      const TJsonObject& object = *cell->ObjectValue();
      for (std::int32_t i = 0; i < object.Count(); ++i) {
        if (object.IndexOf(object.NameView(i)) != i) return true;
        pending.push_back(object.GetItem(i));
      }
    }
  }
  return false;
}

// A normalized path that names a lone surrogate has no query form.
bool NamesALoneSurrogate(std::u16string_view path) {
  for (std::size_t at = path.find(u"\\ud"); at != std::u16string_view::npos;
       at = path.find(u"\\ud", at + 1)) {
    if (at + 3 < path.size() && path[at + 3] >= u'8') return true;
  }
  return false;
}

// The nodes as one text: each node's cell and the paths of the first 32.
std::u16string Describe(const TJsonPathNodeList& nodes) {
  std::u16string text;
  for (std::size_t i = 0; i < nodes.Count(); ++i) {
    for (const char c : std::to_string(reinterpret_cast<std::uintptr_t>(&nodes.Value(i)))) {
      text += static_cast<char16_t>(c);
    }
    text += i < 32 ? u" " + nodes.Path(i) + u"\n" : u"\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view query_text = input.substr(0, split);

  std::unique_ptr<TJsonBaseObject> parsed;
  const TJsonDataValue* root = &FixedDocument().Cell(0);
  if (split != std::string_view::npos) {
    try {
      const std::string wrapped = "[" + std::string(input.substr(split + 1)) + "]";
      parsed = TJsonBaseObject::ParseUtf8(wrapped);
    } catch (const Exception&) {
      return 0;
    }
    const auto* array = dynamic_cast<const TJsonArray*>(parsed.get());
    if (array == nullptr || array->Count() == 0) return 0;
    root = &array->Cell(0);
  }

  std::unique_ptr<TJsonPathQuery> query;
  try {
    query = std::make_unique<TJsonPathQuery>(TJsonPathQuery::ParseUtf8(query_text));
  } catch (const EJsonPathError& e) {
    if (e.Offset() > query_text.size()) {
      fuzz::FuzzFail("error offset past the query", u"", e.Message());
    }
    return 0;
  }

  TJsonPathNodeList nodes;
  std::u16string error;
  try {
    nodes = query->Evaluate(*root, {.Steps = kBudget});
  } catch (const EJsonPathError& e) {
    error = u"!" + e.Message();
  } catch (const EJsonPathBudgetError& e) {
    error = u"!" + e.Message();
  }
  fuzz::FuzzExpectEqual(
      "the general machine gives what the direct forms give",
      error.empty() ? Describe(nodes) : error, fuzz::Outcome([&] {
        return Describe(query::detail::EvaluateGeneral(*query, *root, {.Steps = kBudget}));
      }));
  if (!error.empty()) return 0;

  const bool duplicates = HasDuplicateNames(*root);
  for (std::size_t i = 0; i < nodes.Count() && i < 32; ++i) {
    const std::u16string path = nodes.Path(i);
    if (NamesALoneSurrogate(path)) continue;
    const TJsonPathNodeList again = TJsonPathQuery::Parse(path).Evaluate(*root);
    // A name that stands twice in one object selects its first member: what is below a
    // later one may not be reached by its path at all.
    if (again.Empty() && duplicates) continue;
    if (again.Count() != 1) fuzz::FuzzFail("a normalized path selects one node", path, u"");
    fuzz::FuzzExpectEqual("the node of a normalized path", path, again.Path(0));
    if (&again.Value(0) != &nodes.Value(i) && !duplicates) {
      fuzz::FuzzFail("a normalized path selects its node", path, u"another node");
    }
  }
  if (!nodes.Empty()) {
    const TJsonPathNodeList first = query->Evaluate(*root, {.Nodes = 1, .Steps = kBudget});
    if (first.Count() != 1 || &first.Value(0) != &nodes.Value(0)) {
      fuzz::FuzzFail("a limit of one node gives the first", nodes.Path(0),
                     first.Empty() ? u"" : first.Path(0));
    }
  }
  return 0;
}
