#include "convert/converters.h"

#include <algorithm>

#include "convert/json_text_reader.h"
#include "convert/json_text_writer.h"
#include "platform/out_of_memory.h"

namespace quillmere::convert {

std::u16string TConverters::JsonReformat(std::u16string_view AJson, bool Indented) {
  // Declared in this order so that the writer is released before the reader, also when
  // an error passes through.
  TJsonStringReader reader(AJson);
  TJsonStringWriter writer(TextOutputLimit(AJson.size()));
  if (Indented) writer.SetFormatting(TJsonFormatting::Indented);
  // Indentation makes the text longer, up to about four times for documents of many small
  // arrays; an estimate spares most regrowth copies (reserved memory that stays unused is
  // never touched).
  writer.Reserve(
      std::min((Indented ? 4 * AJson.size() : AJson.size()) + 64, TextOutputLimit(AJson.size())));
  writer.WriteAllTokens(reader);
  // The result is taken before the writer is released, so containers that the input left
  // open stay open. Nothing else reads the writer's text, so it is moved out.
  return writer.ExtractString();
}

}  // namespace quillmere::convert
