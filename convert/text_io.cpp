#include "convert/text_io.h"

#include <algorithm>
#include <cstring>

#include "platform/out_of_memory.h"

namespace quillmere::convert {

std::size_t TStringReader::Read(char16_t* buffer, std::size_t count) {
  const std::size_t n = std::min(count, FText.size());
  if (n != 0) std::memcpy(buffer, FText.data(), n * sizeof(char16_t));
  FText.remove_prefix(n);
  return n;
}

void TStringWriter::Write(std::u16string_view text) {
  if (text.size() > FLimit - std::min(FLimit, FBuilder.size())) throw EOutOfMemory();
  FBuilder.append(text);
}

}  // namespace quillmere::convert
