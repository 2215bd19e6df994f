// The UTF-8 reader: ParseUtf8Bytes, then ToJSON compact and indented of what parsed
// (indented unless its indentation passes the output bound);
// parsing either text again gives that same text. The parse on two threads gives the same
// outcome.
#include <memory>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "model/json.h"
#include "model/json_parallel.h"
#include "platform/out_of_memory.h"

using namespace quillmere;
using namespace quillmere::json;

namespace {

void CheckRoundTrip(const TJsonBaseObject& parsed) {
  const std::u16string compact = parsed.ToJSON(true).ToU16String();
  if (fuzz::OutsideReadableRange(compact)) return;
  const auto again = TJsonBaseObject::Parse(compact);
  fuzz::FuzzExpectEqual("compact text parsed again", compact,
                        again ? again->ToJSON(true).View() : std::u16string_view());
  std::u16string indented;
  try {
    indented = parsed.ToJSON(false).ToU16String();
  } catch (const EOutOfMemory&) {
    // Indentation of thousands of levels is refused: the bound of every indented writer.
    return;
  }
  const auto again_indented = TJsonBaseObject::Parse(indented);
  fuzz::FuzzExpectEqual(
      "indented text parsed again", indented,
      again_indented ? again_indented->ToJSON(false).View() : std::u16string_view());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::FuzzExpectEqual(
      "parsed on two threads",
      fuzz::Outcome([&] { return fuzz::CompactOrNone(TJsonBaseObject::ParseUtf8(bytes)); }),
      fuzz::Outcome([&] { return fuzz::CompactOrNone(ParseUtf8InParallel(bytes, nullptr, 0)); }));
  std::unique_ptr<TJsonBaseObject> parsed;
  try {
    parsed = TJsonBaseObject::ParseUtf8Bytes(data, static_cast<std::int32_t>(size));
  } catch (const Exception&) {
    return 0;
  }
  if (parsed) CheckRoundTrip(*parsed);
  return 0;
}
