// The UTF-16 reader: Parse of the input taken as UTF-16 units, then the round trip of
// ToJSON compact and indented. The parse on two threads gives the same outcome.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "model/json.h"
#include "model/json_parallel.h"

using namespace quillmere;
using namespace quillmere::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string units = fuzz::Utf16Units(data, size);
  fuzz::FuzzExpectEqual(
      "parsed on two threads", fuzz::Outcome([&] {
        return fuzz::CompactOrNone(
            TJsonBaseObject::Parse(units.data(), static_cast<std::int32_t>(units.size())));
      }),
      fuzz::Outcome([&] { return fuzz::CompactOrNone(ParseInParallel(units, nullptr, 0)); }));
  std::unique_ptr<TJsonBaseObject> parsed;
  try {
    // With an explicit length, so that a NUL unit is read as text, not as the end.
    parsed = TJsonBaseObject::Parse(units.data(), static_cast<std::int32_t>(units.size()));
  } catch (const Exception&) {
    return 0;
  }
  if (!parsed) return 0;
  for (const bool compact : {true, false}) {
    const std::u16string text = parsed->ToJSON(compact).ToU16String();
    if (fuzz::OutsideReadableRange(text)) return 0;
    const auto again = TJsonBaseObject::Parse(text);
    fuzz::FuzzExpectEqual(compact ? "compact text parsed again" : "indented text parsed again",
                          text, again ? again->ToJSON(compact).View() : std::u16string_view());
  }
  return 0;
}
