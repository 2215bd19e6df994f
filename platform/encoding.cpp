/*
 * Implements the three text encodings. UTF-8 hands its counting and conversion to the utf helpers.
 * One UTF-16 template covers both byte orders, with its parameter choosing the order. Each
 * encoding is a constant object at namespace scope, and the static accessors return its address.
 * Callers size their buffer with a Get*Count method before calling the matching writer.
 */
#include "platform/encoding.h"

#include <cstring>
#include <string>

#include "platform/utf.h"

namespace quillmere {

namespace {

class TUtf8Encoding final : public TEncoding {
 public:
  std::span<const std::uint8_t> GetPreamble() const noexcept override { return kMark; }
  std::size_t GetByteCount(std::u16string_view text) const noexcept override {
    return utf::Utf8Length(text);
  }
  std::size_t GetBytes(std::u16string_view text, std::uint8_t* out) const noexcept override {
    return utf::EncodeUtf8(text, out);
  }
  // Decodes into a throwaway buffer of one unit per input byte and keeps only the count, so the
  // result is what GetChars returns for the same bytes.
  std::size_t GetCharCount(std::span<const std::uint8_t> bytes) const noexcept override {
    // Decoding is the only exact count; this path serves only the rare callers that ask.
    std::u16string scratch(bytes.size(), u'\0');
    return utf::DecodeUtf8(AsView(bytes), scratch.data());
  }
  std::size_t GetChars(std::span<const std::uint8_t> bytes, char16_t* out) const noexcept override {
    return utf::DecodeUtf8(AsView(bytes), out);
  }

 private:
  // Views the bytes as chars without copying them, the form the utf decoder takes.
  static std::string_view AsView(std::span<const std::uint8_t> bytes) noexcept {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  static constexpr std::uint8_t kMark[3] = {0xEF, 0xBB, 0xBF};
};

template <bool BigEndian>
class TUtf16Encoding final : public TEncoding {
 public:
  std::span<const std::uint8_t> GetPreamble() const noexcept override { return kMark; }
  std::size_t GetByteCount(std::u16string_view text) const noexcept override {
    return 2 * text.size();
  }
  std::size_t GetBytes(std::u16string_view text, std::uint8_t* out) const noexcept override {
    for (const char16_t unit : text) {
      // Splits each unit into its high and low byte, and the template parameter orders them:
      // 0x20AC becomes AC 20 little-endian and 20 AC big-endian.
      const auto hi = static_cast<std::uint8_t>(unit >> 8);
      const auto lo = static_cast<std::uint8_t>(unit & 0xFF);
      *out++ = BigEndian ? hi : lo;
      *out++ = BigEndian ? lo : hi;
    }
    return 2 * text.size();
  }
  std::size_t GetCharCount(std::span<const std::uint8_t> bytes) const noexcept override {
    // Rounds up so an odd last byte is counted: 3 bytes give 2 units, as GetChars writes.
    return (bytes.size() + 1) / 2;
  }
  std::size_t GetChars(std::span<const std::uint8_t> bytes, char16_t* out) const noexcept override {
    const std::size_t pairs = bytes.size() / 2;
    for (std::size_t i = 0; i < pairs; ++i) {
      const std::uint8_t a = bytes[2 * i];
      const std::uint8_t b = bytes[2 * i + 1];
      out[i] =
          BigEndian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
    }
    // A lone last byte cannot form a unit, so it becomes the replacement character instead of
    // being dropped.
    if (bytes.size() % 2 != 0) {
      out[pairs] = utf::kReplacementCharacter;
      return pairs + 1;
    }
    return pairs;
  }

 private:
  // The mark is U+FEFF in this byte order: FF FE little-endian, FE FF big-endian.
  static constexpr std::uint8_t kMark[2] = {BigEndian ? std::uint8_t{0xFE} : std::uint8_t{0xFF},
                                            BigEndian ? std::uint8_t{0xFF} : std::uint8_t{0xFE}};
};

const TUtf8Encoding kUtf8;
const TUtf16Encoding<false> kUtf16Le;
const TUtf16Encoding<true> kUtf16Be;

}  // namespace

const TEncoding* TEncoding::UTF8() noexcept {
  return &kUtf8;
}
const TEncoding* TEncoding::Unicode() noexcept {
  return &kUtf16Le;
}
const TEncoding* TEncoding::BigEndianUnicode() noexcept {
  return &kUtf16Be;
}

void TEncoding::RaiseNoMapping() {
  throw EEncodingError(
      u"No mapping for the Unicode character exists in the target multi-byte code page");
}

}  // namespace quillmere
