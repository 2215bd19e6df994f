// The streaming reader through JsonReformat, both layouts, and the code generators.
// Reformatting compact output again gives the same text.
#include "convert/converters.h"
#include "fuzz/fuzz_support.h"

using namespace quillmere;
using namespace quillmere::convert;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = fuzz::Utf8Text(data, size);
  const std::u16string compact =
      fuzz::Outcome([&] { return TConverters::JsonReformat(text, false); });
  (void)fuzz::Outcome([&] { return TConverters::JsonReformat(text, true); });
  (void)fuzz::Outcome([&] { return TConverters::Json2JsonWriterCode(text, u"W"); });
  (void)fuzz::Outcome([&] { return TConverters::Json2JsonBuilderCode(text, u"B"); });
  (void)fuzz::Outcome([&] { return TConverters::Json2KorvoCode(text); });
  if (!compact.starts_with(u'!')) {
    fuzz::FuzzExpectEqual("compact text reformatted again", compact,
                          fuzz::Outcome([&] { return TConverters::JsonReformat(compact, false); }));
  }
  return 0;
}
