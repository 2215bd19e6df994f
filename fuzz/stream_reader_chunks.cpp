// The streaming reader fed in chunks whose sizes the input chooses: the first four bytes
// give the sizes (1 to 64 characters each, repeated), the rest is the text (UTF-8). The
// tokens, their values, paths and positions, and the error, must be those of reading the
// same text in one piece.
#include <algorithm>
#include <array>
#include <string>

#include "convert/json_text_reader.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/token_log.h"

using namespace quillmere;
using namespace quillmere::convert;

namespace {

// Hands out the text in chunks of the given sizes, never more than asked for.
class TChunkReader final : public TTextReader {
 public:
  TChunkReader(std::u16string_view text, std::array<std::size_t, 4> sizes)
      : FText(text), FSizes(sizes) {}
  std::size_t Read(char16_t* buffer, std::size_t count) override {
    const std::size_t n = std::min({count, FSizes[FNext++ % FSizes.size()], FText.size()});
    std::copy_n(FText.data(), n, buffer);
    FText.remove_prefix(n);
    return n;
  }

 private:
  std::u16string_view FText;
  std::array<std::size_t, 4> FSizes;
  std::size_t FNext = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::array<std::size_t, 4> sizes;
  for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i] = data[i] % 64 + 1;
  const std::u16string text = fuzz::Utf8Text(data + 4, size - 4);
  TStringReader whole(text);
  TChunkReader chunks(text, sizes);
  fuzz::FuzzExpectEqual("chunked reading against one piece", fuzz::TokenLog(whole),
                        fuzz::TokenLog(chunks));
  return 0;
}
