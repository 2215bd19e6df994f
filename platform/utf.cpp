#include "platform/utf.h"

#include <cstdint>
#include <cstring>

#include "platform/simd_scan.h"

namespace quillmere::utf {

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

// The exact rule, a unit at a time: for text with surrogates.
std::size_t CountUtf8Bytes(std::u16string_view utf16) noexcept {
  std::size_t bytes = 0;
  const std::size_t n = utf16.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = utf16[i];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 &&
               utf16[i + 1] <= 0xDFFF) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

constexpr bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

char16_t* PutCodePoint(char32_t cp, char16_t* out) {
  if (cp < 0x10000) {
    *out++ = static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
  return out;
}

// DecodeUtf8, counting the maximal invalid subsequences into `*invalid` when it is given.
std::size_t Decode(std::string_view utf8, char16_t* out, std::size_t* invalid) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  char16_t* const first = out;
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      const std::size_t ascii = simd::AsciiPrefix(p, end);
      simd::WidenAscii(p, ascii, out);
      p += ascii;
      out += ascii;
      continue;
    }
    // Well-formed two-byte sequences, and three-byte ones whose second byte may take any
    // continuation value (lead bytes E1-EC, EE, EF: never a surrogate, never overlong),
    // need no range checks beyond the continuation bits.
    if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && IsContinuation(p[1])) {
      *out++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
      continue;
    }
    if (c >= 0xE1 && c <= 0xEF && c != 0xED && end - p >= 3 && IsContinuation(p[1]) &&
        IsContinuation(p[2])) {
      *out++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
      continue;
    }
    // The valid ranges of the second byte follow the Unicode table of well-formed
    // sequences; anything else ends the maximal subsequence at the byte before it.
    int length;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      *out++ = kReplacementCharacter;
      if (invalid != nullptr) ++*invalid;
      ++p;
      continue;
    }
    const unsigned char* q = p + 1;
    int i = 1;
    for (; i < length && q < end; ++i, ++q) {
      const unsigned char b = *q;
      if (i == 1 ? (b < lo || b > hi) : !IsContinuation(b)) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (i == length) {
      out = PutCodePoint(cp, out);
    } else {
      *out++ = kReplacementCharacter;
      if (invalid != nullptr) ++*invalid;
    }
    p = q;
  }
  return static_cast<std::size_t>(out - first);
}

}  // namespace

std::size_t DecodeUtf8(std::string_view utf8, char16_t* out) noexcept {
  return Decode(utf8, out, nullptr);
}

std::size_t DecodeUtf8(std::string_view utf8, char16_t* out, std::size_t& invalid) noexcept {
  return Decode(utf8, out, &invalid);
}

void AppendUtf8ToUtf16(std::string_view utf8, std::u16string& out) {
  const std::size_t old = out.size();
  out.resize(old + utf8.size());
  out.resize(old + DecodeUtf8(utf8, out.data() + old));
}

std::size_t CompleteUtf8Prefix(std::string_view utf8) noexcept {
  // A maximal invalid subsequence never reaches past a byte that starts a sequence, and no
  // sequence is longer than four bytes, so only a lead byte among the last four can start
  // one that goes on.
  const std::size_t n = utf8.size();
  for (std::size_t k = 1; k <= 4 && k <= n; ++k) {
    const auto byte = static_cast<unsigned char>(utf8[n - k]);
    if (byte < 0x80) return n - k + 1;
    if (!IsContinuation(byte)) return n - k;
  }
  return n;
}

std::size_t Utf16LengthOfUtf8(std::string_view utf8) {
  // Decoded a block at a time into a buffer that stays in the cache.
  constexpr std::size_t kBlock = 16384;
  char16_t units[kBlock];
  std::size_t length = 0;
  while (!utf8.empty()) {
    // At least kBlock - 4 bytes when the text goes on.
    const std::size_t take =
        utf8.size() > kBlock ? CompleteUtf8Prefix(utf8.substr(0, kBlock)) : utf8.size();
    length += DecodeUtf8(utf8.substr(0, take), units);
    utf8.remove_prefix(take);
  }
  return length;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  AppendUtf8ToUtf16(utf8, out);
  return out;
}

void AppendUtf16ToUtf8(std::u16string_view utf16, std::string& out) {
  const std::size_t start = out.size();
  // Room for the worst case (three bytes a unit) when that is small, else for the exact
  // length, so a large text never takes three times its size even for a moment.
  constexpr std::size_t kRoomAtOnce = std::size_t{1} << 16;
  out.resize(start + (utf16.size() <= kRoomAtOnce ? 3 * utf16.size() : Utf8Length(utf16)));
  const std::size_t bytes = EncodeUtf8(utf16, reinterpret_cast<std::uint8_t*>(out.data() + start));
  out.resize(start + bytes);
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  AppendUtf16ToUtf8(utf16, out);
  return out;
}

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
    out = EncodeCodePoint(cp, out);
  }
  return static_cast<std::size_t>(out - first);
}

// One byte per unit, one more from U+0080 and another from U+0800; surrogates (rare) are
// counted by the exact rule.
std::size_t Utf8Length(std::u16string_view text) noexcept {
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
    if (surrogates[k] != 0) return CountUtf8Bytes(text);
  }
#endif
  for (; i < n; ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDFFF) return CountUtf8Bytes(text);
    extra += (c >= 0x80) + (c >= 0x800);
  }
  return n + extra;
}

std::u16string AsciiToUtf16(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace quillmere::utf
