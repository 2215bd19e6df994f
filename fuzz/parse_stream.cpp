// Stream loading with byte-order-mark detection: ParseFromStream over a memory stream.
// Without a byte-order mark the stream is UTF-8 and must read as ParseUtf8Bytes does.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "model/json.h"
#include "platform/stream.h"

using namespace quillmere;
using namespace quillmere::json;

namespace {

// Both outcomes go through this helper, so a parse that yields no document (blank input) shows the
// same "(none)" on each side of the comparison.
std::u16string Text(const std::unique_ptr<TJsonBaseObject>& parsed) {
  return parsed ? parsed->ToJSON(true).ToU16String() : u"(none)";
}

// The size check comes first, so memcmp never reads past an input shorter than the prefix.
bool StartsWith(const std::uint8_t* data, std::size_t size, std::string_view prefix) {
  return size >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string from_stream = fuzz::Outcome([&] {
    TMemoryStream stream;
    stream.WriteBuffer(data, size);
    stream.SetPosition(0);
    auto parsed = TJsonBaseObject::ParseFromStream(stream);
    // FuzzFail aborts rather than throws, so Outcome cannot turn a partly read stream into an
    // error string.
    if (stream.Position() != stream.Size()) fuzz::FuzzFail("stream left before its end", u"", u"");
    return Text(parsed);
  });
  // The UTF-32 mark is given an explicit length of 4 because it starts with NUL bytes, which would
  // otherwise end the literal at length zero.
  const bool has_mark = StartsWith(data, size, "\xEF\xBB\xBF") ||
                        StartsWith(data, size, "\xFF\xFE") || StartsWith(data, size, "\xFE\xFF") ||
                        StartsWith(data, size, std::string_view("\0\0\xFE\xFF", 4));
  if (!has_mark) {
    const std::u16string from_bytes = fuzz::Outcome([&] {
      return Text(TJsonBaseObject::ParseUtf8Bytes(data, static_cast<std::int32_t>(size)));
    });
    fuzz::FuzzExpectEqual("stream without a mark against ParseUtf8Bytes", from_bytes, from_stream);
  }
  return 0;
}
