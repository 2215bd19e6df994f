// The streaming reader through JsonReformat, both layouts, and the code generators.
// Reformatting compact output again gives the same text (also with ExactValues), and
// reformatting the bytes read in chunks as UTF-8 (JsonReformatUtf8) gives the same text in
// UTF-8, or the same error.
#include <string>

#include "convert/converters.h"
#include "convert/text_io.h"
#include "fuzz/fuzz_support.h"
#include "platform/encoding.h"

using namespace quillmere;
using namespace quillmere::convert;

namespace {

// A UTF-8 result (or "!" and the error's message) as the outcome of the UTF-16 call.
std::u16string Utf8Outcome(const std::uint8_t* data, std::size_t size, std::size_t length,
                           bool indented) {
  return fuzz::Outcome([&] {
    TUtf8Reader source({reinterpret_cast<const char*>(data), size});
    const std::string bytes = TConverters::JsonReformatUtf8(source, length, indented);
    // Widened byte by byte: equal outcomes stay equal, and a mismatch prints readably.
    return std::u16string(bytes.begin(), bytes.end());
  });
}

std::u16string EncodedOutcome(const std::u16string& outcome) {
  if (outcome.starts_with(u'!')) return outcome;
  std::string bytes(3 * outcome.size(), '\0');
  bytes.resize(TEncoding::UTF8()->GetBytes(outcome, reinterpret_cast<std::uint8_t*>(bytes.data())));
  return std::u16string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = fuzz::Utf8Text(data, size);
  const std::u16string compact =
      fuzz::Outcome([&] { return TConverters::JsonReformat(text, false); });
  const std::u16string indented =
      fuzz::Outcome([&] { return TConverters::JsonReformat(text, true); });
  fuzz::FuzzExpectEqual("compact from UTF-8 in chunks", EncodedOutcome(compact),
                        Utf8Outcome(data, size, text.size(), false));
  fuzz::FuzzExpectEqual("indented from UTF-8 in chunks", EncodedOutcome(indented),
                        Utf8Outcome(data, size, text.size(), true));
  (void)fuzz::Outcome([&] { return TConverters::Json2JsonWriterCode(text, u"W"); });
  (void)fuzz::Outcome([&] { return TConverters::Json2JsonBuilderCode(text, u"B"); });
  (void)fuzz::Outcome([&] { return TConverters::Json2KorvoCode(text); });
  if (!compact.starts_with(u'!')) {
    fuzz::FuzzExpectEqual("compact text reformatted again", compact,
                          fuzz::Outcome([&] { return TConverters::JsonReformat(compact, false); }));
  }
  const TConverterOptions exact{TConverterOption::ExactValues};
  const std::u16string kept = fuzz::Outcome([&] { return TConverters::JsonReformat(text, exact); });
  if (!kept.starts_with(u'!')) {
    fuzz::FuzzExpectEqual("exact text reformatted again", kept,
                          fuzz::Outcome([&] { return TConverters::JsonReformat(kept, exact); }));
  }
  return 0;
}
