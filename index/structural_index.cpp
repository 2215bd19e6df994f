#include "index/structural_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_writer.h"
#include "platform/large_pages.h"
#include "platform/simd_scan.h"
#include "platform/utf.h"

namespace quillmere::index {

// =======================================================================================
// Errors
// =======================================================================================

namespace {

std::u16string NumberText(std::uint64_t value) {
  return utf::AsciiToUtf16(std::to_string(value));
}

std::int32_t Clamped(std::uint64_t value) noexcept {
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

EIndexException::EIndexException(std::u16string_view message, std::uint64_t line,
                                 std::uint64_t column, std::uint64_t offset)
    : EJsonParserException(message, Clamped(line), Clamped(column),
                           static_cast<std::ptrdiff_t>(offset)),
      FOffset(offset) {}

EIndexCancelled::EIndexCancelled() : EJsonException(u"Indexing cancelled") {}

// =======================================================================================
// Storage
//
// Records are appended in chunks that are never moved, each twice the size of the one
// before, behind a fixed table of chunk pointers: a reader on another thread may read a
// published record while the builder appends more.
// =======================================================================================

template <class T>
class TStructuralIndex::TChunkedArray {
 public:
  // Chunk j holds kFirst * 2^j entries: a small text costs a few kilobytes, a large one
  // gets chunks of megabytes, marked for huge pages (a page fault per 2 MiB, not per 4 KiB,
  // which on a virtual machine is much of a first build's time).
  static constexpr unsigned kFirstShift = 10;
  static constexpr std::uint64_t kFirst = std::uint64_t{1} << kFirstShift;

  void Push(T value) {
    const std::uint64_t i = FSize;
    const TPlace place = PlaceOf(i);
    if (place.Offset == 0) {
      const std::size_t bytes = static_cast<std::size_t>(kFirst << place.Chunk) * sizeof(T);
      if (bytes >= platform::kLargeBlock) {
        FChunks[place.Chunk] = platform::AllocateLargeBlock(bytes);
      } else {
        FChunks[place.Chunk] = platform::AllocateBlock(bytes);
      }
    }
    At(place) = value;
    FSize = i + 1;
  }
  T& operator[](std::uint64_t i) noexcept { return At(PlaceOf(i)); }
  const T& operator[](std::uint64_t i) const noexcept { return At(PlaceOf(i)); }
  // For the builder only.
  std::uint64_t Size() const noexcept { return FSize; }

 private:
  struct TPlace {
    unsigned Chunk;
    std::uint64_t Offset;
  };
  // Chunk j starts at entry kFirst * (2^j - 1).
  static TPlace PlaceOf(std::uint64_t i) noexcept {
    const auto chunk = static_cast<unsigned>(std::bit_width((i >> kFirstShift) + 1) - 1);
    return {chunk, i - ((kFirst << chunk) - kFirst)};
  }
  T& At(TPlace place) const noexcept {
    return static_cast<T*>(static_cast<void*>(FChunks[place.Chunk].get()))[place.Offset];
  }

  std::array<platform::TLargeBlock, 64 - kFirstShift> FChunks;
  std::uint64_t FSize = 0;
};

// =======================================================================================
// Byte classes
// =======================================================================================

namespace {

using TByte = std::uint8_t;

constexpr bool IsDigit(TByte c) noexcept {
  return c >= '0' && c <= '9';
}
constexpr bool IsWordStart(TByte c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
constexpr bool IsWordPart(TByte c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || IsDigit(c);
}
constexpr bool IsHex(TByte c) noexcept {
  return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
constexpr bool IsNumberPart(TByte c) noexcept {
  return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The first byte at or after `p` that is no white space. Most runs are one byte or none.
inline const TByte* SkipSpace(const TByte* p, const TByte* end) noexcept {
  if (end > p && *p > ' ') return p;
  return simd::SkipJsonSpace(p, end);
}

// The byte after the string whose quote is at `p`, for text the build has validated (or
// `end`).
const TByte* StringEnd(const TByte* p, const TByte* end) noexcept {
  const TByte* q = p + 1;
  for (;;) {
    q = simd::FindFirstOf(q, end, TByte{'"'}, TByte{'\\'});
    if (q == end) return end;
    if (*q == '"') return q + 1;
    q = end - q > 2 ? q + 2 : end;
  }
}

TNodeKind KindOf(TByte c) noexcept {
  switch (c) {
    case '{':
      return TNodeKind::Object;
    case '[':
      return TNodeKind::Array;
    case '"':
      return TNodeKind::String;
    case 't':
      return TNodeKind::True;
    case 'f':
      return TNodeKind::False;
    case 'n':
      return TNodeKind::Null;
    default:
      return TNodeKind::Number;
  }
}

std::string_view View(const TByte* first, const TByte* last) noexcept {
  return {reinterpret_cast<const char*>(first), static_cast<std::size_t>(last - first)};
}

}  // namespace

// =======================================================================================
// Building
//
// One loop over the bytes with an explicit stack of open containers: a value, then what
// may follow it in the innermost container. String bodies are passed over sixteen bytes a
// step up to the next quote, backslash, control character or non-ASCII byte (the only
// bytes that need a look), white space after line breaks likewise. Errors are described
// as the document reader describes them (json_reader.cpp); line and column are counted
// only then, from the start of the text.
// =======================================================================================

class TIndexBuilder {
 public:
  TIndexBuilder(TStructuralIndex& index, std::stop_token stop)
      : FIndex(index),
        FText(index.FText),
        FEnd(index.FText + index.FSize),
        FStop(std::move(stop)) {}

  void Run();
  // After an error or a cancel at `at`: every open container ends there.
  void CloseOpenContainers(const TByte* at);
  const TByte* Position() const noexcept { return FPosition; }

 private:
  static constexpr std::uint64_t kReportInterval = std::uint64_t{1} << 20;

  struct TFrame {
    std::uint32_t Id;
    bool Object;
    std::uint64_t Count;      // children started
    std::size_t PendingBase;  // its checkpoints in FPending start here
  };

  TByte Peek(const TByte* p) const noexcept { return p < FEnd ? *p : TByte{0}; }
  void Open(const TByte* p, bool object);
  // Closes the innermost container, which ends before `end`.
  void Close(const TByte* end);
  [[gnu::always_inline]] void ChildStart(const TByte* p);
  void Publish() noexcept;
  void Report(const TByte* p);
  // A member name and its colon from `p`: the value's first byte.
  [[gnu::always_inline]] const TByte* MemberName(const TByte* p);
  [[gnu::always_inline]] const TByte* ScanString(const TByte* p);
  // The rest of the string whose quote is at `p`, from `q`, a byte ScanString stopped at.
  [[gnu::noinline]] const TByte* ScanStringRest(const TByte* p, const TByte* q);
  const TByte* ScanEscape(const TByte* quote, const TByte* q);
  const TByte* ScanUtf8(const TByte* q);
  const TByte* ScanNumber(const TByte* p);
  const TByte* ScanLiteral(const TByte* p);

  [[noreturn]] void FailAt(std::u16string_view message, const TByte* at) const;
  // "Expected X but found Y" located after the token Y at `p`, or "Unexpected end of file
  // where X was expected".
  [[noreturn]] void FailExpected(std::u16string_view expected, const TByte* p) const;
  // The reader's name of the token at `p` and its end, raising the errors the reader
  // raises while it scans that token.
  std::u16string_view DescribeToken(const TByte* p, const TByte*& token_end) const;

  TStructuralIndex& FIndex;
  const TByte* const FText;
  const TByte* const FEnd;
  std::stop_token FStop;
  std::vector<TFrame> FFrames;
  std::vector<std::uint64_t> FPending;  // checkpoints of open containers but the root
  bool FInScalar = false;               // a child started, its scalar not yet complete
  const TByte* FNextReport = nullptr;
  const TByte* FPosition = nullptr;
};

void TIndexBuilder::FailAt(std::u16string_view message, const TByte* at) const {
  // Lines end at LF, CR and CR LF; the column counts UTF-16 units from the line's start.
  const bool mark = FIndex.FSize >= 3 && std::memcmp(FText, "\xEF\xBB\xBF", 3) == 0;
  const TByte* p = FText + (mark ? 3 : 0);
  const TByte* line_start = p;
  std::uint64_t line = 1;
  for (;;) {
    p = simd::FindFirstOf(p, at, TByte{'\n'}, TByte{'\r'});
    if (p == at) break;
    if (*p == '\r' && p + 1 < at && p[1] == '\n') ++p;
    ++p;
    ++line;
    line_start = p;
  }
  std::uint64_t column = 1;
  for (const TByte* q = line_start; q < at; ++q) {
    if ((*q & 0xC0) != 0x80) ++column;
    if (*q >= 0xF0) ++column;  // a surrogate pair
  }
  throw EIndexException(message, line, column, static_cast<std::uint64_t>(at - FText));
}

std::u16string_view TIndexBuilder::DescribeToken(const TByte* p, const TByte*& token_end) const {
  const TByte c = *p;
  token_end = p + 1;
  switch (c) {
    case '{':
      return u"\"{\"";
    case '}':
      return u"\"}\"";
    case '[':
      return u"\"[\"";
    case ']':
      return u"\"]\"";
    case ',':
      return u"\",\"";
    case ':':
      return u"\":\"";
    default:
      break;
  }
  if (c == '"') {
    // The reader's string: up to a quote, LF or CR, a backslash taking the next byte.
    const TByte* q = p + 1;
    for (;;) {
      q = simd::FindFirstOf(q, FEnd, TByte{'"'}, TByte{'\\'}, TByte{'\n'}, TByte{'\r'});
      if (q >= FEnd) FailAt(u"String not closed", p);
      if (*q != '\\') break;
      q += 2;
    }
    if (*q != '"') FailAt(u"Invalid character in string", q);
    // It decodes \u escapes with four units before the string's end.
    for (const TByte* e = p + 1; e < q; ++e) {
      if (*e != '\\') continue;
      if (e[1] == 'u' && q - (e + 2) >= 4) {
        for (int i = 2; i < 6; ++i) {
          if (!IsHex(e[i])) {
            FailAt(
                u"Invalid hex number \"" + std::u16string(1, static_cast<char16_t>(e[i])) + u"\"",
                e + i);
          }
        }
      }
      ++e;
    }
    token_end = q + 1;
    return u"value";
  }
  if (IsDigit(c) || c == '-' || c == '.') {
    const TByte* q = p;
    if (*q == '-') ++q;
    if (q == FEnd || !IsDigit(*q)) {
      token_end = q == FEnd ? FEnd : q + 1;
      return u"invalid symbol";
    }
    while (q < FEnd && IsDigit(*q)) ++q;
    if (q < FEnd && *q == '.' && FEnd - q > 1) {
      ++q;
      while (q < FEnd && IsDigit(*q)) ++q;
    }
    if (q < FEnd && (*q | 0x20) == 'e') {
      ++q;
      if (q < FEnd && (*q == '+' || *q == '-')) ++q;
      if (q == FEnd || !IsDigit(*q)) {
        token_end = q;
        return u"invalid symbol";
      }
      while (q < FEnd && IsDigit(*q)) ++q;
    }
    token_end = q;
    return u"value";
  }
  if (IsWordStart(c)) {
    const TByte* q = p + 1;
    while (q < FEnd && IsWordPart(*q)) ++q;
    token_end = q;
    const std::string_view word = View(p, q);
    return word == "true" || word == "false" || word == "null" ? u"value" : u"identifier";
  }
  return u"invalid symbol";
}

void TIndexBuilder::FailExpected(std::u16string_view expected, const TByte* p) const {
  if (p >= FEnd) {
    FailAt(u"Unexpected end of file where " + std::u16string(expected) + u" was expected", FEnd);
  }
  const TByte* token_end = nullptr;
  const std::u16string_view found = DescribeToken(p, token_end);
  FailAt(u"Expected " + std::u16string(expected) + u" but found " + std::u16string(found),
         token_end);
}

void TIndexBuilder::Open(const TByte* p, bool object) {
  TStructuralIndex& x = FIndex;
  if (x.FContainers >= TStructuralIndex::kNoContainer) {
    throw EIndexUsage(u"The text holds more containers than an index can record");
  }
  const auto id = static_cast<std::uint32_t>(x.FContainers);
  x.FStart->Push(static_cast<std::uint64_t>(p - FText));
  x.FEnd->Push(0);
  x.FCount->Push(0);
  x.FParent->Push(FFrames.empty() ? TStructuralIndex::kNoContainer : FFrames.back().Id);
  x.FFirstCheckpoint->Push(TStructuralIndex::kNoCheckpoints);
  x.FContainers = id + std::uint64_t{1};
  FFrames.push_back({id, object, 0, FPending.size()});
  FInScalar = false;
  if (id == 0) x.FPublishedContainers.store(1, std::memory_order_release);
}

void TIndexBuilder::Close(const TByte* end) {
  TStructuralIndex& x = FIndex;
  const TFrame& frame = FFrames.back();
  (*x.FEnd)[frame.Id] = static_cast<std::uint64_t>(end - FText);
  (*x.FCount)[frame.Id] = frame.Count;
  if (FPending.size() > frame.PendingBase) {
    (*x.FFirstCheckpoint)[frame.Id] = static_cast<std::uint32_t>(x.FCheckpoints->Size());
    if (x.FCheckpoints->Size() + (FPending.size() - frame.PendingBase) >=
        TStructuralIndex::kNoCheckpoints) {
      throw EIndexUsage(u"The text holds more containers than an index can record");
    }
    for (std::size_t i = frame.PendingBase; i < FPending.size(); ++i)
      x.FCheckpoints->Push(FPending[i]);
    FPending.resize(frame.PendingBase);
  }
  FFrames.pop_back();
}

inline void TIndexBuilder::ChildStart(const TByte* p) {
  TFrame& frame = FFrames.back();
  const std::uint64_t index = frame.Count++;
  FInScalar = true;
  if (index % TStructuralIndex::kCheckpointInterval == 0 && index != 0) {
    const auto offset = static_cast<std::uint64_t>(p - FText);
    if (FFrames.size() == 1) {
      FIndex.FRootCheckpoints->Push(offset);
    } else {
      FPending.push_back(offset);
    }
  }
}

// A child of the root is complete: it and every container in it become readable.
void TIndexBuilder::Publish() noexcept {
  FIndex.FPublishedContainers.store(FIndex.FContainers, std::memory_order_release);
  FIndex.FPublishedRootChildren.store(FFrames.front().Count, std::memory_order_release);
}

void TIndexBuilder::Report(const TByte* p) {
  FIndex.FScanned.store(static_cast<std::uint64_t>(p - FText), std::memory_order_relaxed);
  if (FStop.stop_requested()) {
    FPosition = p;
    throw EIndexCancelled();
  }
  FNextReport =
      FEnd - p > static_cast<std::ptrdiff_t>(kReportInterval) ? p + kReportInterval : FEnd;
}

inline const TByte* TIndexBuilder::MemberName(const TByte* p) {
  if (p >= FEnd) FailExpected(u"\"}\"", p);
  if (*p != '"') {
    // The reader takes numbers, words and literals as names; a strict name is a string.
    const TByte c = Peek(p);
    if (p < FEnd && (IsDigit(c) || c == '-' || c == '.' || IsWordStart(c))) {
      FailExpected(u"string", p);
    }
    FailExpected(u"value", p);
  }
  ChildStart(p);
  p = SkipSpace(ScanString(p), FEnd);
  if (Peek(p) != ':') FailExpected(u"\":\"", p);
  return SkipSpace(p + 1, FEnd);
}

// Most strings hold nothing but ASCII text: their scan, inline where it is called, ends at
// the first byte it stops at; anything else goes on out of line.
inline const TByte* TIndexBuilder::ScanString(const TByte* p) {
  const TByte* const q = simd::FindStringSpecial(p + 1, FEnd);
  if (q < FEnd && *q == '"') return q + 1;
  return ScanStringRest(p, q);
}

const TByte* TIndexBuilder::ScanStringRest(const TByte* p, const TByte* q) {
  for (;;) {
    if (q == FEnd) FailAt(u"String not closed", p);
    const TByte c = *q;
    if (c == '"') return q + 1;
    if (c >= 0x80) {
      // Text of other scripts runs on from sequence to sequence without the vector scan.
      do {
        q = ScanUtf8(q);
      } while (q < FEnd && *q >= 0x80);
    } else if (c == '\\') {
      q = ScanEscape(p, q);
    } else {
      FailAt(u"Invalid character in string", q);
    }
    q = simd::FindStringSpecial(q, FEnd);
  }
}

const TByte* TIndexBuilder::ScanEscape(const TByte* quote, const TByte* q) {
  if (FEnd - q < 2) FailAt(u"String not closed", quote);
  switch (q[1]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return q + 2;
    case 'u':
      for (int i = 2; i < 6; ++i) {
        if (q + i >= FEnd) FailAt(u"String not closed", quote);
        if (!IsHex(q[i])) {
          FailAt(u"Invalid hex number \"" + std::u16string(1, static_cast<char16_t>(q[i])) + u"\"",
                 q + i);
        }
      }
      return q + 6;
    default:
      FailAt(u"Invalid escape sequence in string", q);
  }
}

// One UTF-8 sequence of two to four bytes (Unicode's well-formed table), from its lead.
inline const TByte* TIndexBuilder::ScanUtf8(const TByte* q) {
  const TByte lead = *q;
  int length = 0;
  TByte low = 0x80;
  TByte high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    FailAt(u"Invalid UTF-8 sequence in string", q);
  }
  if (FEnd - q < length || q[1] < low || q[1] > high) {
    FailAt(u"Invalid UTF-8 sequence in string", q);
  }
  for (int i = 2; i < length; ++i) {
    if ((q[i] & 0xC0) != 0x80) FailAt(u"Invalid UTF-8 sequence in string", q);
  }
  return q + length;
}

namespace {

// The first byte at or after `q` that is no decimal digit: eight bytes a step while eight
// are left (a byte is a digit when neither it minus '0' nor that plus 0x76 has its top bit).
inline const TByte* SkipDigits(const TByte* q, const TByte* end) noexcept {
  while (end - q >= 8) {
    std::uint64_t word;
    std::memcpy(&word, q, 8);
    const std::uint64_t t = word - 0x3030303030303030ull;
    const std::uint64_t non_digit = (t | (t + 0x7676767676767676ull)) & 0x8080808080808080ull;
    if (non_digit != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return q + std::countr_zero(non_digit) / 8;
      }
      break;
    }
    q += 8;
  }
  while (q < end && IsDigit(*q)) ++q;
  return q;
}

}  // namespace

const TByte* TIndexBuilder::ScanNumber(const TByte* p) {
  const TByte* q = p;
  if (*q == '-') ++q;
  if (q == FEnd || !IsDigit(*q)) FailAt(u"Invalid number", q);
  if (*q == '0') {
    ++q;
    if (q < FEnd && IsDigit(*q)) FailAt(u"Invalid number", q);
  } else {
    q = SkipDigits(q + 1, FEnd);
  }
  if (q < FEnd && *q == '.') {
    ++q;
    if (q == FEnd || !IsDigit(*q)) FailAt(u"Invalid number", q);
    q = SkipDigits(q + 1, FEnd);
  }
  if (q < FEnd && (*q | 0x20) == 'e') {
    ++q;
    if (q < FEnd && (*q == '+' || *q == '-')) ++q;
    if (q == FEnd || !IsDigit(*q)) FailAt(u"Invalid number", q);
    q = SkipDigits(q + 1, FEnd);
  }
  return q;
}

const TByte* TIndexBuilder::ScanLiteral(const TByte* p) {
  const std::string_view word = *p == 't' ? "true" : *p == 'f' ? "false" : "null";
  // The first four bytes in one compare ("fals" for false), then the last of false.
  std::uint32_t head = 0;
  std::uint32_t expected = 0;
  if (FEnd - p >= 4) std::memcpy(&head, p, 4);
  std::memcpy(&expected, word.data(), 4);
  if (static_cast<std::size_t>(FEnd - p) < word.size() || head != expected ||
      (word.size() == 5 && p[4] != 'e') ||
      (static_cast<std::size_t>(FEnd - p) > word.size() && IsWordPart(p[word.size()]))) {
    FailExpected(u"value", p);
  }
  return p + word.size();
}

void TIndexBuilder::Run() {
  const TByte* p = FText + FIndex.FRootOffset;
  Report(p);
  for (;;) {
    // A value starts at `p`.
    FPosition = p;
    const TByte c = Peek(p);
    if (c == '{' || c == '[') {
      const bool object = c == '{';
      Open(p, object);
      p = SkipSpace(p + 1, FEnd);
      if (Peek(p) == (object ? '}' : ']')) {
        ++p;
        Close(p);
      } else if (object) {
        p = MemberName(p);
        continue;
      } else {
        if (p >= FEnd) FailExpected(u"\"]\"", p);
        ChildStart(p);
        continue;
      }
    } else if (c == '"') {
      p = ScanString(p);
    } else if (IsDigit(c) || c == '-') {
      p = ScanNumber(p);
    } else if (c == 't' || c == 'f' || c == 'n') {
      p = ScanLiteral(p);
    } else {
      FailExpected(u"value", p);
    }
    // After a value: what follows it in the innermost container.
    for (;;) {
      FInScalar = false;
      FPosition = p;
      if (FFrames.empty()) {
        p = SkipSpace(p, FEnd);
        if (p < FEnd) FailExpected(u"end of file", p);
        FPosition = p;
        return;
      }
      if (FFrames.size() == 1) Publish();
      if (p >= FNextReport) Report(p);
      p = SkipSpace(p, FEnd);
      const TByte next = Peek(p);
      const TFrame& frame = FFrames.back();
      if (next == ',') {
        p = SkipSpace(p + 1, FEnd);
        if (frame.Object) {
          p = MemberName(p);
        } else {
          if (p >= FEnd) FailExpected(u"\"]\"", p);
          ChildStart(p);
        }
        break;
      }
      if (next == (frame.Object ? '}' : ']')) {
        ++p;
        Close(p);
        continue;
      }
      FailExpected(u"\",\"", p);
    }
  }
}

void TIndexBuilder::CloseOpenContainers(const TByte* at) {
  TStructuralIndex& x = FIndex;
  // A scalar child cut short is no child.
  if (FInScalar && !FFrames.empty()) --FFrames.back().Count;
  x.FIncomplete.reserve(FFrames.size());
  for (const TFrame& frame : FFrames) x.FIncomplete.push_back(frame.Id);
  while (!FFrames.empty()) {
    const bool root = FFrames.size() == 1;
    Close(at);
    if (root) break;
  }
}

// =======================================================================================
// The index
// =======================================================================================

TStructuralIndex::TStructuralIndex(std::span<const std::uint8_t> text)
    : FText(text.data()), FSize(text.size()) {
  const TByte* const end = FText + FSize;
  const TByte* p = FText;
  if (FSize >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
  FRootOffset = static_cast<std::uint64_t>(SkipSpace(p, end) - FText);
  FStart = std::make_unique<TChunkedArray<std::uint64_t>>();
  FEnd = std::make_unique<TChunkedArray<std::uint64_t>>();
  FCount = std::make_unique<TChunkedArray<std::uint64_t>>();
  FParent = std::make_unique<TChunkedArray<std::uint32_t>>();
  FFirstCheckpoint = std::make_unique<TChunkedArray<std::uint32_t>>();
  FCheckpoints = std::make_unique<TChunkedArray<std::uint64_t>>();
  FRootCheckpoints = std::make_unique<TChunkedArray<std::uint64_t>>();
}

TStructuralIndex::TStructuralIndex(std::string_view text)
    : TStructuralIndex(std::span<const std::uint8_t>(
          reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) {}

TStructuralIndex::~TStructuralIndex() = default;

void TStructuralIndex::Build(std::stop_token stop) {
  if (FState.load(std::memory_order_relaxed) != TBuildState::NotStarted) {
    throw EIndexUsage(u"The index was built already");
  }
  FState.store(TBuildState::Building, std::memory_order_relaxed);
  TIndexBuilder builder(*this, std::move(stop));
  TBuildState outcome = TBuildState::Complete;
  std::exception_ptr error;
  FIndexedEnd = FSize;
  try {
    builder.Run();
  } catch (const EIndexException& fault) {
    outcome = TBuildState::Failed;
    error = std::current_exception();
    FIndexedEnd = fault.Offset();
  } catch (const EIndexCancelled&) {
    outcome = TBuildState::Cancelled;
    error = std::current_exception();
    FIndexedEnd = static_cast<std::uint64_t>(builder.Position() - FText);
  } catch (...) {
    outcome = TBuildState::Failed;
    error = std::current_exception();
    FIndexedEnd = static_cast<std::uint64_t>(builder.Position() - FText);
  }
  if (outcome != TBuildState::Complete) builder.CloseOpenContainers(FText + FIndexedEnd);
  FScanned.store(FIndexedEnd, std::memory_order_relaxed);
  if (FContainers > 0) {
    FPublishedContainers.store(FContainers, std::memory_order_release);
    FPublishedRootChildren.store((*FCount)[0], std::memory_order_release);
  }
  FState.store(outcome, std::memory_order_release);
  if (error) std::rethrow_exception(error);
}

// =======================================================================================
// Reading
// =======================================================================================

std::uint64_t TStructuralIndex::VisibleContainers() const noexcept {
  return Building() ? FPublishedContainers.load(std::memory_order_acquire) : FContainers;
}

std::uint64_t TStructuralIndex::ContainerCount() const noexcept {
  return VisibleContainers();
}

std::uint64_t TStructuralIndex::IndexBytes() const noexcept {
  if (Building()) return 0;
  const std::uint64_t checkpoints = FCheckpoints->Size() + FRootCheckpoints->Size();
  return FContainers * (3 * sizeof(std::uint64_t) + 2 * sizeof(std::uint32_t)) +
         checkpoints * sizeof(std::uint64_t);
}

void TStructuralIndex::RequireBuilt(const char16_t* what) const {
  const TBuildState state = State();
  if (state == TBuildState::NotStarted || state == TBuildState::Building) {
    throw EIndexUsage(std::u16string(what) + u" waits for the index to be built");
  }
}

std::uint32_t TStructuralIndex::ContainerAt(std::uint64_t offset) const {
  std::uint64_t low = 0;
  std::uint64_t high = VisibleContainers();
  while (low < high) {
    const std::uint64_t middle = low + (high - low) / 2;
    if ((*FStart)[middle] < offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == VisibleContainers() || (*FStart)[low] != offset) {
    throw EIndexUsage(u"No container was indexed at offset " + NumberText(offset));
  }
  return static_cast<std::uint32_t>(low);
}

// The root's record is written as the build goes (and not at all when it stopped before
// the root's bracket): while it runs, and then, the published values stand for it.
bool TStructuralIndex::RootRecordPending(std::uint32_t container) const noexcept {
  return container == 0 && (Building() || FContainers == 0);
}

std::uint64_t TStructuralIndex::ContainerEnd(std::uint32_t container) const noexcept {
  if (RootRecordPending(container)) return FScanned.load(std::memory_order_relaxed);
  return (*FEnd)[container];
}

std::uint64_t TStructuralIndex::ContainerChildCount(std::uint32_t container) const noexcept {
  if (RootRecordPending(container)) return PublishedRootChildren();
  return (*FCount)[container];
}

std::uint64_t TStructuralIndex::Checkpoint(std::uint32_t container,
                                           std::uint64_t k) const noexcept {
  if (container == 0) return (*FRootCheckpoints)[k - 1];
  return (*FCheckpoints)[(*FFirstCheckpoint)[container] + k - 1];
}

TIndexNode TStructuralIndex::NodeOfValue(std::uint64_t offset) const {
  const TNodeKind kind = KindOf(FText[offset]);
  const bool container = kind == TNodeKind::Object || kind == TNodeKind::Array;
  return TIndexNode(this, offset, container ? ContainerAt(offset) : kNoContainer, kind);
}

std::uint64_t TStructuralIndex::ScalarEnd(std::uint64_t offset) const noexcept {
  const TByte* const end = FText + FSize;
  const TByte* p = FText + offset;
  switch (*p) {
    case '"':
      return static_cast<std::uint64_t>(StringEnd(p, end) - FText);
    case 't':
    case 'n':
      return std::min(offset + 4, FSize);
    case 'f':
      return std::min(offset + 5, FSize);
    default:
      while (p < end && IsNumberPart(*p)) ++p;
      return static_cast<std::uint64_t>(p - FText);
  }
}

TIndexNode TStructuralIndex::Root() const {
  if (FRootOffset >= FSize) {
    throw EIndexException(u"Unexpected end of file where value was expected", 1, 1, FSize);
  }
  const TNodeKind kind = KindOf(FText[FRootOffset]);
  const bool container = kind == TNodeKind::Object || kind == TNodeKind::Array;
  return TIndexNode(this, FRootOffset, container ? 0 : kNoContainer, kind);
}

namespace {

// Reads children one after another from the bytes of a container the build has validated.
class TChildReader {
 public:
  TChildReader(const TByte* text, const TByte* end, bool object)
      : FText(text), FEnd(end), FObject(object) {}

  // The child whose first byte (its name's quote, or its value) is at `at`; the offset of
  // the next child's first byte goes to `next`.
  template <class NodeOf, class EndOf>
  TIndexChild Read(std::uint64_t at, std::uint64_t index, NodeOf&& node_of, EndOf&& end_of,
                   std::uint64_t& next) const {
    const TByte* p = FText + at;
    TByteSpan name;
    if (FObject) {
      const TByte* const name_end = StringEnd(p, FEnd);
      name = {at, static_cast<std::uint64_t>(name_end - p)};
      p = SkipSpace(name_end, FEnd);
      p = SkipSpace(p + 1, FEnd);  // the colon
    }
    const TIndexNode value = node_of(static_cast<std::uint64_t>(p - FText));
    p = SkipSpace(FText + end_of(value), FEnd);
    if (p < FEnd && *p == ',') p = SkipSpace(p + 1, FEnd);
    next = static_cast<std::uint64_t>(p - FText);
    return {index, name, value};
  }

 private:
  const TByte* FText;
  const TByte* FEnd;
  bool FObject;
};

}  // namespace

TByteSpan TIndexNode::Span() const {
  if (IsContainer()) {
    return {FOffset, FIndex->ContainerEnd(FContainer) - FOffset};
  }
  return {FOffset, FIndex->ScalarEnd(FOffset) - FOffset};
}

bool TIndexNode::IsComplete() const noexcept {
  if (!IsContainer()) return true;
  if (FIndex->RootRecordPending(FContainer)) return false;
  if (FIndex->Building()) return true;
  return !std::binary_search(FIndex->FIncomplete.begin(), FIndex->FIncomplete.end(), FContainer);
}

std::uint64_t TIndexNode::ChildCount() const noexcept {
  return IsContainer() ? FIndex->ContainerChildCount(FContainer) : 0;
}

std::vector<TIndexChild> TIndexNode::Children(std::uint64_t from, std::uint64_t count) const {
  if (!IsContainer()) throw EIndexUsage(u"Only an object or an array has children");
  const TStructuralIndex& index = *FIndex;
  const std::uint64_t total = ChildCount();
  std::vector<TIndexChild> children;
  if (from >= total) return children;
  count = std::min(count, total - from);
  children.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, 1u << 16)));
  const std::uint64_t k = from / TStructuralIndex::kCheckpointInterval;
  std::uint64_t at =
      k == 0 ? static_cast<std::uint64_t>(
                   SkipSpace(index.FText + FOffset + 1, index.FText + index.FSize) - index.FText)
             : index.Checkpoint(FContainer, k);
  const TChildReader reader(index.FText, index.FText + index.FSize, FKind == TNodeKind::Object);
  auto node_of = [&](std::uint64_t offset) { return index.NodeOfValue(offset); };
  auto end_of = [&](const TIndexNode& value) { return value.FOffset + value.Span().Length; };
  for (std::uint64_t i = k * TStructuralIndex::kCheckpointInterval; i < from + count; ++i) {
    std::uint64_t next = 0;
    TIndexChild child = reader.Read(at, i, node_of, end_of, next);
    if (i >= from) children.push_back(child);
    at = next;
  }
  return children;
}

namespace {

// `text` cut to `limit` units, never between the halves of a surrogate pair; `cut` tells
// whether anything was left out (`short_read`: only a prefix of the text was decoded).
std::u16string CutToLimit(std::u16string text, std::size_t limit, bool short_read, bool* cut) {
  if (text.size() > limit) {
    std::size_t keep = limit;
    if (keep > 0 && (text[keep - 1] & 0xFC00) == 0xD800) --keep;
    text.resize(keep);
    short_read = true;
  }
  if (cut != nullptr) *cut = short_read;
  return text;
}

// A string's text between its quotes, decoded by the model's reader when it has escapes;
// its first `limit` units.
std::u16string DecodeString(std::string_view raw, std::size_t limit, bool* cut) {
  // Enough bytes for `limit` units (an escape takes at most six bytes per unit), cut
  // before an escape or a UTF-8 sequence that would be split.
  const std::size_t room =
      limit >= raw.size() / 6 + 1 ? raw.size() : std::min(raw.size(), limit * 6 + 6);
  std::size_t i = 0;
  bool escapes = false;
  while (i < room) {
    const auto c = static_cast<TByte>(raw[i]);
    std::size_t length = 1;
    if (c == '\\') {
      escapes = true;
      length = i + 1 < raw.size() && raw[i + 1] == 'u' ? 6 : 2;
    } else if (c >= 0xF0) {
      length = 4;
    } else if (c >= 0xE0) {
      length = 3;
    } else if (c >= 0xC0) {
      length = 2;
    }
    if (i + length > room) break;
    i += length;
  }
  const std::string_view piece = raw.substr(0, i);
  std::u16string text;
  if (!escapes) {
    text = utf::Utf8ToUtf16(piece);
  } else {
    if (piece.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 8) {
      throw EIndexUsage(u"The string is too long to decode");
    }
    std::string quoted;
    quoted.reserve(piece.size() + 4);
    quoted += "[\"";
    quoted += piece;
    quoted += "\"]";
    const std::unique_ptr<json::TJsonBaseObject> array = json::TJsonBaseObject::ParseUtf8(quoted);
    text = static_cast<const json::TJsonArray&>(*array).GetString(0).ToU16String();
  }
  return CutToLimit(std::move(text), limit, i < raw.size(), cut);
}

std::string_view Unquoted(const TByte* text, TByteSpan span) noexcept {
  if (span.Length < 2) return {};
  return View(text + span.Offset + 1, text + span.Offset + span.Length - 1);
}

}  // namespace

std::u16string TIndexNode::Text(std::size_t limit, bool* cut) const {
  const TByteSpan span = Span();
  // A UTF-16 unit takes three bytes at most.
  const std::uint64_t room =
      limit >= span.Length / 3 + 1 ? span.Length : std::uint64_t{limit} * 3 + 3;
  std::string_view bytes =
      View(FIndex->FText + span.Offset, FIndex->FText + span.Offset + std::min(room, span.Length));
  if (bytes.size() < span.Length) bytes = bytes.substr(0, utf::CompleteUtf8Prefix(bytes));
  return CutToLimit(utf::Utf8ToUtf16(bytes), limit, bytes.size() < span.Length, cut);
}

std::u16string TIndexNode::StringValue(std::size_t limit, bool* cut) const {
  if (FKind != TNodeKind::String) throw EIndexUsage(u"The value is no string");
  return DecodeString(Unquoted(FIndex->FText, Span()), limit, cut);
}

std::u16string TIndexChild::NameText() const {
  if (Name.Length == 0) return {};
  return DecodeString(Unquoted(Value.FIndex->FText, Name), SIZE_MAX, nullptr);
}

std::unique_ptr<json::TJsonBaseObject> TIndexNode::ParseDocument() const {
  if (!IsContainer()) throw EIndexUsage(u"Only an object or an array parses into a document");
  const TByteSpan span = Span();
  if (span.Length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    throw EIndexUsage(u"The value of " + NumberText(span.Length) +
                      u" bytes is too large for a document (2147483647 bytes at most)");
  }
  return json::TJsonBaseObject::ParseUtf8(
      View(FIndex->FText + span.Offset, FIndex->FText + span.Offset + span.Length));
}

bool TIndexNode::FindMember(std::u16string_view name, TIndexNode& member) const {
  if (FKind != TNodeKind::Object) return false;
  const std::string utf8 = utf::Utf16ToUtf8(name);
  constexpr std::uint64_t kBatch = 256;
  const std::uint64_t total = ChildCount();
  for (std::uint64_t from = 0; from < total; from += kBatch) {
    for (const TIndexChild& child : Children(from, kBatch)) {
      const std::string_view raw = Unquoted(FIndex->FText, child.Name);
      const bool escaped = raw.find('\\') != std::string_view::npos;
      if (escaped ? child.NameText() == name : raw == utf8) {
        member = child.Value;
        return true;
      }
    }
  }
  return false;
}

// =======================================================================================
// Positions and paths
// =======================================================================================

bool TStructuralIndex::ChildHolding(std::uint32_t container, std::uint64_t offset,
                                    TIndexChild& child) const {
  const std::uint64_t total = ContainerChildCount(container);
  if (total == 0) return false;
  // The last checkpoint at or before `offset`.
  std::uint64_t low = 0;
  std::uint64_t high = (total - 1) / kCheckpointInterval;
  while (low < high) {
    const std::uint64_t middle = low + (high - low + 1) / 2;
    if (Checkpoint(container, middle) <= offset) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  const std::uint64_t start = (*FStart)[container];
  const TIndexNode node(this, start, container, KindOf(FText[start]));
  for (std::uint64_t from = low * kCheckpointInterval; from < total; from += kCheckpointInterval) {
    for (const TIndexChild& candidate : node.Children(from, kCheckpointInterval)) {
      const std::uint64_t first =
          candidate.Name.Length > 0 ? candidate.Name.Offset : candidate.Value.Offset();
      if (offset < first) return false;
      const TByteSpan span = candidate.Value.Span();
      if (offset < span.Offset + span.Length) {
        child = candidate;
        return true;
      }
    }
  }
  return false;
}

// The last container starting at or before `offset`, then out to one that holds it.
std::uint32_t TStructuralIndex::InnermostContainer(std::uint64_t offset) const noexcept {
  std::uint64_t low = 0;
  std::uint64_t high = FContainers - 1;
  while (low < high) {
    const std::uint64_t middle = low + (high - low + 1) / 2;
    if ((*FStart)[middle] <= offset) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  auto container = static_cast<std::uint32_t>(low);
  while (container != 0 && offset >= (*FEnd)[container]) container = (*FParent)[container];
  return container;
}

TIndexNode TStructuralIndex::NodeAt(std::uint64_t offset) const {
  RequireBuilt(u"NodeAt");
  if (offset >= FIndexedEnd) {
    throw EIndexUsage(u"Offset " + NumberText(offset) + u" lies past the indexed text");
  }
  const TIndexNode root = Root();
  if (!root.IsContainer() || offset < FRootOffset || FContainers == 0) return root;
  const std::uint32_t container = InnermostContainer(offset);
  TIndexChild child{};
  if (ChildHolding(container, offset, child)) return child.Value;
  const std::uint64_t start = (*FStart)[container];
  return TIndexNode(this, start, container, KindOf(FText[start]));
}

namespace {

bool IsIdentifier(std::u16string_view name) noexcept {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

void AppendStep(std::u16string& path, const TIndexChild& child) {
  if (child.Name.Length == 0) {
    path += u"[" + NumberText(child.Index) + u"]";
    return;
  }
  const std::u16string name = child.NameText();
  if (IsIdentifier(name)) {
    path += u"." + name;
  } else {
    path += u"[\"" + json::EscapeJsonText(name) + u"\"]";
  }
}

}  // namespace

std::u16string TStructuralIndex::PathTo(std::uint64_t offset) const {
  const TIndexNode node = NodeAt(offset);
  std::u16string path = u"$";
  if (!Root().IsContainer() || node.FOffset == FRootOffset) return path;
  // The containers from the node (or the container holding it) up to the root.
  std::vector<std::uint32_t> chain;
  TIndexChild last{};
  bool scalar = false;
  std::uint32_t container = node.FContainer;
  if (!node.IsContainer()) {
    container = InnermostContainer(node.FOffset);
    scalar = ChildHolding(container, node.FOffset, last);
  }
  for (std::uint32_t c = container; c != 0; c = (*FParent)[c]) chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    TIndexChild step{};
    ChildHolding((*FParent)[*it], (*FStart)[*it], step);
    AppendStep(path, step);
  }
  if (scalar) AppendStep(path, last);
  return path;
}

TIndexNode TStructuralIndex::LookupPath(std::u16string_view path) const {
  TIndexNode node = Root();
  std::size_t i = 0;
  if (!path.empty() && path[0] == '$') i = 1;
  auto fail = [&](std::size_t through) {
    throw EIndexUsage(u"The path names no value: \"" +
                      std::u16string(path.substr(0, std::min(through, path.size()))) + u"\"");
  };
  auto member = [&](std::u16string_view name, std::size_t through) {
    TIndexNode found = node;
    if (!node.FindMember(name, found)) fail(through);
    node = found;
  };
  const std::size_t first_step = i;
  while (i < path.size()) {
    if (path[i] == '[' && i + 1 < path.size() && path[i + 1] == '"') {
      // A quoted name: a JSON string up to its closing quote, then ']'.
      std::size_t j = i + 2;
      while (j < path.size() && path[j] != '"') j += path[j] == '\\' ? 2 : 1;
      if (j + 1 >= path.size() || path[j + 1] != ']') fail(path.size());
      const std::string raw = utf::Utf16ToUtf8(path.substr(i + 2, j - i - 2));
      member(DecodeString(raw, SIZE_MAX, nullptr), j + 2);
      i = j + 2;
    } else if (path[i] == '[') {
      std::size_t j = i + 1;
      std::uint64_t position = 0;
      while (j < path.size() && path[j] >= '0' && path[j] <= '9') {
        if (position > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) fail(j + 1);
        position = position * 10 + (path[j] - '0');
        ++j;
      }
      if (j == i + 1 || j >= path.size() || path[j] != ']') fail(j + 1);
      if (node.FKind != TNodeKind::Array || position >= node.ChildCount()) fail(j + 1);
      node = node.Children(position, 1).front().Value;
      i = j + 1;
    } else {
      if (path[i] == '.') {
        ++i;
      } else if (i != first_step) {
        fail(i + 1);
      }
      std::size_t j = i;
      while (j < path.size() && path[j] != '.' && path[j] != '[') ++j;
      if (j == i) fail(j + 1);
      member(path.substr(i, j - i), j);
      i = j;
    }
  }
  return node;
}

// =======================================================================================
// Find
// =======================================================================================

std::uint64_t TStructuralIndex::Find(std::string_view needle,
                                     const std::function<bool(const TFindMatch&)>& found,
                                     std::stop_token stop,
                                     std::atomic<std::uint64_t>* scanned) const {
  RequireBuilt(u"Find");
  if (needle.empty()) throw EIndexUsage(u"Find needs a text to look for");
  constexpr std::uint64_t kBlock = std::uint64_t{1} << 20;
  const auto* const first = reinterpret_cast<const TByte*>(needle.data());
  const std::size_t distance = needle.size() - 1;
  const TByte* const text_end = FText + FIndexedEnd;
  std::uint64_t matches = 0;
  for (std::uint64_t block = 0; block < FIndexedEnd; block += kBlock) {
    if (stop.stop_requested()) break;
    // Matches that start in this block; their bytes may reach into the next.
    const std::uint64_t block_end = std::min(FIndexedEnd, block + kBlock);
    const TByte* const end = std::min(text_end, FText + block_end + distance);
    const TByte* p = FText + block;
    for (;;) {
      p = simd::FindBytePair(p, end, first[0], first[distance], distance);
      if (p == end) break;
      if (std::memcmp(p, first, needle.size()) == 0) {
        ++matches;
        if (!found(TFindMatch{static_cast<std::uint64_t>(p - FText)})) return matches;
      }
      ++p;
    }
    if (scanned != nullptr) scanned->store(block_end, std::memory_order_relaxed);
  }
  return matches;
}

}  // namespace quillmere::index
