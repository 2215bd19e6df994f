// FormatJson and MinifyJson: character-level, they must never raise at all, whatever the
// text. Any exception escaping here is a finding.
#include "format/text_formatter.h"
#include "fuzz/fuzz_support.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = fuzz::Utf8Text(data, size);
  (void)format::FormatJson(u"  ", text);
  (void)format::FormatJson(u"\t", text);
  (void)format::MinifyJson(text);
  return 0;
}
