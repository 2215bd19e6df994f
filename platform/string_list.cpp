/*
 * Checks line indexes and converts between lines and one text; Text ends every line with a line
 * feed, so lines {"a", ""} give "a\n\n", which SetText splits back into "a" and "".
 */
#include "platform/string_list.h"

#include <string>

#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere {

const std::u16string& TStringList::Strings(std::int32_t index) const {
  if (index < 0 || index >= Count()) {
    throw EListError(u"List index out of bounds (" + utf::AsciiToUtf16(std::to_string(index)) +
                     u")");
  }
  return FLines[static_cast<std::size_t>(index)];
}

std::u16string TStringList::Text() const {
  std::u16string text;
  for (const auto& line : FLines) {
    text += line;
    text += u'\n';
  }
  return text;
}

void TStringList::SetText(std::u16string_view text) {
  FLines.clear();
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') {
      ++i;
      continue;
    }
    FLines.emplace_back(text.substr(start, i - start));
    // A carriage return directly followed by a line feed is one break, so "a\r\nb" gives two lines
    // and not an empty one between them.
    i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
    start = i;
  }
  if (start < text.size()) FLines.emplace_back(text.substr(start));
}

}  // namespace quillmere
