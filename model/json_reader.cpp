#include "model/json_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_object.h"
#include "platform/decimal_quotient.h"
#include "platform/hex_digit.h"
#include "platform/powers_of_ten.h"
#include "platform/simd_scan.h"
#include "platform/utf.h"

namespace quillmere::json {

// =======================================================================================
// Errors and progress
// =======================================================================================

namespace {

std::u16string NumberText(std::int64_t value) {
  return utf::AsciiToUtf16(std::to_string(value));
}

std::u16string WithLocation(std::u16string_view message, std::int32_t line, std::int32_t column) {
  std::u16string text(message);
  if (line > 0) text += u" (" + NumberText(line) + u", " + NumberText(column) + u")";
  return text;
}

}  // namespace

EJsonParserException::EJsonParserException(std::u16string_view message, std::int32_t line_num,
                                           std::int32_t column, std::ptrdiff_t position)
    : EJsonException(WithLocation(message, line_num, column)),
      FLineNum(line_num),
      FColumn(column),
      FPosition(position) {}

TJsonReader::TJsonReader(std::ptrdiff_t size, TJsonReaderProgressRec* progress)
    : FSize(size), FProgress(progress) {
  if (FProgress != nullptr && FProgress->Progress != nullptr) {
    FProgress->Progress(FProgress->Data, 0, 0, size);
  }
}

void TJsonReader::ReportFinished() {
  if (FLook.Kind == jtkEof && FProgress != nullptr && FProgress->Progress != nullptr) {
    FProgress->Progress(FProgress->Data, 100, FSize, FSize);
  }
}

void TJsonReader::FailAt(std::u16string_view message, std::ptrdiff_t offset) {
  const std::ptrdiff_t column = offset - LineStartOffset() + 1;
  throw EJsonParserException(message, FLineNum, static_cast<std::int32_t>(column), offset);
}

void TJsonReader::FailExpected(TJsonTokenKind kind) {
  std::u16string message;
  if (FLook.Kind == jtkEof) {
    message =
        u"Unexpected end of file where " + std::u16string(TokenNames[kind]) + u" was expected";
  } else {
    message = u"Expected " + std::u16string(TokenNames[kind]) + u" but found " +
              std::u16string(TokenNames[FLook.Kind]);
  }
  FailAt(message, CurrentOffset());
}

void TJsonReader::ReportProgress(std::ptrdiff_t position) {
  if (FProgress->Progress == nullptr) return;
  if (FProgress->Threshold == 0) {
    const std::ptrdiff_t percentage = FSize == 0 ? 0 : position * 100 / FSize;
    if (percentage != FLastProgressValue) {
      FLastProgressValue = percentage;
      FProgress->Progress(FProgress->Data, static_cast<std::int32_t>(percentage), position, FSize);
    }
  } else if (FProgress->Threshold > 0) {
    if (position - FLastProgressValue >= FProgress->Threshold) {
      FLastProgressValue = position;
      const std::ptrdiff_t percentage = FSize == 0 ? 0 : position * 100 / FSize;
      FProgress->Progress(FProgress->Data, static_cast<std::int32_t>(percentage), position, FSize);
    }
  }
}

// =======================================================================================
// Character units
//
// The two readers differ in what counts as white space and in how a run of units becomes
// UTF-16 text; everything else is shared by the template below.
// =======================================================================================

namespace {

template <class Unit>
struct UnitTraits;

template <>
struct UnitTraits<unsigned char> {
  static constexpr int kSize = 1;
  // Only TAB, LF, CR and space; every other byte starts a token.
  static bool IsSpace(unsigned char c) noexcept { return c == ' ' || c == '\t'; }
};

template <>
struct UnitTraits<char16_t> {
  static constexpr int kSize = 2;
  // Every unit up to 32 (control characters included); LF and CR still count lines.
  static bool IsSpace(char16_t c) noexcept { return c <= 32 && c != '\n' && c != '\r'; }
};

// Decimal digits eight at a time (little-endian hosts).
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The value of the `count` (1..8) decimal digits at `p`; eight bytes must be readable.
inline std::uint32_t DigitsValue8(const unsigned char* p, int count) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  // The digits move to the top bytes, with '0' bytes in front of them (two shifts: none
  // of 64 bits when all eight are digits).
  v = v << (8 * (8 - count)) | (0x3030303030303030ull >> (8 * count - 1) >> 1);
  v -= 0x3030303030303030ull;
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) +
       (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
      32;
  return static_cast<std::uint32_t>(v);
}

// The leading digits of the eight bytes at `p`, at most `limit` (1..8) of them: their count
// (0 when the first byte is no digit) and their value. Bytes after the first non-digit are
// never interpreted (borrows and carries only run towards later bytes).
inline int LeadingDigits(const unsigned char* p, int limit, std::uint32_t& value) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  const std::uint64_t t = v - 0x3030303030303030ull;
  const std::uint64_t non_digit = (t | (t + 0x7676767676767676ull)) & 0x8080808080808080ull;
  int count = non_digit == 0 ? 8 : std::countr_zero(non_digit) / 8;
  if (count > limit) count = limit;
  if (count == 0) return 0;
  value = DigitsValue8(p, count);
  return count;
}

#if QUILLMERE_SSE2
// Sixteen zero bytes, then sixteen bytes of all ones.
alignas(32) constexpr unsigned char kTailMask[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The value of the `count` (0..16) decimal digits that end at `last`; the sixteen bytes
// before `last` must be readable (the digits and text already scanned before them).
inline std::uint64_t DigitsValue16(const unsigned char* last, int count) noexcept {
  const __m128i w = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last - 16)),
                                 _mm_set1_epi8('0'));
  // Sixteen bytes of kTailMask from `count`: zero bytes, then `count` bytes of all ones.
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTailMask + count));
  const __m128i digits = _mm_and_si128(w, keep);
  // Pairs, then groups of four, then of eight digits, most significant first.
  const __m128i zero = _mm_setzero_si128();
  const __m128i tens = _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1);
  const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tens),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens));
  const __m128i quads = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
  const __m128i octets = _mm_madd_epi16(_mm_packs_epi32(quads, quads),
                                        _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
  const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(octets));
  const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(octets, 4)));
  return std::uint64_t{high} * 100000000u + low;
}

// Which of the sixteen bytes at `p` are digits (one bit per byte).
inline std::uint32_t DigitMask(const unsigned char* p) noexcept {
  // A digit is a byte whose distance from '0' is at most 9, unsigned.
  const __m128i from_zero =
      _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero);
  return static_cast<std::uint32_t>(_mm_movemask_epi8(digit));
}

// The leading digits of the sixteen bytes at `p`: their count (0..16) and value. The sixteen
// bytes before `p` must be readable.
inline int LeadingDigits16(const unsigned char* p, std::uint64_t& value) noexcept {
  const int count = std::countr_one(DigitMask(p));
  value = DigitsValue16(p + count, count);
  return count;
}
#endif

[[maybe_unused]] inline int LeadingDigits(const char16_t*, int, std::uint32_t&) noexcept {
  return 0;
}

// Converts a run of units without escapes into [out, ...) and returns the end of the output.
// UTF-8 never yields more UTF-16 units than it has bytes.
inline char16_t* ConvertUnits(const unsigned char* first, const unsigned char* last,
                              char16_t* out) noexcept {
  const auto n = static_cast<std::size_t>(last - first);
  const std::size_t ascii = simd::AsciiPrefix(first, last);
  simd::WidenAscii(first, ascii, out);
  if (ascii == n) return out + n;
  const std::string_view rest(reinterpret_cast<const char*>(first + ascii), n - ascii);
  return out + ascii + utf::DecodeUtf8(rest, out + ascii);
}

inline char16_t* ConvertUnits(const char16_t* first, const char16_t* last, char16_t* out) noexcept {
  const auto n = static_cast<std::size_t>(last - first);
  if (n != 0) std::memcpy(out, first, n * sizeof(char16_t));
  return out + n;
}

// The strings of the document come from the block pool: they mostly die with it.
constexpr TJsonStringSource kPool = TJsonStringSource::Pool;

template <class Unit>
inline TJsonString MakeString(const Unit* first, const Unit* last) {
  const auto n = static_cast<std::size_t>(last - first);
  if (n == 0) return TJsonString();
  TJsonStringBuffer buffer(n, kPool);
  char16_t* end = ConvertUnits(first, last, buffer.Data());
  return buffer.Finish(static_cast<std::size_t>(end - buffer.Data()));
}

// The kind of a one-unit token, or jtkEof for any other unit.
constexpr TJsonTokenKind PunctuationKind(char32_t c) noexcept {
  switch (c) {
    case '{':
      return jtkLBrace;
    case '}':
      return jtkRBrace;
    case '[':
      return jtkLBracket;
    case ']':
      return jtkRBracket;
    case ',':
      return jtkComma;
    case ':':
      return jtkColon;
    default:
      return jtkEof;
  }
}

constexpr bool IsDigit(char32_t c) noexcept {
  return c >= '0' && c <= '9';
}
constexpr bool IsLetter(char32_t c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Powers of ten for the fraction and the exponent; exact in the 64-bit mantissa of long
// double up to 10^18.
constexpr std::uint64_t kTwoTo53 = std::uint64_t{1} << 53;
constexpr std::uint64_t kNoExactInteger = ~std::uint64_t{0};
constexpr double kPow10Double[19] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                     1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
constexpr long double kPow10Long[19] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                        1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                        1e14L, 1e15L, 1e16L, 1e17L, 1e18L};

// An exact integer part (below 2^53) plus the fraction of `k` (0..18) digits `d`: the sum
// in extended precision, rounded to double. When all digits form an integer below 2^53,
// one division of two exact doubles gives the correctly rounded value; up to 2^64 a
// multiplication gives what the sum gives, in all but near-halfway cases.
inline double WithFraction(std::uint64_t integer, std::uint64_t d, int k) {
  std::uint64_t all_digits = 0;
  if (!__builtin_mul_overflow(integer, kPowersOfTen[k], &all_digits) &&
      !__builtin_add_overflow(all_digits, d, &all_digits)) {
    if (all_digits < kTwoTo53) return static_cast<double>(all_digits) / kPow10Double[k];
    double result;
    if (k > 0 && NearestDecimalQuotient(all_digits, k, result)) return result;
  }
  return static_cast<double>(static_cast<long double>(integer) +
                             static_cast<long double>(d) / kPow10Long[k]);
}

}  // namespace

// =======================================================================================
// Lexer
// =======================================================================================

template <class Unit>
TJsonUnitReader<Unit>::TJsonUnitReader(const Unit* text, std::ptrdiff_t length,
                                       TJsonReaderProgressRec* progress)
    : TJsonReader(length * UnitTraits<Unit>::kSize, progress),
      FStart(text),
      FText(text),
      FTextEnd(text + length) {}

template <class Unit>
bool TJsonUnitReader<Unit>::NextToken() {
  const Unit* p = FText;
  const Unit* const end = FTextEnd;
  for (;;) {
    if (p == end) {
      FText = end;
      FLook.Kind = jtkEof;
      return false;
    }
    // A run of spaces goes in steps of many (indentation after a line feed); a single one
    // (after a colon or a comma) costs no step.
    if (UnitTraits<Unit>::IsSpace(*p)) {
      ++p;
      if (p < end && *p == ' ') p = simd::SkipWhileEqual(p, end, Unit{' '});
    } else if (*p == '\n') {
      ++FLineNum;
      FLineStart = ++p;
      if (p < end && *p == ' ') p = simd::SkipWhileEqual(p, end, Unit{' '});
    } else if (*p == '\r') {
      ++FLineNum;
      ++p;
      if (p < end && *p == '\n') ++p;
      FLineStart = p;
    } else {
      break;
    }
  }
  FTokenStart = p;
  const bool name = FNameContext;
  FNameContext = false;
  FLookInterned = false;
  if (const TJsonTokenKind punctuation = PunctuationKind(*p); punctuation != jtkEof) {
    FLook.Kind = punctuation;
    FText = p + 1;
    return true;
  }
  if (*p == '"') {
    ScanString(p, name);
  } else if (IsDigit(*p) || *p == '-' || *p == '.') {
    ScanNumber(p);
  } else {
    ScanWord(p);
  }
  if (FProgress != nullptr) ReportProgress((FText - FStart) * UnitTraits<Unit>::kSize);
  return true;
}

template <class Unit>
void TJsonUnitReader<Unit>::ScanString(const Unit* at, bool name) {
  const Unit* const quote = at;
  const Unit* const end = FTextEnd;
  const Unit* first_escape = nullptr;
  // Units that can neither end the string nor start an escape are passed over in blocks.
  const Unit* p = simd::FindFirstOf(at + 1, end, '"', '\\', '\n', '\r');
  // One scan finds the end and the first escape.
  for (;;) {
    if (p >= end) {
      FText = quote;
      FailAt(u"String not closed", quote - FStart);
    }
    const Unit c = *p;
    if (c == '"' || c == '\n' || c == '\r') break;
    if (c == '\\') {
      if (first_escape == nullptr) first_escape = p;
      p += 2;
      continue;
    }
    ++p;
  }
  if (first_escape == nullptr) {
    if (name) {
      FLook.S = LookupName(quote + 1, p);
      FLookInterned = true;
    } else {
      FLook.S = MakeStringValue(quote + 1, p);
    }
  } else {
    FLook.S = DecodeEscapes(quote + 1, p, first_escape);
  }
  FLook.Kind = jtkString;
  if (*p == '"') {
    FText = p + 1;
  } else {
    FText = p;
    FailAt(u"Invalid character in string", p - FStart);
  }
}

// A string value without escapes. Text with non-ASCII bytes is decoded into the scratch
// buffer first, so that its block has the exact size (UTF-8 of most scripts takes two or
// three bytes per unit).
template <class Unit>
TJsonString TJsonUnitReader<Unit>::MakeStringValue(const Unit* first, const Unit* last) {
  if constexpr (sizeof(Unit) == 1) {
    const auto n = static_cast<std::size_t>(last - first);
    const std::size_t ascii = simd::AsciiPrefix(first, last);
    if (ascii != n) {
      if (FScratch.size() < n) FScratch.resize(std::max(n, 2 * FScratch.size()));
      const char16_t* end = ConvertUnits(first, last, FScratch.data());
      return MakeString(FScratch.data(), end);
    }
    if (n == 0) return TJsonString();
    TJsonStringBuffer buffer(n, kPool);
    simd::WidenAscii(first, n, buffer.Data());
    return buffer.Finish(n);
  } else {
    return MakeString(first, last);
  }
}

namespace {

// Whether the bytes between the first and the last eight of two texts of `bytes` (above
// 16) bytes are equal.
template <class Unit>
bool SameMiddle(const Unit* a, const Unit* b, std::size_t bytes) noexcept {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  if (bytes > 32) return std::memcmp(x + 8, y + 8, bytes - 16) == 0;
  std::uint64_t words[4];
  std::memcpy(&words[0], x + 8, 8);
  std::memcpy(&words[1], x + bytes - 16, 8);
  std::memcpy(&words[2], y + 8, 8);
  std::memcpy(&words[3], y + bytes - 16, 8);
  return words[0] == words[2] && words[1] == words[3];
}

}  // namespace

// The interned form of a member name without escapes. Equal raw text always decodes to
// the same name, so the raw text can key the cache.
template <class Unit>
TJsonString TJsonUnitReader<Unit>::LookupName(const Unit* first, const Unit* last) {
  const auto n = static_cast<std::size_t>(last - first);
  const std::size_t bytes = n * sizeof(Unit);
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  if (bytes >= 8) {
    std::memcpy(&head, first, 8);
    std::memcpy(&tail, reinterpret_cast<const unsigned char*>(first) + bytes - 8, 8);
  } else if (kLittleEndian && bytes > 0 && (FTextEnd - first) * sizeof(Unit) >= 8) {
    // A short name followed by at least the rest of eight bytes of text: one load, the
    // bytes after the name masked off (no copy of a variable length to read back).
    std::memcpy(&head, first, 8);
    head &= ~std::uint64_t{0} >> (64 - 8 * bytes);
  } else if (bytes > 0) {
    std::memcpy(&head, first, bytes);
  }
  // A product carries the differences of its factor's bits upward only, so the set is
  // taken from the top bits: names that differ only in their last bytes (the top bytes of
  // `tail`: "field_001", "field_002") then land in different sets.
  const std::uint64_t mixed = ((head ^ n) * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full);
  if (FNameCache == nullptr) {
    FNameCache = std::make_unique<TNameCacheEntry[]>(kNameCacheSize);
    FUsedSetMarks = std::make_unique<bool[]>(kNameCacheSets);
    FUsedSets.reserve(kNameCacheSets);
  }
  // Two entries per set: the names of one kind of record rarely evict each other.
  const std::size_t set_index = static_cast<std::size_t>(mixed >> (64 - kNameCacheSetBits));
  TNameCacheEntry* const set = &FNameCache[2 * set_index];
  for (int way = 0; way < 2; ++way) {
    TNameCacheEntry& entry = set[way];
    // The first and last eight bytes compare names of up to 16 bytes completely, and the
    // words at 8 and 16 bytes from the end those of up to 32.
    if (entry.Length == n && entry.Head == head && entry.Tail == tail && entry.Units != nullptr &&
        (bytes <= 16 || SameMiddle(entry.Raw, first, bytes))) {
      ++entry.Pending;
      return TJsonString::AdoptRaw(entry.Units);
    }
  }
  return LookupNameMiss(first, last, set, head, tail);
}

// A name that missed the cache: decoded into the scratch buffer and looked up in the
// table first, so that a name seen before costs no allocation; then cached. Kept out of
// LookupName, whose hits then need few registers.
template <class Unit>
TJsonString TJsonUnitReader<Unit>::LookupNameMiss(const Unit* first, const Unit* last,
                                                  TNameCacheEntry* set, std::uint64_t head,
                                                  std::uint64_t tail) {
  const auto n = static_cast<std::size_t>(last - first);
  if (FScratch.size() < n) FScratch.resize(std::max(n, 2 * FScratch.size()));
  const char16_t* units = FScratch.data();
  const char16_t* units_end = ConvertUnits(first, last, FScratch.data());
  bool held = false;
  TJsonString result =
      FIdents.InternView({units, static_cast<std::size_t>(units_end - units)}, &held);
  // Only a name the table holds may be cached: the cache's uncounted references rely on it.
  if (held) {
    // The newest name goes first; the older of the two leaves.
    TJsonString::AddRefs(set[1].Units, set[1].Pending);
    set[1] = set[0];
    set[0] = {first, n, head, tail, result.Data(), 0};
    const auto set_index = static_cast<std::size_t>(set - FNameCache.get()) / 2;
    if (!FUsedSetMarks[set_index]) {
      FUsedSetMarks[set_index] = true;
      FUsedSets.push_back(static_cast<std::uint16_t>(set_index));  // within the room reserved
    }
  }
  return result;
}

// Every entry is in a listed set: the set was listed when the entry was put there.
template <class Unit>
void TJsonUnitReader<Unit>::SettleNameCache() noexcept {
  if (FNameCache == nullptr) return;
  for (const std::uint16_t set : FUsedSets) {
    for (std::size_t way = 0; way < 2; ++way) {
      TNameCacheEntry& entry = FNameCache[2 * set + way];
      if (entry.Pending != 0) {
        TJsonString::AddRefs(entry.Units, entry.Pending);
        entry.Pending = 0;
      }
    }
  }
}

template <class Unit>
char16_t* TJsonUnitReader<Unit>::ConvertRun(const Unit* first, const Unit* last, char16_t* out) {
  return ConvertUnits(first, last, out);
}

template <class Unit>
std::uint32_t TJsonUnitReader<Unit>::HexValue(const Unit* p) {
  // A unit that is no digit leaves it to the loop below, which names it.
  if (const int value = HexQuadValue(p); value >= 0) return static_cast<std::uint32_t>(value);
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<char32_t>(p[i]);
    const int digit = HexDigitValue(c);
    if (digit < 0) {
      // The byte of the UTF-8 reader is shown as the character of that code.
      const std::u16string unit(1, static_cast<char16_t>(c));
      FailAt(u"Invalid hex number \"" + unit + u"\"", p + i - FStart);
    }
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Escapes only ever shorten the text and UTF-8 never widens into more UTF-16 units than it
// has bytes, so a scratch buffer as long as the raw text holds the result.
template <class Unit>
TJsonString TJsonUnitReader<Unit>::DecodeEscapes(const Unit* first, const Unit* last,
                                                 const Unit* first_escape) {
  // The string's own block then gets the exact size: a pool block is never shrunk in
  // place, and escaped text can take six times the bytes of its decoded length.
  const auto n = static_cast<std::size_t>(last - first);
  if (FScratch.size() < n) FScratch.resize(std::max(n, 2 * FScratch.size()));
  char16_t* const start = FScratch.data();
  char16_t* out = ConvertRun(first, first_escape, start);
  const Unit* p = first_escape;
  while (p < last) {
    if (*p != '\\') {
      const Unit* run = p;
      p = simd::FindFirstOf(p, last, Unit{'\\'});
      out = ConvertRun(run, p, out);
      continue;
    }
    // The scan guarantees a unit after every backslash inside the string.
    const Unit c = p[1];
    p += 2;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        *out++ = static_cast<char16_t>(c);
        break;
      case 'b':
        *out++ = u'\b';
        break;
      case 'f':
        *out++ = u'\f';
        break;
      case 'n':
        *out++ = u'\n';
        break;
      case 'r':
        *out++ = u'\r';
        break;
      case 't':
        *out++ = u'\t';
        break;
      case 'u':
        // Fewer than four units left: the backslash and the u are dropped.
        if (last - p >= 4) {
          *out++ = static_cast<char16_t>(HexValue(p));
          p += 4;
        }
        break;
      default:
        // Any other unit stands for itself (a non-ASCII UTF-8 sequence is decoded as text).
        p -= 1;
        if constexpr (sizeof(Unit) == 1) {
          if (c >= 0x80) break;
        }
        *out++ = static_cast<char16_t>(c);
        ++p;
        break;
    }
  }
  return MakeString(static_cast<const char16_t*>(start), static_cast<const char16_t*>(out));
}

// Numbers of up to nine integer digits and up to sixteen fraction digits without an
// exponent, the common forms, measured from the digit mask of the 32 bytes at their start:
// no step waits for the byte found by the step before. MeasureShortNumber fills `Span` and
// returns true, or returns false for any other form and leaves it to the general scan.
// `First` is the sign or the first digit.
template <class Unit>
bool TJsonUnitReader<Unit>::MeasureShortNumber(const Unit* start, TNumberSpan& span) const {
#if QUILLMERE_SSE2
  if constexpr (sizeof(Unit) == 1) {
    const bool negative = *start == '-';
    const Unit* const P = start + (negative ? 1 : 0);
    // 32 bytes from the first digit and 16 before it are text.
    if (FTextEnd - P < 32 || P - FStart < 16) return false;
    const std::uint32_t digits = DigitMask(P) | DigitMask(P + 16) << 16;
    const int integer_digits = std::countr_one(digits);
    // A leading zero ends the integer part: left to the general scan.
    if (integer_digits == 0 || integer_digits > 9 || (*P == '0' && integer_digits > 1)) {
      return false;
    }
    span.Digits = P;
    span.IntegerDigits = integer_digits;
    span.Negative = negative;
    if (P[integer_digits] != '.') {
      if ((P[integer_digits] | 0x20) == 'e') return false;
      span.FractionDigits = -1;
      span.End = P + integer_digits;
      return true;
    }
    const int first = integer_digits + 1;
    const int fraction_digits = std::countr_one(digits >> first);
    const int stop = first + fraction_digits;
    if (fraction_digits == 0 || fraction_digits > 16 || (P[stop] | 0x20) == 'e') return false;
    span.FractionDigits = fraction_digits;
    span.End = P + stop;
    return true;
  }
#endif
  (void)start;
  (void)span;
  return false;
}

// The value of a measured number: an int (`IsFloat` false) or a double.
template <class Unit>
typename TJsonUnitReader<Unit>::TShortValue TJsonUnitReader<Unit>::ShortNumberValue(
    const TNumberSpan& span) noexcept {
  TShortValue value{false, 0, 0.0};
#if QUILLMERE_SSE2
  if constexpr (sizeof(Unit) == 1) {
    const Unit* const P = span.Digits;
    const int integer_digits = span.IntegerDigits;
    const std::uint32_t integer =
        integer_digits <= 8 ? DigitsValue8(P, integer_digits)
                            : DigitsValue8(P, 8) * 10 + static_cast<std::uint32_t>(P[8] - '0');
    if (span.FractionDigits < 0) {
      value.I = span.Negative ? static_cast<std::int32_t>(0u - integer)
                              : static_cast<std::int32_t>(integer);
      return value;
    }
    const double f =
        WithFraction(integer, DigitsValue16(span.End, span.FractionDigits), span.FractionDigits);
    value.IsFloat = true;
    value.F = span.Negative ? -f : f;
  }
#endif
  (void)span;
  return value;
}

// A short number at `First` (sign or first digit) measured and converted into the
// look-ahead, FText after it; false, having changed nothing, for other forms. One copy
// of the inline steps for the token paths.
template <class Unit>
bool TJsonUnitReader<Unit>::ScanShortNumber(const Unit* first) {
  TNumberSpan span;
  if (!MeasureShortNumber(first, span)) return false;
  const TShortValue value = ShortNumberValue(span);
  if (value.IsFloat) {
    FLook.Kind = jtkFloat;
    FLook.F = value.F;
  } else {
    FLook.Kind = jtkInt;
    FLook.L = 0;
    FLook.I = value.I;
  }
  FText = span.End;
  return true;
}

// The next token as NextToken reads it when it is a short number right at the current
// unit, as in arrays of numbers; false, having changed nothing, otherwise. The current
// unit is a digit or a minus sign.
template <class Unit>
bool TJsonUnitReader<Unit>::NextShortNumber() {
  const Unit* const start = FText;
  if (!ScanShortNumber(start)) return false;
  FTokenStart = start;
  FNameContext = false;
  FLookInterned = false;
  if (FProgress != nullptr) ReportProgress((FText - FStart) * UnitTraits<Unit>::kSize);
  return true;
}

// Whether a number may start at `p` (a digit or a minus sign).
template <class Unit>
bool TJsonUnitReader<Unit>::NumberStartsAt(const Unit* p) const noexcept {
  return p < FTextEnd && (IsDigit(*p) || *p == '-');
}

namespace {

// The steps of the general number scan, from the integer part's first digit on. Each one
// takes the unit it starts at and the text's end and gives the unit after what it read.

// The value of an integer part that its measuring step did not find.
constexpr std::uint32_t kNoShortValue = ~std::uint32_t{0};

// The integer part from its first digit at `p` (a leading zero is the whole part): the
// unit after its digits. `short_value` gets its value when the measuring step found it
// (UTF-8, up to seven digits), else kNoShortValue.
template <class Unit>
const Unit* ScanIntegerDigits(const Unit* p, const Unit* end, std::uint32_t& short_value) noexcept {
  short_value = 0;
  if (*p == '0') return p + 1;
  int count = 0;
  if constexpr (kLittleEndian && sizeof(Unit) == 1) {
    if (end - p >= 8) count = LeadingDigits(p, 8, short_value);
  }
  if (count > 0 && count < 8) return p + count;  // the whole integer part, value known
  short_value = kNoShortValue;
  ++p;
  while (p < end && IsDigit(*p)) ++p;
  return p;
}

// The value of the integer part [digits, last) of up to nine digits, `short_value` as
// ScanIntegerDigits gave it.
template <class Unit>
std::uint32_t SmallIntegerValue(const Unit* digits, const Unit* last,
                                std::uint32_t short_value) noexcept {
  if (short_value != kNoShortValue) return short_value;
  std::uint32_t v = 0;
  for (const Unit* q = digits; q < last; ++q) v = v * 10 + static_cast<std::uint32_t>(*q - '0');
  return v;
}

// The value of the integer part [digits, last) of more than nine digits in `value`; false
// when it does not fit 64 bits.
template <class Unit>
bool LargeIntegerValue(const Unit* digits, const Unit* last, std::uint64_t& value) noexcept {
  if constexpr (kLittleEndian && sizeof(Unit) == 1) {
    // Up to nineteen digits (below 10^19 < 2^64: nothing to check) eight at a time: the
    // leading 2..8 digits, then groups of eight; every read lies within the digits.
    const auto n = static_cast<int>(last - digits);
    if (n <= 19) {
      const int head = n % 8 == 0 ? 8 : n % 8;
      std::uint64_t v = DigitsValue8(digits, head);
      for (const Unit* q = digits + head; q < last; q += 8) {
        v = v * 100000000 + DigitsValue8(q, 8);
      }
      value = v;
      return true;
    }
  }
  if (last - digits > 20) return false;
  std::uint64_t v = 0;
  for (const Unit* q = digits; q < last; ++q) {
    if (__builtin_mul_overflow(v, 10u, &v) ||
        __builtin_add_overflow(v, static_cast<std::uint64_t>(*q - '0'), &v)) {
      return false;
    }
  }
  value = v;
  return true;
}

// The integer part [digits, last) that does not fit 64 bits, summed as a double.
template <class Unit>
double HugeIntegerValue(const Unit* digits, const Unit* last) noexcept {
  double f = 0;
  for (const Unit* q = digits; q < last; ++q) f = f * 10 + (*q - '0');
  return f;
}

// The token of an integer of `n` (above nine) digits whose magnitude `v` fits 64 bits: an
// int64 (jtkLong, or jtkInt for a negative one that fits 32 bits), else for a positive one
// a uint64 (jtkULong). False, leaving `look` as it was, when neither holds it: it is read
// as a float then.
bool SetLargeInteger(TJsonToken& look, std::uint64_t v, std::size_t n, bool negative) noexcept {
  constexpr std::uint64_t kSignBit = 0x8000000000000000ull;
  if (n <= 18 || (n == 19 && v < kSignBit)) {
    look.L = 0;
    if (!negative) {
      look.Kind = jtkLong;
      look.L = static_cast<std::int64_t>(v);
    } else if (v <= 2147483647u) {
      look.Kind = jtkInt;
      look.I = -static_cast<std::int32_t>(v);
    } else {
      look.Kind = jtkLong;
      look.L = -static_cast<std::int64_t>(v);
    }
    return true;
  }
  if (negative) return false;
  look.Kind = jtkULong;
  look.U = v;
  return true;
}

// The fraction's digits from the unit after the point, `p`: the unit after them. Up to 18
// of them go into `d` (their count into `k`), the rest are skipped. `start` is the text's
// start (UTF-8 reads sixteen bytes before `p` in one step).
template <class Unit>
const Unit* ScanFractionDigits(const Unit* p, [[maybe_unused]] const Unit* start, const Unit* end,
                               std::uint64_t& d, int& k) noexcept {
  d = 0;
  k = 0;
  if constexpr (kLittleEndian && sizeof(Unit) == 1) {
#if QUILLMERE_SSE2
    // Sixteen digits in one step inside the text (the bytes before the fraction are read
    // again by the step).
    bool ended = false;  // the digits ended within the step
    if (end - p >= 16 && p - start >= 16) {
      k = LeadingDigits16(p, d);
      p += k;
      ended = k < 16;
    }
#else
    constexpr bool ended = false;
#endif
    // Up to eight digits per step while eight bytes remain to be loaded.
    while (!ended && k < 18 && end - p >= 8) {
      std::uint32_t chunk;
      const int count = LeadingDigits(p, 18 - k, chunk);
      if (count == 0) break;
      d = d * kPowersOfTen[count] + chunk;
      k += count;
      p += count;
      if (count < 8) break;
    }
  }
  while (p < end && IsDigit(*p) && k < 18) {
    d = d * 10 + static_cast<std::uint64_t>(*p - '0');
    ++k;
    ++p;
  }
  while (p < end && IsDigit(*p)) ++p;
  return p;
}

// An integer part `f` plus the fraction of `k` digits `d`: exact when the integer part is
// (`exact_integer` below 2^53), else the plain sum in extended precision.
inline double AddFraction(double f, std::uint64_t exact_integer, std::uint64_t d, int k) {
  return exact_integer != kNoExactInteger
             ? WithFraction(exact_integer, d, k)
             : static_cast<double>(static_cast<long double>(f) +
                                   static_cast<long double>(d) / kPow10Long[k]);
}

// An exponent as read after its "e": where it ends, its value (saturated at 308) and
// sign. Not `Valid` when no digit follows the "e" and its sign; `End` is then where the
// scan stopped.
template <class Unit>
struct TExponent {
  const Unit* End;
  int Value;
  bool Negative;
  bool Valid;
};

template <class Unit>
TExponent<Unit> ScanExponent(const Unit* p, const Unit* end) noexcept {
  if (p == end) return {end, 0, false, false};
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (p == end || !IsDigit(*p)) return {p, 0, negative, false};
  // The exponent saturates at 308, however many digits follow.
  int e = 0;
  while (p < end && IsDigit(*p)) {
    if (e < 1000) e = e * 10 + (*p - '0');
    ++p;
  }
  if (e > 308) e = 308;
  return {p, e, negative, true};
}

// `f` times (or, when `negative`, over) 10^e, e at most 308.
inline double ScaleByPowerOfTen(double f, int e, bool negative) noexcept {
  // The scale is built in extended precision: rounding it to double at every step would
  // leave it ulps away from 10^e, and 1e308 would not read as 1e308.
  long double m = 1.0L;
  while (e >= 50) {
    m *= 1e50L;
    e -= 50;
  }
  while (e >= 18) {
    m *= 1e18L;
    e -= 18;
  }
  m *= kPow10Long[e];
  return negative ? static_cast<double>(static_cast<long double>(f) / m)
                  : static_cast<double>(static_cast<long double>(f) * m);
}

}  // namespace

// The general number scan, for every form the short one leaves: an integer part, an
// optional fraction, an optional exponent, each one a step above.
template <class Unit>
void TJsonUnitReader<Unit>::ScanNumber(const Unit* p) {
  const Unit* const end = FTextEnd;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
    if (p == end) {
      FLook.Kind = jtkInvalidSymbol;
      FText = end;
      return;
    }
  }
  if constexpr (sizeof(Unit) == 1) {
    if (ScanShortNumber(p - (negative ? 1 : 0))) return;
  }
  if (!IsDigit(*p)) {
    FLook.Kind = jtkInvalidSymbol;
    FText = p + 1;
    return;
  }
  const Unit* const digits = p;
  std::uint32_t short_value = 0;
  p = ScanIntegerDigits(p, end, short_value);
  const auto n = static_cast<std::size_t>(p - digits);
  const bool more = p < end && (*p == '.' || *p == 'e' || *p == 'E');
  double f;
  // The integer part when it is held exactly (below 2^53), for the fast fraction.
  std::uint64_t exact_integer = kNoExactInteger;
  if (n <= 9) {
    const std::uint32_t v = SmallIntegerValue(digits, p, short_value);
    if (!more) {
      FLook.Kind = jtkInt;
      FLook.L = 0;
      FLook.I = negative ? static_cast<std::int32_t>(0u - v) : static_cast<std::int32_t>(v);
      FText = p;
      return;
    }
    f = v;
    exact_integer = v;
  } else if (std::uint64_t v = 0; LargeIntegerValue(digits, p, v)) {
    if (!more && SetLargeInteger(FLook, v, n, negative)) {
      FText = p;
      return;
    }
    f = static_cast<double>(v);
    if (v < kTwoTo53) exact_integer = v;
  } else {
    f = HugeIntegerValue(digits, p);
  }
  if (p < end && *p == '.' && end - p > 1) {
    std::uint64_t d = 0;
    int k = 0;
    p = ScanFractionDigits(p + 1, FStart, end, d, k);
    f = AddFraction(f, exact_integer, d, k);
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    const TExponent<Unit> exponent = ScanExponent(p + 1, end);
    if (!exponent.Valid) {
      FLook.Kind = jtkInvalidSymbol;
      FText = exponent.End;
      return;
    }
    f = ScaleByPowerOfTen(f, exponent.Value, exponent.Negative);
    p = exponent.End;
  }
  FLook.Kind = jtkFloat;
  FLook.F = negative ? -f : f;
  FText = p;
}

template <class Unit>
void TJsonUnitReader<Unit>::ScanWord(const Unit* p) {
  const auto c = static_cast<char32_t>(*p);
  if (!(c == '$' || c == '_' || IsLetter(c))) {
    FLook.Kind = jtkInvalidSymbol;
    FText = p + 1;
    return;
  }
  const Unit* const start = p;
  ++p;
  while (p < FTextEnd && (IsLetter(*p) || IsDigit(*p) || *p == '_')) ++p;
  FText = p;
  const std::size_t n = static_cast<std::size_t>(p - start);
  auto is = [&](const char* word, std::size_t len) {
    if (n != len) return false;
    for (std::size_t i = 0; i < len; ++i) {
      if (static_cast<char32_t>(start[i]) != static_cast<unsigned char>(word[i])) return false;
    }
    return true;
  };
  if (is("null", 4)) {
    FLook.Kind = jtkNull;
  } else if (is("true", 4)) {
    FLook.Kind = jtkTrue;
  } else if (is("false", 5)) {
    FLook.Kind = jtkFalse;
  } else {
    FLook.Kind = jtkIdent;
    FLook.S = MakeString(start, p);
  }
}

template <class Unit>
TJsonString TJsonUnitReader<Unit>::TokenText() const {
  return MakeString(FTokenStart, FText);
}

// =======================================================================================
// Grammar
//
// The reader keeps the open containers on an explicit stack instead of recursing, so that
// deeply nested text needs heap memory only. Each step handles the look-ahead in the state
// of the innermost open container: at its start (after the opening bracket), or after one
// of its members or elements. The order of the checks reproduces a recursive-descent
// reader exactly, error messages and locations included.
// =======================================================================================

template <class Unit>
void TJsonUnitReader<Unit>::ParseMemberName() {
  if (FLook.Kind >= jtkIdent && FLook.Kind <= jtkNull) {
    // A number, true, false or null names the member by its own text.
    if (FLook.Kind != jtkString && FLook.Kind != jtkIdent) FLook.S = TokenText();
    if (FLookInterned) {
      FPropName = std::move(FLook.S);
    } else {
      FIdents.Intern(FLook.S, FPropName);
    }
    // A colon right after the name is taken straight from the text.
    if (FText < FTextEnd && *FText == ':') {
      ++FText;
      NextToken();
      return;
    }
    NextToken();
  } else {
    Require(jtkString);  // fails: names the expected token "value"
  }
  Require(jtkColon);
}

// Moves the scalar look-ahead into a fresh cell; false when the look-ahead is no value.
template <class Unit>
bool TJsonUnitReader<Unit>::InitScalar(TJsonDataValue& cell) {
  switch (FLook.Kind) {
    case jtkString:
    case jtkIdent:
      cell.InitString(std::move(FLook.S));
      return true;
    case jtkInt:
      cell.InitInt(FLook.I);
      return true;
    case jtkLong:
      cell.InitLong(FLook.L);
      return true;
    case jtkULong:
      cell.InitULong(FLook.U);
      return true;
    case jtkFloat:
      cell.InitFloat(FLook.F);
      return true;
    case jtkTrue:
    case jtkFalse:
      cell.InitBool(FLook.Kind == jtkTrue);
      return true;
    case jtkNull:
      cell.InitObject(nullptr);
      return true;
    default:
      return false;
  }
}

namespace {
constexpr bool IsScalarKind(TJsonTokenKind kind) noexcept {
  return kind == jtkIdent || (kind >= jtkString && kind <= jtkNull);
}
}  // namespace

namespace {

// The entries read so far of the containers still open, innermost last. A container's
// entries gather here until its closing bracket and then move into a container made to
// measure (TJsonBaseObject::MakeFilled): one allocation per container, no growth steps.
// The vectors keep room for one more entry before anything is read into them, so taking
// an entry never fails half-way; whatever they hold when a parse fails is released here.
struct TOpenEntries {
  std::vector<TJsonDataValue> Cells;
  std::vector<const char16_t*> Names;  // member names of the open objects, counted

  TOpenEntries() {
    Cells.reserve(64);
    Names.reserve(64);
  }
  TOpenEntries(const TOpenEntries&) = delete;
  TOpenEntries& operator=(const TOpenEntries&) = delete;
  ~TOpenEntries() {
    for (TJsonDataValue& cell : Cells) cell.ClearValue();
    for (const char16_t* name : Names) TJsonString::Release(name);
  }
  void MakeRoom() {
    if (Cells.size() == Cells.capacity()) Cells.reserve(2 * Cells.capacity());
    if (Names.size() == Names.capacity()) Names.reserve(2 * Names.capacity());
  }
};

// Out of line: the grammar's loop stays small enough for its own steps to be inlined.
[[gnu::noinline]] void AppendCells(std::vector<TJsonDataValue>& to, const TJsonDataValue* cells,
                                   std::size_t n) {
  to.insert(to.end(), cells, cells + n);
}

struct TOpenContainer {
  std::size_t FirstCell;  // its entries in TOpenEntries
  std::size_t FirstName;
  bool IsObject;
};

// The open containers around the innermost one, in 8 bytes a level whatever the depth:
// each level keeps how far the entries of the container opened in it start after its own
// (its entries so far, the placeholder included), which a container's count bounds.
class TEnclosingContainers {
 public:
  TEnclosingContainers() { FLevels.reserve(16); }
  bool Empty() const noexcept { return FLevels.empty(); }
  bool InnermostIsObject() const noexcept { return (FLevels.back().Names & kObjectBit) != 0; }
  // Room for one more level, so that Push cannot fail for want of memory.
  void MakeRoom() {
    if (FLevels.size() == FLevels.capacity()) FLevels.reserve(2 * FLevels.capacity());
  }
  // Keeps `outer` as the innermost enclosing container of `inner`, just opened in it.
  // Raises std::bad_alloc for a container too large to close (as closing it would).
  void Push(const TOpenContainer& outer, const TOpenContainer& inner) {
    const std::size_t cells = inner.FirstCell - outer.FirstCell;
    const std::size_t names = inner.FirstName - outer.FirstName;
    if (cells > kMaxDistance || names > kMaxDistance) throw std::bad_alloc();
    FLevels.push_back({static_cast<std::uint32_t>(cells),
                       static_cast<std::uint32_t>(names) | (outer.IsObject ? kObjectBit : 0)});
  }
  // Takes off the innermost enclosing container of `inner` and returns it.
  TOpenContainer Pop(const TOpenContainer& inner) noexcept {
    const TLevel level = FLevels.back();
    FLevels.pop_back();
    return {inner.FirstCell - level.Cells, inner.FirstName - (level.Names & ~kObjectBit),
            (level.Names & kObjectBit) != 0};
  }

 private:
  struct TLevel {
    std::uint32_t Cells;
    std::uint32_t Names;  // the distance, and kObjectBit for an object
  };
  static constexpr std::uint32_t kObjectBit = std::uint32_t{1} << 31;
  static constexpr std::size_t kMaxDistance = kObjectBit - 1;
  std::vector<TLevel> FLevels;
};

}  // namespace

// =======================================================================================
// Document builder
//
// What the grammar has read becomes the document here: containers are opened and closed,
// entries appended, a split tail's entries taken over. The builder knows nothing of the
// text; the grammar (TJsonUnitReader::Run) tells it what comes next.
// =======================================================================================

class TJsonDocumentBuilder {
 public:
  // Fills `data` (a container, an object when `is_object`) or, for a tail (`data` null),
  // appends the entries of the array the tail belongs to to `tail`.
  TJsonDocumentBuilder(TJsonBaseObject* data, std::vector<TJsonDataValue>* tail,
                       bool is_object) noexcept
      : FTop{0, 0, is_object}, FData(data), FTail(tail) {}
  TJsonDocumentBuilder(const TJsonDocumentBuilder&) = delete;
  TJsonDocumentBuilder& operator=(const TJsonDocumentBuilder&) = delete;

  // Whether the innermost open container is an object.
  bool InObject() const noexcept { return FTop.IsObject; }
  // Whether the container around the innermost one is an object (there is one).
  bool ParentIsObject() const noexcept { return FEnclosing.InnermostIsObject(); }

  // Room for one more entry, and before a container is opened for one more open
  // container: what follows then cannot fail half-way for want of memory.
  void MakeRoom() { FEntries.MakeRoom(); }
  void MakeRoomToOpen() { FEnclosing.MakeRoom(); }

  // Appends an entry to the innermost container (named `name` in an object, which is
  // taken) and returns its cell, reset, for the caller to set.
  TJsonDataValue& AppendEntry(TJsonString& name) {
    TJsonDataValue& cell = AppendElement();
    if (FTop.IsObject) FEntries.Names.push_back(name.ReleaseRaw());
    return cell;
  }
  // The same for an element of the innermost container, an array.
  TJsonDataValue& AppendElement() {
    TJsonDataValue& cell = FEntries.Cells.emplace_back();
    cell.Reset();
    return cell;
  }

  // Opens a container in the innermost one: the placeholder cell (a null container until
  // the closing bracket) and, in an object, the member name. A nested container counts as
  // appended once its opening bracket is taken: after an error further in, it holds what
  // was read of it.
  [[gnu::always_inline]] void Open(bool object, TJsonString& name) {
    AppendPlaceholder(object, name);
    const TOpenContainer inner{FEntries.Cells.size(), FEntries.Names.size(), object};
    FEnclosing.Push(FTop, inner);
    FTop = inner;
  }

  // Closes the innermost container; false when that was the outermost one.
  [[gnu::always_inline]] bool CloseInnermost() {
    const bool outermost = FEnclosing.Empty();
    Close(FTop, outermost);
    if (outermost) return false;
    FTop = FEnclosing.Pop(FTop);
    return true;
  }

  // After an error: every open container takes what was read of it, innermost first, so
  // each one lands in its parent's entries and the outermost one in the document.
  void CloseAll() {
    while (CloseInnermost()) {
    }
  }

  // An empty container (its closing bracket right after the opening one) as an entry of
  // the innermost container: made at once, without being opened.
  void AppendEmpty(bool object, TJsonString& name) {
    TJsonDataValue& slot = AppendPlaceholder(object, name);
    std::unique_ptr<TJsonBaseObject> empty =
        TJsonBaseObject::MakeFilled(object, nullptr, nullptr, 0);
    if (object) {
      slot.InitObject(static_cast<TJsonObject*>(empty.release()));
    } else {
      slot.InitArray(static_cast<TJsonArray*>(empty.release()));
    }
  }

  // In a list of arrays (`[[x,y],[x,y],...]`): closes the innermost array and opens the
  // next element of the array around it, another array, as closing and opening would.
  void CloseAndOpenNextArray() {
    Close(FTop, false);
    const TOpenContainer outer = FEnclosing.Pop(FTop);
    FEntries.MakeRoom();
    FEntries.Cells.emplace_back().InitArray(nullptr);
    const TOpenContainer inner{FEntries.Cells.size(), FEntries.Names.size(), false};
    FEnclosing.Push(outer, inner);  // within the capacity: one was just taken off
    FTop = inner;
  }

  // The split tail at `at`, right after a comma in the innermost container, an array:
  // its entries are appended and `end` gets the unit after its closing bracket. False,
  // changing nothing, when there is no tail to take (TJsonSplitTail::Take).
  bool TakeTail(TJsonSplitTail& split, const void* at, const void*& end) {
    return split.Take(at, FEntries.Cells, end);
  }

 private:
  // The cell of a container entry before its container is made: a null container.
  TJsonDataValue& AppendPlaceholder(bool object, TJsonString& name) {
    TJsonDataValue& slot = FEntries.Cells.emplace_back();
    if (object) {
      slot.InitObject(nullptr);
    } else {
      slot.InitArray(nullptr);
    }
    if (FTop.IsObject) FEntries.Names.push_back(name.ReleaseRaw());
    return slot;
  }

  // Moves the entries of the open container `c` into it: into the document (or the tail)
  // for the outermost one, else into a new container stored in the placeholder cell that
  // the parent took when the container was opened.
  void Close(const TOpenContainer c, bool outermost) {
    const std::size_t n = FEntries.Cells.size() - c.FirstCell;
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw std::bad_alloc();
    }
    const auto count = static_cast<std::int32_t>(n);
    const TJsonDataValue* cells = FEntries.Cells.data() + c.FirstCell;
    const char16_t* const* names = FEntries.Names.data() + c.FirstName;
    if (outermost) {
      if (FData != nullptr) {
        FData->AppendFilled(cells, names, count);
      } else {
        AppendCells(*FTail, cells, n);
      }
    } else {
      std::unique_ptr<TJsonBaseObject> child =
          TJsonBaseObject::MakeFilled(c.IsObject, cells, names, count);
      TJsonDataValue& slot = FEntries.Cells[c.FirstCell - 1];
      if (c.IsObject) {
        slot.InitObject(static_cast<TJsonObject*>(child.release()));
      } else {
        slot.InitArray(static_cast<TJsonArray*>(child.release()));
      }
    }
    // The entries belong to the container now.
    FEntries.Cells.resize(c.FirstCell);
    FEntries.Names.resize(c.FirstName);
  }

  TOpenEntries FEntries;
  // The innermost open container, kept apart from the ones around it (`FEnclosing`) so
  // that nothing just pushed is read back.
  TOpenContainer FTop;
  TEnclosingContainers FEnclosing;
  TJsonBaseObject* const FData;
  std::vector<TJsonDataValue>* const FTail;
};

// =======================================================================================
// Grammar steps and fast paths
// =======================================================================================

template <class Unit>
void TJsonUnitReader<Unit>::Parse(TJsonBaseObject& data) {
  Run(&data, nullptr);
}

template <class Unit>
void TJsonUnitReader<Unit>::Restart(const Unit* text, std::ptrdiff_t length) noexcept {
  FStart = text;
  FText = text;
  FTextEnd = text + length;
  FLineStart = nullptr;
  FTokenStart = nullptr;
  FTookSplit = false;
  FNameContext = false;
  FLookInterned = false;
  FLook.Kind = jtkEof;
  FLook.S = TJsonString();
  FLineNum = 1;
  FLastProgressValue = 0;
  FSize = length * UnitTraits<Unit>::kSize;
}

template <class Unit>
const Unit* TJsonUnitReader<Unit>::ParseTail(const Unit* from, std::vector<TJsonDataValue>& cells) {
  FText = from;
  Run(nullptr, &cells);
  return FText;
}

// Taking a split tail: after a comma that NextEntry took straight from the text inside an
// array, when the reader stands at the start the tail thread published.
template <class Unit>
bool TJsonUnitReader<Unit>::TakeSplit(TJsonDocumentBuilder& builder) {
  const void* end = nullptr;
  if (!builder.TakeTail(*FSplit, FText, end)) return false;
  FTookSplit = true;
  // The tail's closing bracket as the look-ahead, as after its last entry.
  FText = static_cast<const Unit*>(end);
  FTokenStart = FText - 1;
  FLook.Kind = jtkRBracket;
  FNameContext = false;
  FLookInterned = false;
  return true;
}

// The token after an entry of the innermost container (an object when `in_object`). A
// comma right after the entry is taken straight from the text: the look-ahead is then the
// token after it (true is returned), and a short number in an array is read at once.
template <class Unit>
bool TJsonUnitReader<Unit>::NextEntry(TJsonDocumentBuilder& builder, bool in_object) {
  if (FText < FTextEnd && *FText == ',') {
    ++FText;
    // At the start of the split tail: its entries and its closing bracket are taken.
    if (FSplit != nullptr && !in_object && FText == FSplit->Start() && TakeSplit(builder))
        [[unlikely]] {
      return false;
    }
    if (!(!in_object && NumberStartsAt(FText) && NextShortNumber())) {
      FNameContext = in_object;
      NextToken();
    }
    return true;
  }
  NextToken();
  return false;
}

// An empty container: its opening bracket `kind` (the look-ahead) right before its closing
// one, which is taken straight from the text. Made at once, leaving the reader where the
// general steps would (the closing bracket scanned, the token after it read); false,
// having changed nothing, for any other container. `after_comma` as NextEntry gives it.
template <class Unit>
bool TJsonUnitReader<Unit>::ReadEmptyContainer(TJsonDocumentBuilder& builder, TJsonTokenKind kind,
                                               bool& after_comma) {
  if (!(FText < FTextEnd && *FText == (kind == jtkLBrace ? '}' : ']'))) return false;
  FTokenStart = FText;
  ++FText;
  FNameContext = false;
  FLookInterned = false;
  builder.AppendEmpty(kind == jtkLBrace, FPropName);
  after_comma = NextEntry(builder, builder.InObject());
  return true;
}

// In a list of arrays of short numbers (`[[x,y],[x,y],...]`), at the unit `after` one of
// them (its closing bracket taken): when the next element of the enclosing array is
// another such array, closes this one, opens the next and measures its first number into
// `first`, as the general steps would, without going back to them; false, having changed
// nothing, otherwise.
template <class Unit>
bool TJsonUnitReader<Unit>::ReadOnToNextArray(TJsonDocumentBuilder& builder, const Unit* after,
                                              TNumberSpan& first) {
  if (builder.ParentIsObject() || FTextEnd - after < 2 || after[0] != ',' || after[1] != '[' ||
      !NumberStartsAt(after + 2) || !MeasureShortNumber(after + 2, first)) {
    return false;
  }
  builder.CloseAndOpenNextArray();
  return true;
}

// An array whose bracket was just taken, when a short number follows right after it, as
// in arrays of numbers: its numbers are measured in batches and then converted, so that
// the conversions of one batch, independent of each other, overlap. Leaves the reader
// exactly where the general steps would have (the array open, its numbers taken, the
// look-ahead after them); false, having changed nothing, for any other array.
// `after_comma` as NextEntry gives it.
template <class Unit>
bool TJsonUnitReader<Unit>::ReadNumberArray(TJsonDocumentBuilder& builder, bool& after_comma) {
  constexpr std::size_t kBatch = 16;
  TNumberSpan spans[kBatch];
  if (!MeasureShortNumber(FText, spans[0])) return false;
  builder.Open(false, FPropName);
  FNameContext = false;
  FLookInterned = false;
  for (;;) {
    // Numbers separated by single commas.
    std::size_t n = 1;
    while (n < kBatch) {
      const Unit* const after = spans[n - 1].End;
      if (!(after < FTextEnd && *after == ',' && NumberStartsAt(after + 1) &&
            MeasureShortNumber(after + 1, spans[n]))) {
        break;
      }
      ++n;
    }
    for (std::size_t i = 0; i < n; ++i) {
      builder.MakeRoom();
      TJsonDataValue& cell = builder.AppendElement();
      const TShortValue value = ShortNumberValue(spans[i]);
      if (value.IsFloat) {
        cell.InitFloat(value.F);
      } else {
        cell.InitInt(value.I);
      }
      if (FProgress != nullptr) {
        ReportProgress((spans[i].End - FStart) * UnitTraits<Unit>::kSize);
      }
    }
    const Unit* const after = spans[n - 1].End;
    if (n == kBatch && after < FTextEnd && *after == ',' && NumberStartsAt(after + 1) &&
        MeasureShortNumber(after + 1, spans[0])) {
      continue;
    }
    if (after < FTextEnd && *after == ']') {
      if (ReadOnToNextArray(builder, after + 1, spans[0])) continue;
      // The closing bracket as the look-ahead: the next step closes the array.
      FTokenStart = after;
      FText = after + 1;
      FLook.Kind = jtkRBracket;
    } else {
      FText = after;
      after_comma = NextEntry(builder, false);
    }
    return true;
  }
}

// =======================================================================================
// Grammar
//
// The reader keeps the open containers on an explicit stack instead of recursing, so that
// deeply nested text needs heap memory only. Each step handles the look-ahead in the state
// of the innermost open container: at its start (after the opening bracket), or after one
// of its members or elements. The order of the checks reproduces a recursive-descent
// reader exactly, error messages and locations included.
// =======================================================================================

template <class Unit>
void TJsonUnitReader<Unit>::Run(TJsonBaseObject* data, std::vector<TJsonDataValue>* tail) {
  // A tail starts inside its array, right after a comma, with the look-ahead the token
  // after it.
  const bool is_object = data != nullptr && data->ContainerKind() == jdtObject;
  if (data == nullptr) {
    NextToken();
  } else {
    if (is_object) {
      static_cast<TJsonObject*>(data)->Clear();
    } else {
      static_cast<TJsonArray*>(data)->Clear();
    }
    NextToken();
    FNameContext = is_object;
    Require(is_object ? jtkLBrace : jtkLBracket);
  }

  TJsonDocumentBuilder builder(data, tail, is_object);
  // The comma after the last entry was taken straight from the text, and the look-ahead
  // is the token after it.
  bool after_comma = data == nullptr;
  bool closed = false;  // the outermost container is closed
  try {
    bool at_start = data != nullptr;  // the innermost container has just been opened
    while (!closed) {
      const TJsonTokenKind close = builder.InObject() ? jtkRBrace : jtkRBracket;
      // Members or elements of the innermost container, until one opens a container or
      // the container ends.
      for (;;) {
        if (after_comma) {
          after_comma = false;
        } else {
          if (FLook.Kind == close) {
            // An empty container, or the end after a member or element. After a nested
            // one the token that follows is taken as after any entry of its parent; after
            // the outermost one only the next token is read.
            if (builder.CloseInnermost()) {
              after_comma = NextEntry(builder, builder.InObject());
            } else {
              closed = true;
              // A tail ends at its bracket; the first reader reads on from there.
              if (data != nullptr) NextToken();
            }
            at_start = false;
            break;
          }
          if (!at_start) {
            FNameContext = builder.InObject();
            Require(jtkComma);
            FNameContext = false;  // when Require failed before reaching NextToken
          }
        }
        if (FLook.Kind == jtkEof) FailExpected(close);
        at_start = false;
        if (builder.InObject()) ParseMemberName();
        const TJsonTokenKind kind = FLook.Kind;
        if (kind != jtkLBrace && kind != jtkLBracket && !IsScalarKind(kind)) {
          FailExpected(jtkValue);
        }
        builder.MakeRoom();
        if (kind == jtkLBrace || kind == jtkLBracket) {
          builder.MakeRoomToOpen();
          FNameContext = kind == jtkLBrace;
          // Short numbers are measured in UTF-8 text only (MeasureShortNumber).
          if constexpr (sizeof(Unit) == 1) {
            if (kind == jtkLBracket && NumberStartsAt(FText) &&
                ReadNumberArray(builder, after_comma)) {
              break;
            }
          }
          if (ReadEmptyContainer(builder, kind, after_comma)) continue;
          NextToken();
          builder.Open(kind == jtkLBrace, FPropName);
          at_start = true;
          break;
        }
        InitScalar(builder.AppendEntry(FPropName));
        after_comma = NextEntry(builder, builder.InObject());
      }
    }
  } catch (...) {
    SettleNameCache();
    // `data` keeps everything read before the error.
    if (!closed) builder.CloseAll();
    throw;
  }
  SettleNameCache();
}

template class TJsonUnitReader<unsigned char>;
template class TJsonUnitReader<char16_t>;

}  // namespace quillmere::json
