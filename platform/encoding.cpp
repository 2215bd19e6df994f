#include "platform/encoding.h"

#include <cstring>
#include <string>

#include "platform/utf.h"

namespace quillmere {

namespace {

#if defined(__GNUC__)
using Units8 = std::uint16_t __attribute__((vector_size(16)));
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));

inline Units8 LoadUnits8(const char16_t* p) noexcept {
  Units8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
#endif

// UTF-16 to UTF-8 into a buffer sized by utf::Utf8Length; the same rules as
// utf::AppendUtf16ToUtf8 (pairs joined, lone surrogates as three bytes).
std::size_t EncodeUtf8(std::u16string_view text, std::uint8_t* out) noexcept {
  std::uint8_t* const first = out;
  const std::size_t n = text.size();
  const char16_t* s = text.data();
  std::size_t i = 0;
  while (i < n) {
    // ASCII runs are the common case: eight units at a time where vector types exist.
#if defined(__GNUC__)
    while (i + 8 <= n) {
      std::uint64_t low, high;
      std::memcpy(&low, s + i, 8);
      std::memcpy(&high, s + i + 4, 8);
      if (((low | high) & 0xFF80FF80FF80FF80ull) != 0) break;
      const Bytes8 bytes = __builtin_convertvector(LoadUnits8(s + i), Bytes8);
      std::memcpy(out, &bytes, 8);
      out += 8;
      i += 8;
    }
#endif
    while (i < n && s[i] < 0x80) *out++ = static_cast<std::uint8_t>(s[i++]);
    if (i == n) break;
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    ++i;
    if (cp < 0x800) {
      *out++ = static_cast<std::uint8_t>(0xC0 | (cp >> 6));
      *out++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out++ = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
      *out++ = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      *out++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    } else {
      *out++ = static_cast<std::uint8_t>(0xF0 | (cp >> 18));
      *out++ = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
      *out++ = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      *out++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    }
  }
  return static_cast<std::size_t>(out - first);
}

// UTF-8 length of UTF-16 text: one byte per unit, one more from U+0080 and another from
// U+0800; surrogates (rare) are counted by the exact rule.
std::size_t Utf8ByteCount(std::u16string_view text) noexcept {
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::size_t extra = 0;
#if defined(__GNUC__)
  Units8 sum = {};
  Units8 surrogates = {};
  std::size_t block = 0;
  for (; i + 8 <= n; i += 8) {
    const Units8 v = LoadUnits8(s + i);
    // Comparisons give -1 (all ones) where true; subtracting counts them.
    sum -= static_cast<Units8>(v >= 0x80);
    sum -= static_cast<Units8>(v >= 0x800);
    surrogates |= static_cast<Units8>((v & 0xF800) == 0xD800);
    if (++block == 16000) {  // before a lane of the sum could overflow
      for (int k = 0; k < 8; ++k) extra += sum[k];
      sum = Units8{};
      block = 0;
    }
  }
  for (int k = 0; k < 8; ++k) {
    extra += sum[k];
    if (surrogates[k] != 0) return utf::Utf8Length(text);
  }
#endif
  for (; i < n; ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDFFF) return utf::Utf8Length(text);
    extra += (c >= 0x80) + (c >= 0x800);
  }
  return n + extra;
}

class TUtf8Encoding final : public TEncoding {
 public:
  std::span<const std::uint8_t> GetPreamble() const noexcept override { return kMark; }
  std::size_t GetByteCount(std::u16string_view text) const noexcept override {
    return Utf8ByteCount(text);
  }
  std::size_t GetBytes(std::u16string_view text, std::uint8_t* out) const noexcept override {
    return EncodeUtf8(text, out);
  }
  std::size_t GetCharCount(std::span<const std::uint8_t> bytes) const noexcept override {
    // Decoding is the only exact count; this path serves only the rare callers that ask.
    std::u16string scratch(bytes.size(), u'\0');
    return utf::DecodeUtf8(AsView(bytes), scratch.data());
  }
  std::size_t GetChars(std::span<const std::uint8_t> bytes, char16_t* out) const noexcept override {
    return utf::DecodeUtf8(AsView(bytes), out);
  }

 private:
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
      const auto hi = static_cast<std::uint8_t>(unit >> 8);
      const auto lo = static_cast<std::uint8_t>(unit & 0xFF);
      *out++ = BigEndian ? hi : lo;
      *out++ = BigEndian ? lo : hi;
    }
    return 2 * text.size();
  }
  std::size_t GetCharCount(std::span<const std::uint8_t> bytes) const noexcept override {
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
    if (bytes.size() % 2 != 0) {
      out[pairs] = utf::kReplacementCharacter;
      return pairs + 1;
    }
    return pairs;
  }

 private:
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
