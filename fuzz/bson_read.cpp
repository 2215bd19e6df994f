// Bson2Json on the raw bytes, and on the bytes wrapped in a valid document header (the
// length and the closing 0), in both layouts.
#include <vector>

#include "convert/converters.h"
#include "fuzz/fuzz_support.h"

using namespace quillmere;
using namespace quillmere::convert;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> raw(data, size);
  std::vector<std::uint8_t> wrapped(size + 5);
  const auto length = static_cast<std::uint32_t>(wrapped.size());
  for (int i = 0; i < 4; ++i) wrapped[i] = static_cast<std::uint8_t>(length >> (8 * i));
  std::copy(data, data + size, wrapped.begin() + 4);
  for (const auto& bytes : {raw, std::span<const std::uint8_t>(wrapped)}) {
    (void)fuzz::Outcome([&] { return TConverters::Bson2Json(bytes); });
    (void)fuzz::Outcome(
        [&] { return TConverters::Bson2Json(bytes, {TConverterOption::Indented}); });
  }
  return 0;
}
