// JSON to BSON to JSON: the JSON text of a BSON document, converted to BSON and back,
// gives the same text.
#include <vector>

#include "convert/converters.h"
#include "fuzz/fuzz_support.h"

using namespace quillmere;
using namespace quillmere::convert;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = fuzz::Utf8Text(data, size);
  std::u16string json;
  try {
    json = TConverters::Bson2Json(TConverters::Json2Bson(text));
  } catch (const Exception&) {
    return 0;
  }
  fuzz::FuzzExpectEqual("JSON to BSON to JSON", json, fuzz::Outcome([&] {
                          return TConverters::Bson2Json(TConverters::Json2Bson(json));
                        }));
  return 0;
}
