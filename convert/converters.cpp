#include "convert/converters.h"

#include <algorithm>

#include "convert/json_text_reader.h"
#include "convert/json_text_writer.h"
#include "convert/text_io.h"
#include "platform/out_of_memory.h"

namespace quillmere::convert {

namespace {

// Indentation makes the text longer, up to about four times for documents of many small
// arrays; an estimate spares most regrowth copies (reserved memory that stays unused is
// never touched).
std::size_t ReformatEstimate(std::size_t length, bool indented) {
  return std::min((indented ? 4 * length : length) + 64, TextOutputLimit(length));
}

TConverterOptions LayoutOptions(bool indented) {
  return indented ? TConverterOptions{TConverterOption::Indented} : TConverterOptions{};
}

void WriteReformatted(TJsonTextReader& reader, TJsonTextWriter& writer, TConverterOptions options) {
  if (options.Contains(TConverterOption::Indented)) {
    writer.SetFormatting(TJsonFormatting::Indented);
  }
  const bool exact = options.Contains(TConverterOption::ExactValues);
  reader.SetExactValues(exact);
  writer.SetExactValues(exact);
  writer.WriteAllTokens(reader);
}

}  // namespace

// The reader is declared first so that the writer is released before it, also when an
// error passes through. Containers that the input left open stay open: the result is
// taken before the writer is released, or the writer forgets them (TLeaveContainersOpen).

std::u16string TConverters::JsonReformat(std::u16string_view a_json, bool indented) {
  return JsonReformat(a_json, LayoutOptions(indented));
}

std::u16string TConverters::JsonReformat(std::u16string_view a_json, TConverterOptions a_options) {
  TJsonStringReader reader(a_json);
  TJsonStringWriter writer(TextOutputLimit(a_json.size()));
  writer.Reserve(ReformatEstimate(a_json.size(), a_options.Contains(TConverterOption::Indented)));
  WriteReformatted(reader, writer, a_options);
  // Nothing else reads the writer's text, so it is moved out.
  return writer.ExtractString();
}

void TConverters::JsonReformat(TTextReader& a_source, std::size_t a_length, bool indented,
                               TTextWriter& a_sink) {
  JsonReformat(a_source, a_length, LayoutOptions(indented), a_sink);
}

void TConverters::JsonReformat(TTextReader& a_source, std::size_t a_length,
                               TConverterOptions a_options, TTextWriter& a_sink) {
  TJsonTextReader reader(a_source);
  TLimitedWriter limited(a_sink, TextOutputLimit(a_length));
  TJsonTextWriter writer(limited);
  const TLeaveContainersOpen keep(writer);
  WriteReformatted(reader, writer, a_options);
  writer.Flush();
}

std::string TConverters::JsonReformatUtf8(TTextReader& a_source, std::size_t a_length,
                                          bool indented) {
  std::string text;
  text.reserve(ReformatEstimate(a_length, indented));
  TUtf8StringWriter sink(text);
  JsonReformat(a_source, a_length, indented, sink);
  sink.Finish();
  return text;
}

}  // namespace quillmere::convert
