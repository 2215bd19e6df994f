/*
 * Turns JSON trees into text. TJsonStringBuilder is a growable UTF-16 buffer that can be flushed
 * into a string, another builder, an encoded byte buffer or a memory stream, and the escape
 * helpers write the units JSON forbids raw. TJsonOutputWriter takes tokens (names, values,
 * brackets, commas) and either appends them straight to its buffer (compact) or lays them out line
 * by line with indentation, using the previous token kind to decide where lines break. Its target
 * (string, stream or string list) is chosen at Start, and the matching Finish call completes it.
 * The document walk drives either that writer or TUtf8CompactWriter, which emits compact UTF-8
 * directly, through the same token calls and an explicit stack.
 */
#include "model/json_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_config.h"
#include "model/json_object.h"
#include "model/json_value.h"
#include "platform/encoding.h"
#include "platform/float_text.h"
#include "platform/integer_text.h"
#include "platform/out_of_memory.h"
#include "platform/stream.h"
#include "platform/string_list.h"
#include "platform/utf.h"

namespace quillmere::json {

// =======================================================================================
// TJsonStringBuilder
// =======================================================================================

void TJsonStringBuilder::Done() noexcept {
  // This frees the storage and zeroes every field, leaving the builder like a new one;
  // DoneConvertToString calls it after taking the text.
  FStorage.reset();
  FData = nullptr;
  FCapacity = 0;
  FLen = 0;
}

void TJsonStringBuilder::Grow(std::int32_t needed) {
  // Doubling keeps appends amortised constant, and the 256 floor avoids tiny first buffers. For
  // example, capacity 300, length 290 and 20 more needed give max(600, 310, 256) = 600.
  const std::int64_t wanted = std::max<std::int64_t>(
      {2 * static_cast<std::int64_t>(FCapacity), static_cast<std::int64_t>(FLen) + needed, 256});
  // Capacity and length are 32-bit, so a larger size is reported as out of memory instead of being
  // truncated.
  if (wanted > std::numeric_limits<std::int32_t>::max()) throw std::bad_alloc();
  auto storage = std::make_unique<TJsonStringBuffer>(static_cast<std::size_t>(wanted));
  if (FLen > 0) {
    // Only the used units move to the new storage. The old storage is freed when FStorage is
    // replaced.
    std::memcpy(storage->Data(), FData, static_cast<std::size_t>(FLen) * sizeof(char16_t));
  }
  FStorage = std::move(storage);
  FData = FStorage->Data();
  FCapacity = static_cast<std::int32_t>(wanted);
}

void TJsonStringBuilder::FlushToString(TJsonString& s) {
  s = TJsonString(View());
  // Each flush empties the builder but keeps its storage for the next text.
  FLen = 0;
}

void TJsonStringBuilder::FlushToStringBuffer(TJsonStringBuilder& other) {
  other.Append(FData, FLen);
  FLen = 0;
}

std::size_t TJsonStringBuilder::FlushToBytes(std::unique_ptr<std::uint8_t[]>& buffer,
                                             std::size_t& size, const TEncoding& encoding) {
  const std::size_t n = encoding.GetByteCount(View());
  if (n > 0) {
    // A buffer left from an earlier flush is reused when large enough. Otherwise the size is
    // rounded up to a multiple of 4096, so 5000 bytes gives 8192.
    if (size < n) {
      const std::size_t rounded = (n + 4095) & ~static_cast<std::size_t>(4095);
      buffer = std::make_unique_for_overwrite<std::uint8_t[]>(rounded);
      size = rounded;
    }
    encoding.GetBytes(View(), buffer.get());
  }
  FLen = 0;
  return n;
}

void TJsonStringBuilder::FlushToMemoryStream(TMemoryStream& stream, const TEncoding& encoding) {
  const std::size_t n = encoding.GetByteCount(View());
  if (n > 0) {
    // The text is encoded straight into room reserved in the stream, with no intermediate buffer.
    encoding.GetBytes(View(), stream.ReserveWrite(n));
  }
  FLen = 0;
}

TJsonString TJsonStringBuilder::DoneConvertToString() {
  TJsonString result;
  // A builder that never grew, or holds nothing, yields an empty string.
  if (FStorage != nullptr && FLen > 0) result = FStorage->Finish(static_cast<std::size_t>(FLen));
  Done();
  return result;
}

// =======================================================================================
// Escaping
// =======================================================================================

namespace detail {

namespace {
// Units that need an escape: everything below U+0020, the quotation mark, the backslash.
constexpr bool NeedsEscape(char16_t c) noexcept {
  // Only these units are escaped; non-ASCII units and lone surrogates pass through as they are.
  return c < 0x20 || c == u'"' || c == u'\\';
}
// The letter of a two-character escape, or 0 for the units written as \u00XX.
constexpr char16_t ShortEscape(char16_t c) noexcept {
  switch (c) {
    case u'\b':
      return u'b';
    case u'\t':
      return u't';
    case u'\n':
      return u'n';
    case u'\f':
      return u'f';
    case u'\r':
      return u'r';
    case u'"':
      return u'"';
    case u'\\':
      return u'\\';
    default:
      return 0;
  }
}
}  // namespace

// Returns the index of the first unit that needs an escape, or the length when none does;
// AppendEscaped takes such an index as from.
std::size_t FindEscape(std::u16string_view s) noexcept {
  const char16_t* p = s.data();
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (NeedsEscape(p[i])) return i;
  }
  return n;
}

void AppendEscaped(std::u16string_view s, std::size_t from, TJsonStringBuilder& out) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  const char16_t* p = s.data();
  const std::size_t n = s.size();
  // The units before from are taken to need no escape and are copied as one block.
  out.Append(p, static_cast<std::int32_t>(from));
  std::size_t i = from;
  while (i < n) {
    const std::size_t run = i;
    while (i < n && !NeedsEscape(p[i])) ++i;
    out.Append(p + run, static_cast<std::int32_t>(i - run));
    if (i == n) break;
    const char16_t c = p[i++];
    if (const char16_t letter = ShortEscape(c)) {
      out.Append2(u'\\', letter);
    } else {
      const char16_t seq[6] = {u'\\', u'u', u'0', u'0', kHex[c >> 4], kHex[c & 15]};
      out.Append(seq, 6);
    }
  }
}

}  // namespace detail

std::u16string EscapeJsonText(std::u16string_view s) {
  std::u16string result;
  // The callback replaces result with the text it is given rather than appending to it.
  EscapeText(
      s, [&](const char16_t* p, std::int32_t n) { result.assign(p, static_cast<std::size_t>(n)); });
  return result;
}

// =======================================================================================
// TJsonOutputWriter
// =======================================================================================

void TJsonOutputWriter::Start(bool compact, TStream* stream, const TEncoding* encoding,
                              TStringList* lines) {
  FCompact = compact;
  FStream = stream;
  FEncoding = encoding;
  // A string list target forces the indented layout, since lines are its unit of output. The
  // string buffer is prepared only when there is no list.
  if (lines != nullptr) {
    FCompact = false;
    FLines = lines;
  } else {
    FStreamEncodingBuffer.reset();
    FStreamEncodingBufferLen = 0;
    FLines = nullptr;
    FStringBuffer.Init();
  }
  // Layout state is reset only for indented output; compact output never reads it.
  if (!FCompact) {
    FLastLine.Init();
    FIndent = 0;
    FLastType = ltInitial;
    FIndentText.clear();
    FIndentCharLen = JsonSerializationConfig.IndentChar.size();
    FLineUnits = 0;
    FIndentUnits = 0;
  }
}

void TJsonOutputWriter::FlushLine() {
  // An empty line is never emitted, so the first StartLine adds no blank line at the top.
  if (FLastLine.Len() == 0) return;
  // FLineUnits counts every unit emitted so far, line breaks and indentation included, for the
  // limit checked in StartLine.
  FLineUnits +=
      static_cast<std::uint64_t>(FLastLine.Len()) + JsonSerializationConfig.LineBreak.size();
  if (FLines != nullptr) {
    FLines->Add(std::u16string(FLastLine.View()));
  } else {
    FStringBuffer.Append(FLastLine.View());
    FStringBuffer.Append(JsonSerializationConfig.LineBreak);
  }
  FLastLine.Clear();
}

// Ends the current line and starts the next one at the current level.
void TJsonOutputWriter::StartLine() {
  FlushLine();
  StreamCheck();
  const std::size_t indent = static_cast<std::size_t>(FIndent) * FIndentCharLen;
  // FIndentUnits sums all indentation, so FLineUnits + indent - FIndentUnits is the text without
  // indentation. Indentation beyond TextOutputLimit of that amount raises EOutOfMemory, which
  // stops output made mostly of indentation.
  FIndentUnits += indent;
  if (FIndentUnits > TextOutputLimit(FLineUnits + indent - FIndentUnits)) throw EOutOfMemory();
  while (FIndentText.size() < indent) FIndentText += JsonSerializationConfig.IndentChar;
  FLastLine.Append(FIndentText.data(), static_cast<std::int32_t>(indent));
}

void TJsonOutputWriter::WriteValue(std::u16string_view value) {
  if (FCompact) {
    FStringBuffer.Append(value);
    StreamCheck();
    return;
  }
  // After a member name (ltIntro), the value stays on the name's line; otherwise it starts a new
  // line.
  if (FLastType != ltIntro) StartLine();
  FLastLine.Append(value);
  FLastType = ltValue;
}

void TJsonOutputWriter::WriteQuoted(const char16_t* p, std::int32_t len) {
  if (FCompact) {
    FStringBuffer.Append3(u'"', p, len, u'"');
    StreamCheck();
    return;
  }
  if (FLastType != ltIntro) StartLine();
  FLastLine.Append3(u'"', p, len, u'"');
  FLastType = ltValue;
}

void TJsonOutputWriter::WriteName(const char16_t* p, std::int32_t len) {
  if (FCompact) {
    FStringBuffer.Append3(u'"', p, len, u'"');
    FStringBuffer.Append(u':');
    StreamCheck();
    return;
  }
  // A name always starts a new line, and ltIntro keeps the following value or bracket on it.
  // {"a":1,"b":2} becomes "{", then "a": 1, and "b": 2 one level in, then "}".
  StartLine();
  FLastLine.Append3(u'"', p, len, u'"');
  FLastLine.Append2(u':', u' ');
  FLastType = ltIntro;
}

void TJsonOutputWriter::OpenBlock(char16_t ch) {
  if (FCompact) {
    FStringBuffer.Append(ch);
    StreamCheck();
    return;
  }
  if (FLastType != ltIntro) StartLine();
  FLastLine.Append(ch);
  // ltIndent lets a CloseBlock that follows at once stay on this line.
  FLastType = ltIndent;
  ++FIndent;
}

void TJsonOutputWriter::WriteComma(char16_t ch) {
  if (FCompact) {
    FStringBuffer.Append(ch);
    StreamCheck();
    return;
  }
  // A comma follows a value or a closing bracket on the same line; after anything else it starts a
  // line.
  if (FLastType != ltUnindent && FLastType != ltValue) StartLine();
  FLastLine.Append(ch);
  FLastType = ltSeparator;
}

void TJsonOutputWriter::CloseBlock(char16_t ch) {
  if (FCompact) {
    FStringBuffer.Append(ch);
    StreamCheck();
    return;
  }
  // The level drops before the line starts, so the closing bracket lines up with the line that
  // opened it.
  --FIndent;
  if (FLastType != ltIndent) StartLine();
  FLastLine.Append(ch);
  FLastType = ltUnindent;
}

void TJsonOutputWriter::FlushToStream() {
  if (FStringBuffer.Len() == 0) return;
  // The encoding is matched by identity with the UTF-16 little-endian encoding object.
  if (FEncoding == TEncoding::Unicode()) {
    // UTF-16 little-endian: the units as they are, in little-endian byte order.
    if constexpr (std::endian::native == std::endian::little) {
      // On little-endian hosts the buffer's bytes already are the encoded form. The buffer is
      // cleared here because no flush method runs on this path.
      FStream->WriteBuffer(FStringBuffer.Data(), 2 * static_cast<std::size_t>(FStringBuffer.Len()));
      FStringBuffer.Clear();
    } else {
      const std::size_t n =
          FStringBuffer.FlushToBytes(FStreamEncodingBuffer, FStreamEncodingBufferLen, *FEncoding);
      FStream->WriteBuffer(FStreamEncodingBuffer.get(), n);
    }
    return;
  }
  // A memory stream receives the encoded bytes in place. Other streams go through
  // FStreamEncodingBuffer, which is reused across flushes.
  if (auto* memory = dynamic_cast<TMemoryStream*>(FStream)) {
    FStringBuffer.FlushToMemoryStream(*memory, *FEncoding);
    return;
  }
  const std::size_t n =
      FStringBuffer.FlushToBytes(FStreamEncodingBuffer, FStreamEncodingBufferLen, *FEncoding);
  if (n > 0) FStream->WriteBuffer(FStreamEncodingBuffer.get(), n);
}

void TJsonOutputWriter::Finish() {
  if (!FCompact) {
    // The unfinished last line moves into the buffer or list before anything is written out.
    FlushLine();
    ReleaseIndents();
    FLastLine.Done();
  }
  if (FStream != nullptr) FlushToStream();
  FStreamEncodingBuffer.reset();
  FStreamEncodingBufferLen = 0;
  FStringBuffer.Done();
}

TJsonString TJsonOutputWriter::FinishToString() {
  if (!FCompact) {
    FlushLine();
    ReleaseIndents();
    FLastLine.Done();
  }
  // With a line list, the text already went into the list line by line, so the returned string is
  // empty.
  if (FLines != nullptr) return TJsonString();
  return FStringBuffer.DoneConvertToString();
}

void TJsonOutputWriter::FinishLines() {
  ReleaseIndents();
  FlushLine();
  FLastLine.Done();
}

// =======================================================================================
// Document walk
//
// Containers are walked with an explicit stack of (container, next entry) frames instead
// of recursion, so the nesting depth of a document costs heap memory only.
// =======================================================================================

namespace {

class TUtf8CompactWriter;
// These non-template overloads win over the generic templates for TUtf8CompactWriter, so numbers
// go to it as ASCII bytes instead of UTF-16 text.
void WriteInteger(std::int64_t value, TUtf8CompactWriter& writer);
void WriteUnsigned(std::uint64_t value, TUtf8CompactWriter& writer);

template <class Writer>
void WriteInteger(std::int64_t value, Writer& writer) {
  char16_t buffer[64];
  char16_t* end = buffer + 64;
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Digits are written backwards from end, and the sign goes in front of the first digit.
  char16_t* p = WriteDecimalBackward(magnitude, end);
  if (value < 0) *--p = u'-';
  writer.WriteValue({p, static_cast<std::size_t>(end - p)});
}

template <class Writer>
void WriteUnsigned(std::uint64_t value, Writer& writer) {
  char16_t buffer[64];
  char16_t* end = buffer + 64;
  char16_t* p = WriteDecimalBackward(value, end);
  writer.WriteValue({p, static_cast<std::size_t>(end - p)});
}

void WriteFloat(double value, TUtf8CompactWriter& writer);

template <class Writer>
void WriteFloat(double value, Writer& writer) {
  char16_t units[kMaxGeneralFloatLength];
  writer.WriteValue({units, FormatGeneralFloat(value, units, '.')});
}

template <class Writer>
void WriteQuotedString(const TJsonString& text, Writer& writer) {
  // The text is written between quotes as it is, without escaping; it carries the date text of
  // date cells.
  writer.WriteQuoted(text.Data(), static_cast<std::int32_t>(text.Length()));
}

void WriteStringValue(std::u16string_view text, TJsonOutputWriter& writer) {
  EscapeText(text, [&](const char16_t* p, std::int32_t n) { writer.WriteQuoted(p, n); });
}

void WriteMemberName(std::u16string_view name, TJsonOutputWriter& writer) {
  EscapeText(name, [&](const char16_t* p, std::int32_t n) { writer.WriteName(p, n); });
}

// Compact UTF-8 text written straight from the cells, byte for byte what encoding the
// compact UTF-16 text gives: the stream path encodes blocks that end only between tokens,
// and no surrogate pair spans two tokens (quotation marks stand between them), so
// encoding token by token is the same. Escaping follows detail::AppendEscaped and the
// encoding the UTF-8 encoder (pairs joined, a lone surrogate as the three-byte form of its
// unit).
class TUtf8CompactWriter {
 public:
  // With no sink, the whole text stays in FText and grows as needed until Take.
  TUtf8CompactWriter() = default;
  // Hands the text to `Sink` in pieces instead of keeping it: one buffer of kPiece bytes
  // is passed on whenever it has no room for the next token (which keeps every UTF-8
  // sequence whole within a piece), and at Flush.
  explicit TUtf8CompactWriter(const TUtf8Sink& sink) : FSink(&sink) { FText.resize(kPiece); }
  // Goes on after the first `Used` bytes of `Text`, which it holds until Release.
  TUtf8CompactWriter(std::string&& text, std::size_t used, const TUtf8Sink& sink)
      : FSink(&sink), FText(std::move(text)), FLen(used) {
    if (FText.size() < kPiece) FText.resize(kPiece);
  }

  void WriteValue(std::u16string_view value) { AppendUnits<false>(value.data(), value.size()); }
  // The float text is ASCII: formatted straight into the output.
  void WriteFloatValue(double value) {
    Reserve(kMaxGeneralFloatLength);
    // Room for the longest float text is reserved first, so the text can be formatted in place.
    FLen += FormatGeneralFloat(value, FText.data() + FLen, '.');
  }
  // So is integer text.
  void WriteIntegerValue(std::uint64_t magnitude, bool negative) {
    // The extra byte holds the minus sign.
    char digits[kMaxDecimalDigits + 1];
    char* const end = digits + sizeof digits;
    char* first = WriteDecimalBackward(magnitude, end);
    if (negative) *--first = '-';
    WriteBytes({first, static_cast<std::size_t>(end - first)});
  }
  void WriteQuoted(const char16_t* p, std::int32_t len) {
    AppendByte('"');
    AppendUnits<false>(p, static_cast<std::size_t>(len));
    AppendByte('"');
  }
  void WriteQuotedEscaped(std::u16string_view text) {
    AppendByte('"');
    AppendUnits<true>(text.data(), text.size());
    AppendByte('"');
  }
  void WriteNameEscaped(std::u16string_view name) {
    WriteQuotedEscaped(name);
    AppendByte(':');
  }
  // Only ASCII brackets and commas reach these three methods, so the narrowing cast keeps them
  // whole.
  void OpenBlock(char16_t ch) { AppendByte(static_cast<char>(ch)); }
  void WriteComma(char16_t ch) { AppendByte(static_cast<char>(ch)); }
  void CloseBlock(char16_t ch) { AppendByte(static_cast<char>(ch)); }

  std::string Take() {
    // The size of FText is its room; trimming it to FLen leaves just the text.
    FText.resize(FLen);
    return std::move(FText);
  }
  // Hands the text back (its size is its room, not its length) and returns the length.
  std::size_t Release(std::string& text) {
    text = std::move(FText);
    return FLen;
  }
  // Bytes of UTF-8 as they are.
  void WriteBytes(std::string_view bytes) {
    Reserve(bytes.size());
    std::memcpy(FText.data() + FLen, bytes.data(), bytes.size());
    FLen += bytes.size();
  }
  void Flush() {
    // The sink is called only between tokens, so no UTF-8 sequence is split across pieces.
    if (FLen != 0) (*FSink)({FText.data(), FLen});
    FLen = 0;
  }

 private:
  void Reserve(std::size_t n) {
    if (FText.size() - FLen < n) MakeRoom(n);
  }
  void MakeRoom(std::size_t n) {
    // With a sink, the held text is passed on first so the whole buffer is free. The buffer grows
    // only when a single token needs more than its size.
    if (FSink != nullptr) {
      Flush();
      if (FText.size() >= n) return;
    }
    // Growth doubles with a 4096-byte floor, so an empty writer asked for 6 bytes gets 4096.
    FText.resize(std::max({2 * FText.size(), FLen + n, kFirst}));
  }
  void AppendByte(char c) {
    Reserve(1);
    FText[FLen++] = c;
  }

  // Six bytes per unit bound both an escape (\u00XX) and a UTF-8 sequence (at most three
  // bytes per unit).
  // The escape of an ASCII unit that needs one (detail::NeedsEscape) at `out`; returns
  // the end.
  static char* PutEscape(char16_t c, char* out) noexcept {
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = '\\';
    if (const char16_t letter = detail::ShortEscape(c)) {
      *out++ = static_cast<char>(letter);
      return out;
    }
    const char seq[5] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
    std::memcpy(out, seq, 5);
    return out + 5;
  }

  template <bool Escape>
  void AppendUnits(const char16_t* s, std::size_t n) {
    // This guards both 6 * n and FLen + 6 * n against wrapping before any room is reserved.
    if (n > (std::numeric_limits<std::size_t>::max() - FLen) / 6) throw std::bad_alloc();
    // Reserving the worst case up front lets the loop write through a raw pointer without further
    // checks.
    Reserve(6 * n);
    char* out = FText.data() + FLen;
    std::size_t i = 0;
    while (i < n) {
#if defined(__GNUC__) && !defined(__clang__)
      // Eight units at a time while they are ASCII that needs no escape. (clang 14, which
      // builds the fuzz targets, crashes on these vector comparisons; it takes the plain
      // loop below.) The eight bytes are stored whole and kept up to the first unit that
      // stops the run (the room reserved covers them); an escape there is written at once
      // and the run goes on, so escape-dense ASCII stays on this path.
      using Units8 = std::uint16_t __attribute__((vector_size(16)));
      using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
      while (i + 8 <= n) {
        Units8 v;
        std::memcpy(&v, s + i, sizeof v);
        // A lane stops the run for a non-ASCII unit and, when escaping, for any unit that
        // NeedsEscape names.
        auto stop = v >= 0x80;
        if constexpr (Escape) stop |= (v < 0x20) | (v == u'"') | (v == u'\\');
        std::uint64_t lanes[2];
        std::memcpy(lanes, &stop, sizeof lanes);
        // The narrowing is exact for the kept lanes, which are below 0x80. The bytes past the stop
        // are overwritten by what comes next.
        const Bytes8 bytes = __builtin_convertvector(v, Bytes8);
        std::memcpy(out, &bytes, 8);
        if ((lanes[0] | lanes[1]) == 0) {
          out += 8;
          i += 8;
          continue;
        }
        const std::size_t kept =
            lanes[0] != 0 ? static_cast<std::size_t>(std::countr_zero(lanes[0]) / 16)
                          : 4 + static_cast<std::size_t>(std::countr_zero(lanes[1]) / 16);
        out += kept;
        i += kept;
        // A non-ASCII unit, or any stop when not escaping, hands over to the unit loop. An
        // escapable ASCII unit is written here and the fast loop continues.
        if (!Escape || s[i] >= 0x80) break;
        out = PutEscape(s[i], out);
        ++i;
      }
      if (i == n) break;
#endif
      // Then unit by unit for a stretch, so that text of few ASCII units (Greek, CJK) is
      // not taken to the eight-unit test after every unit.
      const std::size_t stretch_end = std::min(n, i + 16);
      while (i < stretch_end) {
        const char16_t c = s[i];
        if (c < 0x80) {
          if (Escape && detail::NeedsEscape(c)) {
            out = PutEscape(c, out);
          } else {
            *out++ = static_cast<char>(c);
          }
          ++i;
        } else if (c < 0xD800 || c > 0xDFFF) {
          // A unit outside the surrogate range is its own code point.
          out = utf::EncodeCodePoint(c, out);
          ++i;
        } else {
          char32_t cp = c;
          // A high surrogate joins a following low one: D83D DE00 gives 0x10000 + (0x3D << 10) +
          // 0x200 = 0x1F600, written as four bytes. Any other surrogate is encoded alone.
          if (cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
          }
          ++i;
          out = utf::EncodeCodePoint(cp, out);
        }
      }
    }
    // The length is taken from the write pointer once, after all units are written.
    FLen = static_cast<std::size_t>(out - FText.data());
  }

  static constexpr std::size_t kFirst = 4096;
  // A piece is 1 MiB; this is both the piece size handed to a sink and the least room of a
  // sink-backed buffer.
  static constexpr std::size_t kPiece = std::size_t{1} << 20;
  const TUtf8Sink* FSink = nullptr;
  std::string FText;
  std::size_t FLen = 0;
};

void WriteFloat(double value, TUtf8CompactWriter& writer) {
  writer.WriteFloatValue(value);
}

void WriteInteger(std::int64_t value, TUtf8CompactWriter& writer) {
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  writer.WriteIntegerValue(magnitude, value < 0);
}

void WriteUnsigned(std::uint64_t value, TUtf8CompactWriter& writer) {
  writer.WriteIntegerValue(value, false);
}

void WriteStringValue(std::u16string_view text, TUtf8CompactWriter& writer) {
  writer.WriteQuotedEscaped(text);
}

void WriteMemberName(std::u16string_view name, TUtf8CompactWriter& writer) {
  writer.WriteNameEscaped(name);
}

// Writes a scalar cell; returns the container to descend into for a non-empty container.
template <class Writer>
const TJsonBaseObject* WriteScalarOrOpen(const TJsonDataValue& cell, Writer& writer) {
  switch (cell.FTyp) {
    case jdtNone:
      // A fresh cell prints as null, the same as a JSON null object.
      writer.WriteValue(u"null");
      return nullptr;
    case jdtString:
      WriteStringValue(cell.StringView(), writer);
      return nullptr;
    case jdtInt:
      WriteInteger(cell.IntValue(), writer);
      return nullptr;
    case jdtLong:
      WriteInteger(cell.LongValue(), writer);
      return nullptr;
    case jdtULong:
      WriteUnsigned(cell.ULongValue(), writer);
      return nullptr;
    case jdtFloat:
      WriteFloat(cell.FloatValue(), writer);
      return nullptr;
    case jdtDateTime:
      WriteQuotedString(TJsonBaseObject::DateTimeToJSON(TDateTime(cell.FloatValue()),
                                                        JsonSerializationConfig.UseUtcTime),
                        writer);
      return nullptr;
    case jdtUtcDateTime:
      WriteQuotedString(TJsonBaseObject::UtcDateTimeToJSON(TDateTime(cell.FloatValue())), writer);
      return nullptr;
    case jdtBool:
      writer.WriteValue(cell.BoolValue() ? std::u16string_view(u"true") : u"false");
      return nullptr;
    case jdtArray: {
      const TJsonArray* array = cell.ArrayValue();
      // An array cell without an array prints as []; only object cells print as null.
      if (array == nullptr || array->Count() == 0) {
        writer.WriteValue(u"[]");
        return nullptr;
      }
      return array;
    }
    case jdtObject: {
      const TJsonObject* object = cell.ObjectValue();
      if (object == nullptr) {
        writer.WriteValue(u"null");
        return nullptr;
      }
      if (object->Count() == 0) {
        writer.WriteValue(u"{}");
        return nullptr;
      }
      return object;
    }
  }
  return nullptr;
}

// Next is the index of the container's next entry. IsObject keeps the kind so each container is
// asked only once.
struct TWalkFrame {
  const TJsonBaseObject* Container;
  std::int32_t Next;
  bool IsObject;
};

// Writes the non-empty container `root` and everything below it.
template <class Writer>
void WriteNonEmpty(const TJsonBaseObject* root, Writer& writer) {
  std::vector<TWalkFrame> stack;
  auto open = [&](const TJsonBaseObject* container) {
    const bool is_object = container->ContainerKind() == jdtObject;
    writer.OpenBlock(is_object ? u'{' : u'[');
    stack.push_back({container, 0, is_object});
  };
  open(root);
  while (!stack.empty()) {
    // The reference is taken anew each round because open may push onto the vector and move the
    // frames.
    TWalkFrame& frame = stack.back();
    // After the last entry the container is closed, and its parent frame resumes on the next
    // round.
    if (frame.Next == frame.Container->Count()) {
      writer.CloseBlock(frame.IsObject ? u'}' : u']');
      stack.pop_back();
      continue;
    }
    const std::int32_t index = frame.Next++;
    // A comma goes before every entry but the first, so none trails.
    if (index > 0) writer.WriteComma(u',');
    const TJsonDataValue* cell;
    if (frame.IsObject) {
      const auto* object = static_cast<const TJsonObject*>(frame.Container);
      WriteMemberName(object->NameView(index), writer);
      cell = object->GetItem(index);
    } else {
      cell = &static_cast<const TJsonArray*>(frame.Container)->Cell(index);
    }
    // A non-empty child is opened and fully walked before the parent's next entry, which keeps
    // document order without recursion.
    if (const TJsonBaseObject* child = WriteScalarOrOpen(*cell, writer)) open(child);
  }
}

}  // namespace

void WriteTo(const TJsonDataValue& cell, TJsonOutputWriter& writer) {
  if (const TJsonBaseObject* child = WriteScalarOrOpen(cell, writer)) WriteNonEmpty(child, writer);
}

void TJsonBaseObject::WriteTo(TJsonOutputWriter& writer) const {
  if (Count() == 0) {
    writer.WriteValue(ContainerKind() == jdtObject ? u"{}" : u"[]");
    return;
  }
  WriteNonEmpty(this, writer);
}

TJsonString TJsonBaseObject::ToJSON(bool compact) const {
  TJsonOutputWriter writer;
  writer.Start(compact, nullptr, nullptr, nullptr);
  try {
    WriteTo(writer);
  } catch (...) {
    writer.FinishToString();
    throw;
  }
  return writer.FinishToString();
}

namespace {

void WriteCompactUtf8To(const TJsonBaseObject& root, TUtf8CompactWriter& writer) {
  if (root.Count() == 0) {
    writer.WriteValue(root.ContainerKind() == jdtObject ? u"{}" : u"[]");
  } else {
    WriteNonEmpty(&root, writer);
  }
}

}  // namespace

std::string WriteCompactUtf8(const TJsonBaseObject& root) {
  TUtf8CompactWriter writer;
  WriteCompactUtf8To(root, writer);
  return writer.Take();
}

void WriteCompactUtf8(const TJsonBaseObject& root, const TUtf8Sink& sink) {
  TUtf8CompactWriter writer(sink);
  WriteCompactUtf8To(root, writer);
  // The text left after the last full piece is passed on here.
  writer.Flush();
}

TCompactUtf8Writer::TCompactUtf8Writer(TUtf8Sink sink) : FSink(std::move(sink)) {}

template <class TSteps>
void TCompactUtf8Writer::Through(const TSteps& steps) {
  // FText and FLen are lent to a temporary writer and taken back, so successive calls continue one
  // text and each full buffer goes to the sink as a piece.
  TUtf8CompactWriter writer(std::move(FText), FLen, FSink);
  try {
    steps(writer);
  } catch (...) {
    // The text went with the writer.
    FLen = 0;
    throw;
  }
  FLen = writer.Release(FText);
}

void TCompactUtf8Writer::Write(const TJsonDataValue& cell) {
  Through([&cell](TUtf8CompactWriter& writer) {
    if (const TJsonBaseObject* child = WriteScalarOrOpen(cell, writer))
      WriteNonEmpty(child, writer);
  });
}

void TCompactUtf8Writer::WriteBytes(std::string_view bytes) {
  Through([bytes](TUtf8CompactWriter& writer) { writer.WriteBytes(bytes); });
}

void TCompactUtf8Writer::Flush() {
  // Passes on the text written since the last full piece. A flush with nothing pending calls
  // nothing.
  if (FLen != 0) FSink({FText.data(), FLen});
  FLen = 0;
}

TJsonString TJsonBaseObject::ToString() const {
  // The string form is always the compact JSON.
  return ToJSON(true);
}

}  // namespace quillmere::json
