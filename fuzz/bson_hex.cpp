// String2Bytes on any text (it never raises), and the hexadecimal text form read as BSON.
// Bytes2String of the bytes, read back, starts with the same bytes (an odd count is
// padded to an even one).
#include <algorithm>
#include <vector>

#include "convert/converters.h"
#include "fuzz/fuzz_support.h"

using namespace quillmere;
using namespace quillmere::convert;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = fuzz::Utf8Text(data, size);
  const std::vector<std::uint8_t> bytes = TConverters::String2Bytes(text);
  const std::vector<std::uint8_t> again =
      TConverters::String2Bytes(TConverters::Bytes2String(bytes));
  if (again.size() < bytes.size() || !std::equal(bytes.begin(), bytes.end(), again.begin()))
    fuzz::FuzzFail("Bytes2String read back by String2Bytes", text, u"");
  (void)fuzz::Outcome([&] { return TConverters::BsonString2Json(text); });
  return 0;
}
