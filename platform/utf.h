// UTF-8 and UTF-16 conversion.
//
// Both directions are total: malformed input never raises. A malformed UTF-8 sequence
// becomes one U+FFFD per maximal invalid subsequence (the Unicode recommendation), and
// a lone surrogate in UTF-16 is written as the three-byte form of its code unit, so
// that text read from a UTF-16 document survives a round trip through UTF-8 unchanged.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quillmere::utf {

inline constexpr char16_t kReplacementCharacter = u'\uFFFD';

// Decodes UTF-8 bytes into UTF-16 code units.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Decodes UTF-8 into `out`, which has room for utf8.size() units (never more are
// written), and returns the number of units written.
std::size_t DecodeUtf8(std::string_view utf8, char16_t* out) noexcept;
// The same, adding the number of maximal invalid subsequences (each written as U+FFFD)
// to `invalid`.
std::size_t DecodeUtf8(std::string_view utf8, char16_t* out, std::size_t& invalid) noexcept;
// Appends the UTF-16 form of `utf8` to `out`.
void AppendUtf8ToUtf16(std::string_view utf8, std::u16string& out);

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// `utf8` without a leading UTF-8 byte-order mark.
constexpr std::string_view WithoutUtf8ByteOrderMark(std::string_view utf8) noexcept {
  return utf8.starts_with(kUtf8ByteOrderMark) ? utf8.substr(kUtf8ByteOrderMark.size()) : utf8;
}

// For UTF-8 that arrives in pieces: the length of the part of `utf8` that decodes the same
// whatever bytes follow it, all but a sequence that may still be unfinished at its end (at
// most its last four bytes). Decoding the pieces cut there, one after another, gives
// exactly what decoding the whole text does.
std::size_t CompleteUtf8Prefix(std::string_view utf8) noexcept;
// The number of units DecodeUtf8 writes for `utf8`, found without room for them.
std::size_t Utf16LengthOfUtf8(std::string_view utf8);

// Encodes UTF-16 code units as UTF-8.
std::string Utf16ToUtf8(std::u16string_view utf16);
// Appends the UTF-8 form of `utf16` to `out`.
void AppendUtf16ToUtf8(std::u16string_view utf16, std::string& out);
// Writes the UTF-8 form of `utf16` at `out`, which has room for Utf8Length(utf16) bytes
// (three a unit always suffice), and returns the number written. Surrogate pairs are
// joined; a lone surrogate takes its three-byte form.
std::size_t EncodeUtf8(std::u16string_view utf16, std::uint8_t* out) noexcept;

// Writes the UTF-8 form of the code point `cp` (below U+110000; a surrogate code gives its
// three-byte form) at `out` and returns the end. `Byte` is char or std::uint8_t.
template <class Byte>
inline Byte* EncodeCodePoint(char32_t cp, Byte* out) noexcept {
  if (cp < 0x80) {
    *out++ = static_cast<Byte>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<Byte>(0xC0 | (cp >> 6));
    *out++ = static_cast<Byte>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<Byte>(0xE0 | (cp >> 12));
    *out++ = static_cast<Byte>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<Byte>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<Byte>(0xF0 | (cp >> 18));
    *out++ = static_cast<Byte>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<Byte>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<Byte>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Number of bytes that Utf16ToUtf8 writes for `utf16`.
std::size_t Utf8Length(std::u16string_view utf16) noexcept;

// ASCII-only conversions for program texts (messages, numbers); no decoding.
std::u16string AsciiToUtf16(std::string_view ascii);

}  // namespace quillmere::utf
