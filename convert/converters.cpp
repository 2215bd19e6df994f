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
std::size_t ReformatEstimate(std::size_t Length, bool Indented) {
  return std::min((Indented ? 4 * Length : Length) + 64, TextOutputLimit(Length));
}

TConverterOptions LayoutOptions(bool Indented) {
  return Indented ? TConverterOptions{TConverterOption::Indented} : TConverterOptions{};
}

void WriteReformatted(TJsonTextReader& Reader, TJsonTextWriter& Writer, TConverterOptions Options) {
  if (Options.Contains(TConverterOption::Indented)) {
    Writer.SetFormatting(TJsonFormatting::Indented);
  }
  const bool exact = Options.Contains(TConverterOption::ExactValues);
  Reader.SetExactValues(exact);
  Writer.SetExactValues(exact);
  Writer.WriteAllTokens(Reader);
}

}  // namespace

// The reader is declared first so that the writer is released before it, also when an
// error passes through. Containers that the input left open stay open: the result is
// taken before the writer is released, or the writer forgets them (TLeaveContainersOpen).

std::u16string TConverters::JsonReformat(std::u16string_view AJson, bool Indented) {
  return JsonReformat(AJson, LayoutOptions(Indented));
}

std::u16string TConverters::JsonReformat(std::u16string_view AJson, TConverterOptions AOptions) {
  TJsonStringReader reader(AJson);
  TJsonStringWriter writer(TextOutputLimit(AJson.size()));
  writer.Reserve(ReformatEstimate(AJson.size(), AOptions.Contains(TConverterOption::Indented)));
  WriteReformatted(reader, writer, AOptions);
  // Nothing else reads the writer's text, so it is moved out.
  return writer.ExtractString();
}

void TConverters::JsonReformat(TTextReader& ASource, std::size_t ALength, bool Indented,
                               TTextWriter& ASink) {
  JsonReformat(ASource, ALength, LayoutOptions(Indented), ASink);
}

void TConverters::JsonReformat(TTextReader& ASource, std::size_t ALength,
                               TConverterOptions AOptions, TTextWriter& ASink) {
  TJsonTextReader reader(ASource);
  TLimitedWriter limited(ASink, TextOutputLimit(ALength));
  TJsonTextWriter writer(limited);
  const TLeaveContainersOpen keep(writer);
  WriteReformatted(reader, writer, AOptions);
  writer.Flush();
}

std::string TConverters::JsonReformatUtf8(TTextReader& ASource, std::size_t ALength,
                                          bool Indented) {
  std::string text;
  text.reserve(ReformatEstimate(ALength, Indented));
  TUtf8StringWriter sink(text);
  JsonReformat(ASource, ALength, Indented, sink);
  sink.Finish();
  return text;
}

}  // namespace quillmere::convert
