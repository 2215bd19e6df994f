// Unicode case mapping of single code points, and the two text operations built on it.
//
// The tables are generated from the Unicode Character Database (platform/
// unicode_case_gen.py; the version is named in unicode_case_data.inc) and hold the
// simple mappings only: one code point to one code point, independent of locale and
// context. So "ß" neither upper-cases nor folds to "ss", and U+0130 lower-cases to "i".
// Text is UTF-16; a surrogate pair is one code point, a lone surrogate maps to itself.
//
// Every function is pure and thread-safe; none allocates except those returning a string.
#pragma once

#include <string>
#include <string_view>

namespace quillmere::unicode {

// The simple lower-case mapping (UnicodeData.txt); the code point itself when it has none.
char32_t ToLowerSimple(char32_t code_point) noexcept;
// The simple case folding (CaseFolding.txt, statuses C and S); itself when it has none.
char32_t FoldCaseSimple(char32_t code_point) noexcept;

// `text` with its first code point lower-cased by ToLowerSimple, the rest unchanged
// ("URL" -> "uRL", "Ärger" -> "ärger"). Empty text stays empty.
std::u16string LowerFirstCharacter(std::u16string_view text);

// Whether both texts are equal after simple case folding of every code point ("Name" and
// "NAME", "Straße" and "STRASSE" not: the simple folding keeps "ß").
bool SameTextIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept;

}  // namespace quillmere::unicode
