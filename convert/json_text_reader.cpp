#include "convert/json_text_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "convert/json_exceptions.h"
#include "platform/decimal_quotient.h"
#include "platform/hex_digit.h"
#include "platform/powers_of_ten.h"
#include "platform/simd_scan.h"

namespace quillmere::convert {

namespace {

constexpr std::size_t kInitialBufferSize = 1025;
constexpr char16_t kReplacementChar = 0xFFFD;
// The most units of a token that a message quotes; a longer token is cut there and "…"
// (U+2026) follows, so that a malformed number of megabytes gives a message of one line.
constexpr std::size_t kQuotedTokenUnits = 40;

// Appends `token` (a number's text, ASCII) to `message` as a message quotes it.
void AppendQuotedToken(std::u16string& message, std::u16string_view token) {
  if (token.size() <= kQuotedTokenUnits) {
    message += token;
    return;
  }
  message += token.substr(0, kQuotedTokenUnits);
  message += u'\u2026';
}

// ---------------------------------------------------------------------------------------
// Character classes
// ---------------------------------------------------------------------------------------

inline bool IsWhitespace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x00A0;
}

inline bool IsAsciiLetterOrDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Letters and digits beyond ASCII without a Unicode database: every character counts
// except the Latin-1 symbols and the blocks of punctuation, symbols, private use and
// specials. Surrogates count, so letters beyond the basic plane pass.
bool IsLetterOrDigit(char16_t c) {
  if (c < 0x80) return IsAsciiLetterOrDigit(c);
  if (c <= 0xBF) return c == 0xAA || c == 0xB5 || c == 0xBA;
  if (c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
  if (c >= 0x3000 && c <= 0x3004) return false;
  if (c >= 0x3008 && c <= 0x3020) return false;
  if (c >= 0xE000 && c <= 0xF8FF) return false;  // private use
  if (c >= 0xFE30 && c <= 0xFE4F) return false;
  if (c >= 0xFF00 && c <= 0xFF0F) return false;
  if (c >= 0xFF1A && c <= 0xFF20) return false;
  if (c >= 0xFF3B && c <= 0xFF40) return false;
  if (c >= 0xFF5B && c <= 0xFF65) return false;
  if (c >= 0xFFF0) return false;
  return true;
}

inline bool IsIdentifierChar(char16_t c) {
  return c == u'_' || c == u'$' || IsLetterOrDigit(c);
}

constexpr std::array<bool, 128> MakeNumberChars() {
  std::array<bool, 128> table{};
  for (char16_t c = u'0'; c <= u'9'; ++c) table[c] = true;
  for (char16_t c = u'a'; c <= u'f'; ++c) table[c] = true;
  for (char16_t c = u'A'; c <= u'F'; ++c) table[c] = true;
  for (char16_t c : {u'.', u'-', u'+', u'x', u'X'}) table[c] = true;
  return table;
}
constexpr std::array<bool, 128> kNumberChars = MakeNumberChars();

inline bool IsNumberChar(char16_t c) {
  return c < 128 && kNumberChars[c];
}

// The value of four hexadecimal digits, or -1.
int Hex4(const char16_t* p) {
  return HexQuadValue(p);
}

inline bool IsHighSurrogate(int c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
inline bool IsLowSurrogate(int c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Offset of the first character from `i` on that ends a run of plain string content (the
// quote, a backslash, a line end), or `n`. Kept here rather than as simd::FindFirstOf: the
// reader calls it once per string, mostly short ones, and the shared scan measured 13 %
// slower on twitter.json's reformat. Searched four UTF-16 units at a time: a lane of
// w ^ pattern is zero where w holds the character, and (v - 1) & ~v & 0x8000 marks zero
// lanes, the lowest mark being exact.
std::size_t ScanStringRun(const char16_t* p, std::size_t i, std::size_t n, char16_t quote) {
#if QUILLMERE_SSE2
  // Eight units at a time: one compare per character sought, one mask.
  const __m128i quote_lanes = _mm_set1_epi16(static_cast<short>(quote));
  const __m128i backslash_lanes = _mm_set1_epi16(u'\\');
  const __m128i line_feed_lanes = _mm_set1_epi16(u'\n');
  const __m128i return_lanes = _mm_set1_epi16(u'\r');
  while (n - i >= 8) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi16(w, quote_lanes), _mm_cmpeq_epi16(w, backslash_lanes)),
        _mm_or_si128(_mm_cmpeq_epi16(w, line_feed_lanes), _mm_cmpeq_epi16(w, return_lanes)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
    i += 8;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
    constexpr std::uint64_t kHighs = 0x8000800080008000ULL;
    const auto zero_lanes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t quotes = kOnes * quote;
    while (n - i >= 4) {
      std::uint64_t w;
      std::memcpy(&w, p + i, sizeof w);
      const std::uint64_t marks = zero_lanes(w ^ quotes) | zero_lanes(w ^ (kOnes * u'\\')) |
                                  zero_lanes(w ^ (kOnes * u'\n')) | zero_lanes(w ^ (kOnes * u'\r'));
      if (marks != 0) return i + static_cast<std::size_t>(std::countr_zero(marks)) / 16;
      i += 4;
    }
  }
  while (i < n) {
    const char16_t c = p[i];
    if (c == quote || c == u'\\' || c == u'\n' || c == u'\r') break;
    ++i;
  }
  return i;
}

// The double nearest to mantissa / 10^fraction_digits (ties to even), or false when it is
// not found quickly. Below 2^53 and with at most 22 digits both operands are exact doubles,
// so one division rounds correctly. Otherwise one multiplication decides, except near
// halfway (NearestDecimalQuotient); there the quotient of the rounded operands is a
// candidate r = R x 2^e, accepted only when the exact decimal lies strictly between the
// midpoints (2R - 1) x 2^(e-1) and (2R + 1) x 2^(e-1): compared in 128-bit integers as
// (2R - 1) x 10^f < 2 x mantissa x 2^-e < (2R + 1) x 10^f.
bool DecimalToDouble(std::uint64_t mantissa, std::size_t fraction_digits, double& result) {
  __extension__ typedef unsigned __int128 Wide;
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (fraction_digits > 22) return false;
  const double power = kPowers[fraction_digits];
  if (mantissa <= std::uint64_t{1} << 53) {
    result = static_cast<double>(mantissa) / power;
    return true;
  }
  if (fraction_digits > 19) return false;
  if (NearestDecimalQuotient(mantissa, static_cast<int>(fraction_digits), result)) return true;
  // Near halfway: the quotient of the rounded operands is checked exactly.
  const double candidate = static_cast<double>(mantissa) / power;
  const auto bits = std::bit_cast<std::uint64_t>(candidate);
  const auto biased = static_cast<int>(bits >> 52);  // the candidate is positive
  constexpr std::uint64_t kHidden = std::uint64_t{1} << 52;
  const std::uint64_t significand = (bits & (kHidden - 1)) | kHidden;
  // Zero, subnormal and powers of two (whose lower neighbour is closer) are left to the
  // general conversion, and so are candidates of 2^53 and more.
  if (biased == 0 || significand == kHidden || biased >= 1075) return false;
  const int shift = 1076 - biased;  // 2 x 2^-e
  if (shift + std::bit_width(mantissa) > 127) return false;
  const Wide scaled = static_cast<Wide>(mantissa) << shift;
  const auto exact_power = static_cast<Wide>(static_cast<std::uint64_t>(power));
  // The two roundings may leave the candidate one step off: then its neighbour within
  // the same binade is tried.
  std::uint64_t r = significand;
  Wide low = static_cast<Wide>(2 * r - 1) * exact_power;
  Wide high = static_cast<Wide>(2 * r + 1) * exact_power;
  if (scaled >= high && r + 1 < 2 * kHidden) {
    ++r;
  } else if (scaled <= low && r - 1 > kHidden) {
    --r;
  }
  if (r != significand) {
    low = static_cast<Wide>(2 * r - 1) * exact_power;
    high = static_cast<Wide>(2 * r + 1) * exact_power;
  }
  if (!(low < scaled && scaled < high)) return false;
  result = std::bit_cast<double>((bits & ~(kHidden - 1)) | (r - kHidden));
  return true;
}

// The leading plain decimal of [p, end): digits with at most one point. Mantissa holds the
// value of the digits without the point when there are at most 19 of them.
struct TPlainDecimal {
  const char16_t* End;  // the first character not taken
  std::uint64_t Mantissa;
  std::size_t Digits;
  std::size_t FractionDigits;
  bool Point;
};

inline bool IsDigitChar(char16_t c) {
  return static_cast<unsigned>(c - u'0') <= 9;
}

#if QUILLMERE_SSE2
// Up to eight digits at p (at least eight characters readable) in one step: the lanes
// less '0' that are at most 9 are digits; the leading ones are narrowed to bytes, moved to
// the top of a 64-bit word (zeros before them do not change the value), and combined in
// pairs, quadruples and octets by three multiplications.
inline const char16_t* ScanDigitBlock(const char16_t* p, std::uint64_t& mantissa) {
  const __m128i digits =
      _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi16('0'));
  const __m128i above_nine = _mm_subs_epu16(digits, _mm_set1_epi16(9));
  const auto non_digits = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi16(above_nine, _mm_setzero_si128())) ^ 0xFFFF);
  const unsigned count =
      non_digits == 0 ? 8 : static_cast<unsigned>(std::countr_zero(non_digits)) / 2;
  if (count == 0) return p;
  std::uint64_t v;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&v), _mm_packus_epi16(digits, digits));
  v <<= 8 * (8 - count);
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
      32;
  mantissa = mantissa * kPowersOfTen[count] + v;
  return p + count;
}
#endif

// The digits from p on, added to `mantissa`.
inline const char16_t* ScanDigits(const char16_t* p, const char16_t* end, std::uint64_t& mantissa) {
#if QUILLMERE_SSE2
  while (end - p >= 8) {
    const char16_t* const next = ScanDigitBlock(p, mantissa);
    if (next != p + 8) return next;
    p = next;
  }
#endif
  while (p != end && IsDigitChar(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - u'0');
  return p;
}

TPlainDecimal ScanPlainDecimal(const char16_t* p, const char16_t* end) {
  TPlainDecimal result{p, 0, 0, 0, false};
  std::uint64_t mantissa = 0;  // wraps past 19 digits; then it is not used
  const char16_t* const first = p;
  p = ScanDigits(p, end, mantissa);
  result.Digits = static_cast<std::size_t>(p - first);
  if (p != end && *p == u'.') {
    result.Point = true;
    const char16_t* const fraction = ++p;
    p = ScanDigits(p, end, mantissa);
    result.FractionDigits = static_cast<std::size_t>(p - fraction);
    result.Digits += result.FractionDigits;
  }
  result.Mantissa = mantissa;
  result.End = p;
  return result;
}

// ---------------------------------------------------------------------------------------
// Number conversion
//
// The first rule that accepts the whole text wins: a 32-bit integer, a 64-bit integer
// (decimal, or hexadecimal after 0x, 0X, x or X, read as a two's-complement bit pattern
// of up to 8 or up to 16 digits), then a double.
// ---------------------------------------------------------------------------------------

// Overflow: a double beyond the largest one (the text is in the double's form).
enum class TNumberKind { Invalid, Overflow, Int32, Int64, Double };

bool AllOf(std::string_view text, int (*predicate)(int)) {
  return std::all_of(text.begin(), text.end(),
                     [predicate](char c) { return predicate(static_cast<unsigned char>(c)); });
}

int IsDecimal(int c) {
  return c >= '0' && c <= '9';
}
int IsHex(int c) {
  return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Checks digits [. digits] [(e|E) [sign] digits] with at least one mantissa digit, and
// estimates the decimal magnitude (the exponent of the leading digit, plus one) so that an
// out-of-range result can be told apart as overflow or underflow.
bool IsFloatSyntax(std::string_view text, std::int64_t& magnitude) {
  std::size_t i = 0;
  std::int64_t integer_digits = 0;  // after leading zeros
  std::int64_t leading_fraction_zeros = 0;
  bool any_digit = false;
  bool nonzero_seen = false;
  while (i < text.size() && IsDecimal(text[i])) {
    any_digit = true;
    if (text[i] != '0' || nonzero_seen) {
      nonzero_seen = true;
      ++integer_digits;
    }
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDecimal(text[i])) {
      any_digit = true;
      if (!nonzero_seen) {
        if (text[i] == '0') {
          ++leading_fraction_zeros;
        } else {
          nonzero_seen = true;
        }
      }
      ++i;
    }
  }
  if (!any_digit) return false;
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    while (i < text.size() && IsDecimal(text[i])) {
      exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
      ++i;
    }
    if (negative) exponent = -exponent;
  }
  magnitude = (integer_digits > 0 ? integer_digits : -leading_fraction_zeros) + exponent;
  return i == text.size();
}

TNumberKind ConvertNumber(std::string_view text, std::int64_t& integer, double& real) {
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }

  std::size_t hex_prefix = 0;
  if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    hex_prefix = 2;
  } else if (!body.empty() && (body[0] == 'x' || body[0] == 'X')) {
    hex_prefix = 1;
  }
  if (hex_prefix != 0) {
    const std::string_view digits = body.substr(hex_prefix);
    if (digits.empty() || digits.size() > 16 || !AllOf(digits, IsHex)) {
      return TNumberKind::Invalid;
    }
    std::uint64_t bits = 0;
    for (char c : digits)
      bits = bits * 16 + static_cast<std::uint64_t>(HexDigitValue(static_cast<unsigned char>(c)));
    if (digits.size() <= 8) {
      auto value = static_cast<std::uint32_t>(bits);
      if (negative) value = 0u - value;
      integer = static_cast<std::int32_t>(value);
      return TNumberKind::Int32;
    }
    if (negative) bits = 0 - bits;
    integer = static_cast<std::int64_t>(bits);
    return TNumberKind::Int64;
  }

  if (!body.empty() && AllOf(body, IsDecimal)) {
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;  // magnitude of INT64_MIN
    std::uint64_t magnitude = 0;
    bool fits = true;
    for (char c : body) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (magnitude > (kLimit - digit) / 10) {
        fits = false;
        break;
      }
      magnitude = magnitude * 10 + digit;
    }
    if (fits && (negative || magnitude < kLimit)) {
      const std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude)
                                          : static_cast<std::int64_t>(magnitude);
      integer = value;
      const bool small = value >= std::numeric_limits<std::int32_t>::min() &&
                         value <= std::numeric_limits<std::int32_t>::max();
      return small ? TNumberKind::Int32 : TNumberKind::Int64;
    }
  }

  std::int64_t magnitude = 0;
  if (!IsFloatSyntax(body, magnitude)) return TNumberKind::Invalid;
  double value = 0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (error == std::errc::result_out_of_range) {
    if (magnitude > 0) return TNumberKind::Overflow;  // beyond the largest double
    value = 0;                                        // below the smallest one
  } else if (error != std::errc() || end != body.data() + body.size()) {
    return TNumberKind::Invalid;
  }
  real = negative ? -value : value;
  return TNumberKind::Double;
}

std::u16string ToText(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// =======================================================================================
// Buffer
//
// The characters of the current token stay in the buffer until the token is complete:
// reading more data moves the unread part (from FCharPos on) to the front, so scans keep
// offsets relative to FCharPos, which stay valid across ReadData.
// =======================================================================================

TJsonTextReader::TJsonTextReader(TTextReader& source) : FReader(&source) {
  FBuffer.resize(kInitialBufferSize);
  FChars = FBuffer.data();
}

// The whole text is the buffer: nothing is copied, ReadData finds the end at once, and
// the text never moves, so member names stay views into it.
TJsonTextReader::TJsonTextReader(TTextReader& source, std::u16string_view text)
    : FReader(&source),
      FChars(text.data()),
      FCharsUsed(text.size()),
      FIsEndOfFile(true),
      FInPlace(true) {}

TJsonTextReader::~TJsonTextReader() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot raise; the source's close error is dropped.
  }
}

void TJsonTextReader::Close() {
  if (FState == TState::Closed) return;
  FState = TState::Closed;
  SetOtherToken(TJsonToken::None, TJsonValueKind::None);
  FIsEndOfFile = true;
  if (FReader != nullptr) FReader->Close();
}

std::int64_t TJsonTextReader::LinePosition() const noexcept {
  return AbsoluteIndex(FCharPos) - FLineStart;
}

std::size_t TJsonTextReader::ReadData() {
  if (FIsEndOfFile) return 0;
  if (FCharPos > 0) {
    const std::size_t remaining = FCharsUsed - FCharPos;
    std::memmove(FBuffer.data(), FChars + FCharPos, remaining * sizeof(char16_t));
    FCharsDiscarded += static_cast<std::int64_t>(FCharPos);
    FCharsUsed = remaining;
    FCharPos = 0;
  }
  if (FBuffer.size() - FCharsUsed < FBuffer.size() / 4) FBuffer.resize(FBuffer.size() * 2);
  FChars = FBuffer.data();
  const std::size_t count = FReader->Read(FBuffer.data() + FCharsUsed, FBuffer.size() - FCharsUsed);
  if (count == 0) FIsEndOfFile = true;
  FCharsUsed += count;
  return count;
}

bool TJsonTextReader::EnsureChars(std::size_t relative_count) {
  while (FCharsUsed - FCharPos < relative_count) {
    if (ReadData() == 0) return false;
  }
  return true;
}

void TJsonTextReader::OnLineBreak(std::size_t index_after) {
  ++FLineNumber;
  FLineStart = AbsoluteIndex(index_after);
}

// The common whitespace of indented text - spaces, tabs and line feeds - in one loop;
// the rest is left to SkipWhitespace.
void TJsonTextReader::SkipBlanks() {
  const char16_t* const chars = FChars;
  std::size_t pos = FCharPos;
  const std::size_t used = FCharsUsed;
#if QUILLMERE_SSE2
  // Sixteen units a step: a line break and the indentation after it mostly end within one
  // step. Masks have two bits per unit.
  const __m128i space = _mm_set1_epi16(u' ');
  const __m128i tab = _mm_set1_epi16(u'\t');
  const __m128i line_feed = _mm_set1_epi16(u'\n');
  while (used - pos >= 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + pos));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + pos + 8));
    const __m128i a_breaks = _mm_cmpeq_epi16(a, line_feed);
    const __m128i b_breaks = _mm_cmpeq_epi16(b, line_feed);
    const __m128i a_blanks =
        _mm_or_si128(a_breaks, _mm_or_si128(_mm_cmpeq_epi16(a, space), _mm_cmpeq_epi16(a, tab)));
    const __m128i b_blanks =
        _mm_or_si128(b_breaks, _mm_or_si128(_mm_cmpeq_epi16(b, space), _mm_cmpeq_epi16(b, tab)));
    const std::uint64_t blanks =
        static_cast<std::uint32_t>(_mm_movemask_epi8(a_blanks)) |
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(b_blanks))) << 16);
    std::uint64_t breaks =
        static_cast<std::uint32_t>(_mm_movemask_epi8(a_breaks)) |
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(b_breaks))) << 16);
    const std::uint64_t others = ~blanks & 0xFFFFFFFFu;
    // The blank run ends at the first other unit, or goes on past this step.
    const int stop = others != 0 ? std::countr_zero(others) : 32;
    breaks &= (std::uint64_t{1} << stop) - 1;
    if (breaks != 0) {
      // One line feed is the common case (a counting instruction is not baseline x86-64).
      breaks &= 0xAAAAAAAAu;  // the high bit of each unit
      FLineNumber += (breaks & (breaks - 1)) == 0 ? 1 : std::popcount(breaks);
      const int last = 63 - std::countl_zero(breaks);  // the high bit of the last break
      FLineStart = AbsoluteIndex(pos + static_cast<std::size_t>(last / 2) + 1);
    }
    pos += static_cast<std::size_t>(stop / 2);
    if (stop != 32) {
      FCharPos = pos;
      return;
    }
  }
#endif
  while (pos != used) {
    const char16_t c = chars[pos];
    if (c == u' ' || c == u'\t') {
      ++pos;
    } else if (c == u'\n') {
      ++pos;
      OnLineBreak(pos);
    } else {
      break;
    }
  }
  FCharPos = pos;
}

bool TJsonTextReader::SkipWhitespace(char16_t c) {
  switch (c) {
    case u' ':
    case u'\t':
    case 0x00A0:
    case u'\0':
      ++FCharPos;
      return true;
    case u'\n':
      ++FCharPos;
      OnLineBreak(FCharPos);
      return true;
    case u'\r':
      FCharPos += EnsureChars(2) && FChars[FCharPos + 1] == u'\n' ? 2 : 1;
      OnLineBreak(FCharPos);
      return true;
    default:
      return false;
  }
}

// =======================================================================================
// Errors
// =======================================================================================

void TJsonTextReader::Raise(std::u16string_view message, std::size_t index_after) {
  std::u16string text(message);
  if (text.empty() || text.back() != u'\n') {
    const auto is_blank = [](char16_t c) { return c <= u' '; };
    while (!text.empty() && is_blank(text.back())) text.pop_back();
    const auto first = std::find_if_not(text.begin(), text.end(), is_blank);
    text.erase(text.begin(), first);
    if (text.empty() || text.back() != u'.') text += u'.';
    text += u' ';
  }
  const std::int64_t position = AbsoluteIndex(index_after) - FLineStart;
  std::u16string path = Path();
  text += u"Path '";
  text += path;
  text += u"', line ";
  text += ToText(FLineNumber);
  text += u", position ";
  text += ToText(position);
  FState = TState::Error;
  throw EJsonReaderException(std::move(text), std::move(path), FLineNumber, position);
}

void TJsonTextReader::RaiseChar(std::u16string_view before, char16_t c, std::u16string_view after,
                                std::size_t index_after) {
  std::u16string message(before);
  message += c;
  message += after;
  Raise(message, index_after);
}

// =======================================================================================
// Grammar
//
// A state machine in the reader's states: Read() dispatches on the state to the parser
// of what may come there, and each parser leaves the state for the next token.
// =======================================================================================

bool TJsonTextReader::Read() {
  for (;;) {
    switch (FState) {
      case TState::Start:
      case TState::Property:
      case TState::ArrayStart:
      case TState::Array:
      case TState::ConstructorStart:
      case TState::Constructor:
        return ParseValue();
      case TState::ObjectStart:
      case TState::Object:
        return ParseObject();
      case TState::PostValue:
        switch (ParsePostValue()) {
          case TStep::Token:
            return true;
          case TStep::End:
            return false;
          case TStep::More:
            break;
        }
        break;
      case TState::Finished:
        return ParseFinished();
      case TState::Complete:
      case TState::Closed:
      case TState::Error:
        return EndOfInput();
    }
  }
}

bool TJsonTextReader::EndOfInput() {
  SetOtherToken(TJsonToken::None, TJsonValueKind::None);
  return false;
}

void TJsonTextReader::SetValueState() {
  FState = StackSize() == 0 ? TState::Finished : TState::PostValue;
}

void TJsonTextReader::CloseContainer(TJsonContainerType type) {
  const TJsonToken token = type == TJsonContainerType::Object  ? TJsonToken::EndObject
                           : type == TJsonContainerType::Array ? TJsonToken::EndArray
                                                               : TJsonToken::EndConstructor;
  if (TopType() != type) {
    std::u16string message = u"JsonToken ";
    message += TokenName(token);
    message += u" is not valid for closing JsonType ";
    message += ContainerTypeName(TopType());
    message += u'.';
    Raise(message, FCharPos);
  }
  SetEndToken(token);
  SetValueState();
}

bool TJsonTextReader::ParseValue() {
  for (;;) {
    SkipBlanksIfAny();
    if (FCharPos == FCharsUsed && ReadData() == 0) return EndOfInput();
    const char16_t c = FChars[FCharPos];
    switch (c) {
      case u'"':
      case u'\'':
        ParseString(c);
        SetValueToken(TJsonToken::String, TJsonValueKind::String);
        SetValueState();
        return true;
      case u'{':
        ++FCharPos;
        SetStartToken(TJsonToken::StartObject, TJsonContainerType::Object);
        FState = TState::ObjectStart;
        return true;
      case u'[':
        ++FCharPos;
        SetStartToken(TJsonToken::StartArray, TJsonContainerType::Array);
        FState = TState::ArrayStart;
        return true;
      case u'}':
      case u']':
      case u')':
        // A closer ends the container where an element may come; after a member name a
        // value is missing.
        if (FState == TState::Property) {
          RaiseChar(u"Unexpected character encountered while parsing value: ", c, u".",
                    FCharPos + 1);
        }
        ++FCharPos;
        CloseContainer(c == u'}'   ? TJsonContainerType::Object
                       : c == u']' ? TJsonContainerType::Array
                                   : TJsonContainerType::Constructor);
        return true;
      case u',':
        // An element position holding nothing but the comma: the comma is left for the
        // post-value step, so that ",," gives one Undefined per empty position.
        if (FState != TState::Start && FState != TState::Property) {
          SetValueToken(TJsonToken::Undefined, TJsonValueKind::None);
          FState = TState::PostValue;
          return true;
        }
        RaiseChar(u"Unexpected character encountered while parsing value: ", c, u".", FCharPos + 1);
      case u'/':
        ParseComment();
        return true;
      case u't':
      case u'f':
        FBooleanValue = c == u't';
        ParseLiteral(FBooleanValue ? u"true" : u"false", u"Error parsing boolean value.");
        SetValueToken(TJsonToken::Boolean, TJsonValueKind::Boolean);
        SetValueState();
        return true;
      case u'n':
        if (!EnsureChars(2)) Raise(u"Unexpected end", FCharPos + 1);
        if (FChars[FCharPos + 1] == u'u') {
          ParseLiteral(u"null", u"Error parsing null value.");
          SetValueToken(TJsonToken::Null, TJsonValueKind::None);
          SetValueState();
          return true;
        }
        if (FChars[FCharPos + 1] == u'e') {
          ParseConstructor();
          return true;
        }
        RaiseChar(u"Unexpected character encountered while parsing value: ", c, u".", FCharPos + 1);
      case u'u':
        ParseLiteral(u"undefined", u"Error parsing undefined value");
        SetValueToken(TJsonToken::Undefined, TJsonValueKind::None);
        SetValueState();
        return true;
      case u'N':
        ParseFloatLiteral(u"NaN", u"Cannot read NaN value.",
                          std::numeric_limits<double>::quiet_NaN());
        return true;
      case u'I':
        ParseFloatLiteral(u"Infinity", u"Cannot read Infinity value",
                          std::numeric_limits<double>::infinity());
        return true;
      case u'-':
        if (EnsureChars(2) && FChars[FCharPos + 1] == u'I') {
          ParseFloatLiteral(u"-Infinity", u"Cannot read -Infinity value",
                            -std::numeric_limits<double>::infinity());
          return true;
        }
        ParseNumber();
        SetValueState();
        return true;
      case u'.':
      case u'0':
      case u'1':
      case u'2':
      case u'3':
      case u'4':
      case u'5':
      case u'6':
      case u'7':
      case u'8':
      case u'9':
        ParseNumber();
        SetValueState();
        return true;
      default:
        if (SkipWhitespace(c)) continue;
        RaiseChar(u"Unexpected character encountered while parsing value: ", c, u".", FCharPos + 1);
    }
  }
}

bool TJsonTextReader::ParseObject() {
  for (;;) {
    SkipBlanksIfAny();
    if (FCharPos == FCharsUsed && ReadData() == 0) return EndOfInput();
    const char16_t c = FChars[FCharPos];
    switch (c) {
      case u'}':
        ++FCharPos;
        CloseContainer(TJsonContainerType::Object);
        return true;
      case u'/':
        ParseComment();
        return true;
      case u'"':
      case u'\'':
        // A name read in place stays valid while the reader lives and is kept as a view;
        // an unescaped copy in FStringBuffer would be overwritten by the next string.
        if (ParseString(c)) {
          SetPropertyName(FStringValue, false);
        } else {
          SetPropertyName(FStringValue, FInPlace);
        }
        ParsePropertyColon();
        return true;
      default:
        if (SkipWhitespace(c)) continue;
        if (!IsIdentifierChar(c)) {
          RaiseChar(u"Invalid property identifier character: ", c, u"", FCharPos + 1);
        }
        ParseUnquotedPropertyName();
        ParsePropertyColon();
        return true;
    }
  }
}

TJsonTextReader::TStep TJsonTextReader::ParsePostValue() {
  for (;;) {
    SkipBlanksIfAny();
    if (FCharPos == FCharsUsed && ReadData() == 0) {
      EndOfInput();
      return TStep::End;
    }
    const char16_t c = FChars[FCharPos];
    switch (c) {
      case u'}':
        ++FCharPos;
        CloseContainer(TJsonContainerType::Object);
        return TStep::Token;
      case u']':
        ++FCharPos;
        CloseContainer(TJsonContainerType::Array);
        return TStep::Token;
      case u')':
        ++FCharPos;
        CloseContainer(TJsonContainerType::Constructor);
        return TStep::Token;
      case u'/':
        ParseComment();
        return TStep::Token;
      case u',':
        ++FCharPos;
        switch (TopType()) {
          case TJsonContainerType::Object:
            FState = TState::Object;
            break;
          case TJsonContainerType::Array:
            FState = TState::Array;
            break;
          default:
            FState = TState::Constructor;
            break;
        }
        return TStep::More;
      default:
        if (SkipWhitespace(c)) continue;
        RaiseChar(u"After parsing a value an unexpected character was encountered: ", c, u"",
                  FCharPos + 1);
    }
  }
}

bool TJsonTextReader::ParseFinished() {
  for (;;) {
    if (FCharPos == FCharsUsed && ReadData() == 0) return EndOfInput();
    const char16_t c = FChars[FCharPos];
    if (c == u'/') {
      ParseComment();
      return true;
    }
    if (SkipWhitespace(c)) continue;
    RaiseChar(u"Additional text encountered after finished reading JSON content: ", c, u".",
              FCharPos + 1);
  }
}

// ---------------------------------------------------------------------------------------
// Strings
//
// A string without escapes is delivered as a view of the buffer; only escapes make the
// reader assemble the text in FStringBuffer.
// ---------------------------------------------------------------------------------------

bool TJsonTextReader::ParseString(char16_t quote) {
  FQuoteChar = quote;
  std::size_t i = 1;    // scan offset from FCharPos (the opening quote)
  std::size_t run = 1;  // start of the content not yet copied to FStringBuffer
  bool escaped = false;
  for (;;) {
    const std::size_t available = FCharsUsed - FCharPos;
    i = ScanStringRun(FChars + FCharPos, i, available, quote);
    if (i == available) {
      if (ReadData() == 0) {
        RaiseChar(u"Unterminated string. Expected delimiter: ", quote, u".", FCharsUsed);
      }
      continue;
    }
    const char16_t* base = FChars + FCharPos;
    const char16_t c = base[i];
    if (c == quote) {
      if (escaped) {
        FStringBuffer.append(base + run, i - run);
        FStringValue = FStringBuffer;
      } else {
        FStringValue = std::u16string_view(base + 1, i - 1);
      }
      FCharPos += i + 1;
      return escaped;
    }
    if (c == u'\n') {
      ++i;
      OnLineBreak(FCharPos + i);
      continue;
    }
    if (c == u'\r') {
      i += EnsureChars(i + 2) && FChars[FCharPos + i + 1] == u'\n' ? 2 : 1;
      OnLineBreak(FCharPos + i);
      continue;
    }
    // A backslash.
    if (escaped) {
      FStringBuffer.append(base + run, i - run);
    } else {
      FStringBuffer.assign(base + 1, i - 1);
      escaped = true;
    }
    if (!EnsureChars(i + 2)) {
      RaiseChar(u"Unterminated string. Expected delimiter: ", quote, u".", FCharsUsed);
    }
    const char16_t e = FChars[FCharPos + i + 1];
    switch (e) {
      case u'b':
        FStringBuffer += u'\b';
        break;
      case u'f':
        FStringBuffer += u'\f';
        break;
      case u'n':
        FStringBuffer += u'\n';
        break;
      case u'r':
        FStringBuffer += u'\r';
        break;
      case u't':
        FStringBuffer += u'\t';
        break;
      case u'\\':
      case u'/':
      case u'"':
      case u'\'':
        FStringBuffer += e;
        break;
      case u'u':
        ParseUnicodeEscape(i, FStringBuffer, i);
        run = i;
        continue;
      default:
        RaiseChar(u"Bad JSON escape sequence: ", e, u"", FCharPos + i + 2);
    }
    i += 2;
    run = i;
  }
}

// Decodes the \u escape at offset `escape` into `out` and sets `consumed` to the offset
// after it. A surrogate pair must come as two adjacent escapes; a lone half becomes
// U+FFFD, and an escape after a lone high half is left for the caller to read again.
void TJsonTextReader::ParseUnicodeEscape(std::size_t escape, std::u16string& out,
                                         std::size_t& consumed) {
  if (!EnsureChars(escape + 6)) {
    Raise(u"Unexpected end while parsing unicode character", FCharsUsed);
  }
  const int value = Hex4(FChars + FCharPos + escape + 2);
  if (value < 0) {
    std::u16string message = u"Bad JSON escape sequence: ";
    message.append(FChars + FCharPos + escape, 6);
    Raise(message, FCharPos + escape + 6);
  }
  std::size_t next = escape + 6;
  if (IsHighSurrogate(value)) {
    int low = -1;
    if (EnsureChars(next + 6) && FChars[FCharPos + next] == u'\\' &&
        FChars[FCharPos + next + 1] == u'u') {
      low = Hex4(FChars + FCharPos + next + 2);
    }
    if (IsLowSurrogate(low)) {
      out += static_cast<char16_t>(value);
      out += static_cast<char16_t>(low);
      next += 6;
    } else {
      out += FLoneSurrogates ? static_cast<char16_t>(value) : kReplacementChar;
    }
  } else if (IsLowSurrogate(value)) {
    out += FLoneSurrogates ? static_cast<char16_t>(value) : kReplacementChar;
  } else {
    out += static_cast<char16_t>(value);
  }
  consumed = next;
}

void TJsonTextReader::ParseUnquotedPropertyName() {
  std::size_t i = 0;
  for (;;) {
    while (FCharPos + i < FCharsUsed && IsIdentifierChar(FChars[FCharPos + i])) ++i;
    if (FCharPos + i < FCharsUsed) break;
    if (ReadData() == 0) Raise(u"Unexpected end while parsing unquoted property name", FCharsUsed);
  }
  const char16_t c = FChars[FCharPos + i];
  if (!IsWhitespace(c) && c != u':') {
    RaiseChar(u"Invalid JavaScript property identifier character: ", c, u".", FCharPos + i + 1);
  }
  SetPropertyName(std::u16string_view(FChars + FCharPos, i), FInPlace);
  FCharPos += i;
}

void TJsonTextReader::ParsePropertyColon() {
  for (;;) {
    if (FCharPos == FCharsUsed && ReadData() == 0) Raise(u"Unexpected end", FCharsUsed);
    const char16_t c = FChars[FCharPos];
    if (c == u':') {
      ++FCharPos;
      FState = TState::Property;
      return;
    }
    if (!SkipWhitespace(c)) {
      RaiseChar(u"Invalid character after parsing property name. Expected ':' but got: ", c, u".",
                FCharPos + 1);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Numbers, literals, constructors, comments
// ---------------------------------------------------------------------------------------

void TJsonTextReader::ParseNumber() {
  // Most numbers are plain decimals that end inside the buffer: read in one pass. The
  // rest (other number characters follow, or the buffer ends) take the full scan.
  const char16_t* const start = FChars + FCharPos;
  const char16_t* const used_end = FChars + FCharsUsed;
  const std::size_t sign = start[0] == u'-' ? 1 : 0;
  TPlainDecimal plain = ScanPlainDecimal(start + sign, used_end);
  std::size_t length = static_cast<std::size_t>(plain.End - start);
  if (plain.End == used_end || IsNumberChar(*plain.End)) {
    for (;;) {
      const char16_t* const chars = FChars;
      const std::size_t used = FCharsUsed;
      std::size_t pos = FCharPos + length;
      while (pos != used && IsNumberChar(chars[pos])) ++pos;
      length = pos - FCharPos;
      if (pos != used || ReadData() == 0) break;
    }
    const char16_t* const text = FChars + FCharPos;
    plain = ScanPlainDecimal(text + sign, text + length);
  }
  if (FCharPos + length < FCharsUsed) {
    const char16_t c = FChars[FCharPos + length];
    if (!IsWhitespace(c) && c != u',' && c != u'}' && c != u']' && c != u')' && c != u'/') {
      RaiseChar(u"Unexpected character encountered while parsing number: ", c, u"",
                FCharPos + length + 1);
    }
  }
  // Fast paths for a plain decimal: an integer of up to 19 digits (exact in the mantissa)
  // within the 64-bit range, and a fraction (one point). Longer integers, and 19 digits
  // beyond that range, take the general rules.
  const char16_t* text = FChars + FCharPos;
  FNumberText = std::u16string_view(text, length);
  if (plain.End == text + length && plain.Digits != 0) {
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;  // the magnitude of INT64_MIN
    if (!plain.Point && plain.Digits <= 19 &&
        (sign != 0 ? plain.Mantissa <= kLimit : plain.Mantissa < kLimit)) {
      FIntegerValue = sign != 0 ? static_cast<std::int64_t>(0 - plain.Mantissa)
                                : static_cast<std::int64_t>(plain.Mantissa);
      const bool small = FIntegerValue >= std::numeric_limits<std::int32_t>::min() &&
                         FIntegerValue <= std::numeric_limits<std::int32_t>::max();
      SetValueToken(TJsonToken::Integer, small ? TJsonValueKind::Int32 : TJsonValueKind::Int64);
      FCharPos += length;
      return;
    }
    double value = 0;
    bool converted = plain.Point && plain.Digits <= 19 &&
                     DecimalToDouble(plain.Mantissa, plain.FractionDigits, value);
    if (plain.Point && !converted && length <= 40) {
      // Converted from a copy on the stack.
      char narrow[40];
      for (std::size_t k = 0; k != length; ++k) narrow[k] = static_cast<char>(text[k]);
      const auto [end, error] = std::from_chars(narrow + sign, narrow + length, value);
      converted = error == std::errc() && end == narrow + length;
    }
    if (converted) {
      FFloatValue = sign != 0 ? -value : value;
      SetValueToken(TJsonToken::Float, TJsonValueKind::Double);
      FCharPos += length;
      return;
    }
  }
  FNarrowNumber.assign(text, text + length);
  switch (ConvertNumber(FNarrowNumber, FIntegerValue, FFloatValue)) {
    case TNumberKind::Int32:
      SetValueToken(TJsonToken::Integer, TJsonValueKind::Int32);
      break;
    case TNumberKind::Int64:
      SetValueToken(TJsonToken::Integer, TJsonValueKind::Int64);
      break;
    case TNumberKind::Double:
      SetValueToken(TJsonToken::Float, TJsonValueKind::Double);
      break;
    case TNumberKind::Overflow:
      // Kept for a copy of the text; its value is the infinity it rounds to.
      if (FLargeNumbers && IsStrictJsonNumber(FNumberText)) {
        FFloatValue = sign != 0 ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
        SetValueToken(TJsonToken::Float, TJsonValueKind::Double);
        break;
      }
      [[fallthrough]];
    case TNumberKind::Invalid: {
      std::u16string message = u"Input string ";
      AppendQuotedToken(message, std::u16string_view(FChars + FCharPos, length));
      message += u" is not a valid number";
      Raise(message, FCharPos + length);
    }
  }
  FCharPos += length;
}

void TJsonTextReader::ParseLiteral(std::u16string_view word, std::u16string_view error) {
  const std::size_t n = word.size();
  if (!EnsureChars(n)) Raise(error, FCharsUsed);
  for (std::size_t i = 0; i < n; ++i) {
    if (FChars[FCharPos + i] != word[i]) Raise(error, FCharPos + i + 1);
  }
  if (EnsureChars(n + 1)) {
    const char16_t c = FChars[FCharPos + n];
    bool separator = IsWhitespace(c) || c == u',' || c == u']' || c == u'}' ||
                     (c == u')' && TopType() == TJsonContainerType::Constructor);
    if (c == u'/') {
      separator = EnsureChars(n + 2) &&
                  (FChars[FCharPos + n + 1] == u'*' || FChars[FCharPos + n + 1] == u'/');
    }
    if (!separator) Raise(error, FCharPos + n + 1);
  }
  FCharPos += n;
}

void TJsonTextReader::ParseFloatLiteral(std::u16string_view word, std::u16string_view error,
                                        double value) {
  ParseLiteral(word, error);
  FNumberText = {};
  FFloatValue = value;
  SetValueToken(TJsonToken::Float, TJsonValueKind::Double);
  SetValueState();
}

void TJsonTextReader::ParseConstructor() {
  constexpr std::u16string_view kEnd = u"Unexpected end while parsing constructor.";
  constexpr std::u16string_view kBadChar = u"Unexpected character while parsing constructor: ";
  if (!EnsureChars(3) || FChars[FCharPos + 2] != u'w') {
    Raise(u"Unexpected content while parsing JSON", std::min(FCharPos + 3, FCharsUsed));
  }
  if (!EnsureChars(4)) Raise(kEnd, FCharsUsed);
  if (!IsWhitespace(FChars[FCharPos + 3])) {
    Raise(u"Unexpected content while parsing JSON", FCharPos + 4);
  }
  FCharPos += 3;
  for (;;) {
    if (FCharPos == FCharsUsed && ReadData() == 0) Raise(kEnd, FCharsUsed);
    if (!SkipWhitespace(FChars[FCharPos])) break;
  }
  std::size_t length = 0;
  for (;;) {
    while (FCharPos + length < FCharsUsed && IsLetterOrDigit(FChars[FCharPos + length])) {
      ++length;
    }
    if (FCharPos + length < FCharsUsed) break;
    if (ReadData() == 0) Raise(kEnd, FCharsUsed);
  }
  if (length == 0) RaiseChar(kBadChar, FChars[FCharPos], u"", FCharPos + 1);
  FStringBuffer.assign(FChars + FCharPos, length);
  FCharPos += length;
  for (;;) {
    if (FCharPos == FCharsUsed && ReadData() == 0) Raise(kEnd, FCharsUsed);
    const char16_t c = FChars[FCharPos];
    if (c == u'(') {
      ++FCharPos;
      break;
    }
    if (!SkipWhitespace(c)) RaiseChar(kBadChar, c, u"", FCharPos + 1);
  }
  SetStartToken(TJsonToken::StartConstructor, TJsonContainerType::Constructor);
  FValueKind = TJsonValueKind::String;
  FStringValue = FStringBuffer;
  FState = TState::ConstructorStart;
}

void TJsonTextReader::ParseComment() {
  constexpr std::u16string_view kEnd = u"Unexpected end while parsing comment";
  if (!EnsureChars(2)) Raise(kEnd, FCharPos + 1);
  const char16_t kind = FChars[FCharPos + 1];
  std::size_t i = 2;
  std::size_t text_end = 0;
  if (kind == u'*') {
    for (;;) {
      if (FCharPos + i == FCharsUsed && ReadData() == 0) Raise(kEnd, FCharsUsed);
      const char16_t c = FChars[FCharPos + i];
      if (c == u'*') {
        if (!EnsureChars(i + 2)) Raise(kEnd, FCharsUsed);
        if (FChars[FCharPos + i + 1] == u'/') {
          text_end = i;
          i += 2;
          break;
        }
        ++i;
      } else if (c == u'\n') {
        ++i;
        OnLineBreak(FCharPos + i);
      } else if (c == u'\r') {
        i += EnsureChars(i + 2) && FChars[FCharPos + i + 1] == u'\n' ? 2 : 1;
        OnLineBreak(FCharPos + i);
      } else {
        ++i;
      }
    }
  } else if (kind == u'/') {
    for (;;) {
      while (FCharPos + i < FCharsUsed && FChars[FCharPos + i] != u'\r' &&
             FChars[FCharPos + i] != u'\n') {
        ++i;
      }
      if (FCharPos + i < FCharsUsed || ReadData() == 0) break;
    }
    text_end = i;
  } else {
    RaiseChar(u"Error parsing comment. Expected: *, got ", kind, u".", FCharPos + 2);
  }
  SetOtherToken(TJsonToken::Comment, TJsonValueKind::String);
  FStringValue = std::u16string_view(FChars + FCharPos + 2, text_end - 2);
  FCharPos += i;
}

bool IsStrictJsonNumber(std::u16string_view text) noexcept {
  std::size_t i = 0;
  const std::size_t n = text.size();
  const auto digits = [&] {
    const std::size_t first = i;
    while (i < n && IsDigitChar(text[i])) ++i;
    return i - first;
  };
  if (i < n && text[i] == u'-') ++i;
  if (i == n) return false;
  if (text[i] == u'0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < n && text[i] == u'.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    if (digits() == 0) return false;
  }
  return i == n;
}

}  // namespace quillmere::convert
