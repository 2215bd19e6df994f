/*
 * Helpers for fuzz targets: converting input bytes into UTF-16 text, and reporting a broken
 * invariant before aborting the process.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/utf.h"

namespace quillmere::fuzz {

void FuzzFail(std::string_view what, std::u16string_view expected, std::u16string_view actual) {
  // Each text is cut to 2000 UTF-16 units before conversion, which bounds the size of the report.
  std::fprintf(stderr, "FUZZ INVARIANT BROKEN: %.*s\n  expected: %s\n  actual:   %s\n",
               static_cast<int>(what.size()), what.data(),
               utf::Utf16ToUtf8(expected.substr(0, 2000)).c_str(),
               utf::Utf16ToUtf8(actual.substr(0, 2000)).c_str());
  std::abort();
}

std::u16string Utf8Text(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  return utf::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
}

std::u16string Utf16Units(const std::uint8_t* data, std::size_t size) {
  // Bytes are paired little-endian, so 0x41 0x00 gives u'A'; an odd final byte is dropped.
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return units;
}

}  // namespace quillmere::fuzz
