// Systematic damage to valid documents, for the readers' robustness tests: every prefix
// of a text, and each byte of a small set put at every offset, both in place of the byte
// there and inserted before it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/corpus.h"

namespace quillmere::testing {

// NUL, quote, backslash, the two openers, a UTF-8 continuation byte and a byte that
// never occurs in UTF-8.
inline constexpr std::array<unsigned char, 7> kMutationBytes = {0x00, 0x22, 0x5C, 0x5B,
                                                                0x7B, 0x80, 0xFF};

// The documents that must parse: the y_ files of the conformance suite.
inline std::vector<std::filesystem::path> ValidConformanceFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& path : CorpusFiles("conformance/test_parsing")) {
    if (path.filename().string().starts_with("y_")) files.push_back(path);
  }
  return files;
}

// Calls `visit` with every damaged form of `text` (a string of bytes or of UTF-16 units,
// the mutation bytes taken as unit values): all prefixes, then for each offset each
// mutation byte replacing the unit there and inserted before it (also at the end).
template <typename Text, typename Visit>
void ForEachMutation(const Text& text, Visit&& visit) {
  using Unit = typename Text::value_type;
  for (std::size_t length = 0; length < text.size(); ++length) visit(text.substr(0, length));
  for (std::size_t offset = 0; offset <= text.size(); ++offset) {
    for (const unsigned char byte : kMutationBytes) {
      const auto unit = static_cast<Unit>(byte);
      if (offset < text.size()) {
        Text replaced = text;
        replaced[offset] = unit;
        visit(replaced);
      }
      Text inserted = text;
      inserted.insert(inserted.begin() + static_cast<std::ptrdiff_t>(offset), unit);
      visit(inserted);
    }
  }
}

}  // namespace quillmere::testing
