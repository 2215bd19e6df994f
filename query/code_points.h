// UTF-16 text as Unicode code points, as the query and pattern parsers read it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::query {

// Appends the code points of `text` to `out`: a surrogate pair is one code point, a lone
// surrogate its unit's value. Returns the position in `out` of the first lone surrogate,
// or npos when there is none.
inline std::size_t AppendCodePoints(std::u16string_view text, std::u32string& out) {
  std::size_t lone = std::u32string::npos;
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[++i] - 0xDC00));
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF && lone == std::u32string::npos) lone = out.size();
    out.push_back(unit);
  }
  return lone;
}

}  // namespace quillmere::query
