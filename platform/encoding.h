// Text encodings: UTF-8, UTF-16 little-endian and UTF-16 big-endian.
//
// An encoding turns UTF-16 text into bytes and back and knows its byte-order mark
// (preamble). The three encodings are process-wide immutable singletons, so they may be
// used from any thread and are identified by their address (TEncoding::UTF8() ...).
// Decoding is total: malformed UTF-8 becomes U+FFFD per maximal invalid subsequence, an odd
// last byte of UTF-16 becomes U+FFFD. Encoding writes lone surrogates as UTF-8 demands (the
// three-byte form of the unit, see platform/utf.h) or unchanged in UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/exception.h"

namespace quillmere {

// "No mapping for the Unicode character exists in the target multi-byte code page".
class EEncodingError : public EInOutError {
 public:
  using EInOutError::EInOutError;
};

class TEncoding {
 public:
  virtual ~TEncoding() = default;

  // The byte-order mark, empty when the encoding has none.
  virtual std::span<const std::uint8_t> GetPreamble() const noexcept = 0;
  // Number of bytes GetBytes writes for `text`.
  virtual std::size_t GetByteCount(std::u16string_view text) const noexcept = 0;
  // Writes the bytes of `text` to `out` (room for GetByteCount bytes); returns their number.
  virtual std::size_t GetBytes(std::u16string_view text, std::uint8_t* out) const noexcept = 0;
  // Number of UTF-16 units GetChars writes for `bytes`.
  virtual std::size_t GetCharCount(std::span<const std::uint8_t> bytes) const noexcept = 0;
  // Writes the units of `bytes` to `out` (room for GetCharCount units); returns their number.
  virtual std::size_t GetChars(std::span<const std::uint8_t> bytes,
                               char16_t* out) const noexcept = 0;

  static const TEncoding* UTF8() noexcept;
  static const TEncoding* Unicode() noexcept;           // UTF-16 little-endian
  static const TEncoding* BigEndianUnicode() noexcept;  // UTF-16 big-endian

  // Raises EEncodingError with the message of a failed conversion.
  [[noreturn]] static void RaiseNoMapping();
};

}  // namespace quillmere
