// Path access with the input as the path, on a fixed small document that has nested
// objects and arrays, arrays in arrays, JSON nulls, an empty object and a name with '.':
// - LookupPath never changes the document, and raises exactly what GetPath raises for
//   the same path (paths with several indexes in a row, which only LookupPath accepts,
//   aside);
// - GetPath and SetPath run on copies; a value stored by SetPath reads back.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "model/json.h"

using namespace quillmere;
using namespace quillmere::json;

namespace {

const TJsonObject& Document() {
  static const std::unique_ptr<TJsonObject> document = [] {
    auto parsed = TJsonBaseObject::Parse(std::u16string_view(
        uR"({"a":{"b":[1,{"c":"x"},[2,[3]]],"n":null,"e":{}},"arr":[[0,1],[],null,{"k":true}],)"
        uR"("s":"str","num":1.5,"n":null,"x.y":1,"":{"":[]}})"));
    return std::unique_ptr<TJsonObject>(dynamic_cast<TJsonObject*>(parsed.release()));
  }();
  return *document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string path = fuzz::Utf8Text(data, size);
  const TJsonObject& document = Document();
  static const std::u16string original = document.ToJSON().ToU16String();

  const std::u16string looked_up =
      fuzz::Outcome([&] { return LookupPath(&document, path).ToString().ToU16String(); });
  fuzz::FuzzExpectEqual("LookupPath changed the document", original, document.ToJSON().View());

  const std::u16string got = fuzz::Outcome([&] {
    const auto copy = document.Clone();
    return copy->GetPath(path).ToString().ToU16String();
  });
  const bool several_indexes = path.find(u"][") != std::u16string::npos;
  const bool lookup_failed = looked_up.starts_with(u'!');
  const bool get_failed = got.starts_with(u'!');
  if (!several_indexes && (lookup_failed || get_failed)) {
    fuzz::FuzzExpectEqual("LookupPath against GetPath", got, looked_up);
  }

  const auto copy = document.Clone();
  bool stored = true;
  try {
    copy->SetPath(path, TJsonDataValueHelper(std::int32_t{7}));
  } catch (const Exception&) {
    stored = false;
  }
  if (stored) {
    fuzz::FuzzExpectEqual("SetPath value read back", u"7", fuzz::Outcome([&] {
                            return LookupPath(copy.get(), path).ToString().ToU16String();
                          }));
  }
  return 0;
}
