#include "platform/utf.h"

#include "platform/simd_scan.h"

namespace quillmere::utf {

namespace {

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
  out.reserve(out.size() + utf16.size());
  const std::size_t n = utf16.size();
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = utf16[i];
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  AppendUtf16ToUtf8(utf16, out);
  return out;
}

std::size_t Utf8Length(std::u16string_view utf16) noexcept {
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

std::u16string AsciiToUtf16(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace quillmere::utf
