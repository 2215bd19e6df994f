#include "convert/json_text_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <utility>

#include "convert/date_time_text.h"
#include "convert/json_exceptions.h"
#include "convert/json_text_reader.h"
#include "platform/float_text.h"
#include "platform/integer_text.h"
#include "platform/powers_of_ten.h"
#include "platform/simd_scan.h"

namespace quillmere::convert {

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

// NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR: the only units at or above 128 that WriteEscapedRun
// escapes.
bool IsSpecialEscape(char16_t c) {
  return c == 0x0085 || c == 0x2028 || c == 0x2029;
}

}  // namespace

// SetQuoteChar builds the escape table, which must exist before any string is written.
TJsonTextWriter::TJsonTextWriter(TTextWriter& writer)
    : FWriter(&writer), FBuffer(std::make_unique<char16_t[]>(kBufferSize)) {
  SetQuoteChar(u'"');
}

// The writer owns the sink here and keeps it alive for as long as the writer lives.
TJsonTextWriter::TJsonTextWriter(std::unique_ptr<TTextWriter> writer)
    : FOwnedWriter(std::move(writer)),
      FWriter(FOwnedWriter.get()),
      FOwnsWriter(true),
      FBuffer(std::make_unique<char16_t[]>(kBufferSize)) {
  SetQuoteChar(u'"');
}

// CloseOnDestroy runs before the final flush, so any text it adds still reaches the sink.
TJsonTextWriter::~TJsonTextWriter() {
  CloseOnDestroy();
  try {
    FlushBuffer();
  } catch (...) {
    // A destructor cannot raise: text the sink refuses is dropped.
  }
}

// Any other quote is ignored and leaves the quote and the table as they were. The table flags
// units below 32, the backslash and the chosen quote only. With a single quote, a " in a string is
// therefore copied as is.
void TJsonTextWriter::SetQuoteChar(char16_t quote) noexcept {
  if (quote != u'"' && quote != u'\'') return;
  FQuoteChar = quote;
  FCharEscapeFlags.fill(false);
  for (char16_t c = 0; c < 32; ++c) FCharEscapeFlags[c] = true;
  FCharEscapeFlags[u'\\'] = true;
  FCharEscapeFlags[quote] = true;
}

// The base close runs first, then the buffer and the sink are flushed. The sink is closed only
// when FCloseOutput is set.
void TJsonTextWriter::Close() {
  TJsonWriter::Close();
  Flush();
  if (FCloseOutput) FWriter->Close();
}

void TJsonTextWriter::Flush() {
  FlushBuffer();
  FWriter->Flush();
}

// ---------------------------------------------------------------------------------------
// Output buffer
// ---------------------------------------------------------------------------------------

void TJsonTextWriter::FlushBuffer() {
  // FBufferPos is reset before the sink is called, so text refused by a raising sink is dropped
  // rather than written twice.
  if (FBufferPos == 0) return;
  const std::size_t count = FBufferPos;
  FBufferPos = 0;
  FWriter->Write(std::u16string_view(FBuffer.get(), count));
}

// Text that does not fit in the free space forces a flush first. Text longer than the whole buffer
// then goes straight to the sink, after the flushed text, so the order of the output is kept.
void TJsonTextWriter::PutText(std::u16string_view text) {
  if (text.size() > kBufferSize - FBufferPos) {
    FlushBuffer();
    if (text.size() > kBufferSize) {
      FWriter->Write(text);
      return;
    }
  }
  std::memcpy(FBuffer.get() + FBufferPos, text.data(), text.size() * sizeof(char16_t));
  FBufferPos += text.size();
}

// Only flushes, never splits, so `length` must fit in an empty buffer. The callers pass at most 38
// characters. The cast to unsigned char widens each byte without sign extension.
void TJsonTextWriter::PutAscii(const char* text, std::size_t length) {
  if (length > kBufferSize - FBufferPos) FlushBuffer();
  char16_t* out = FBuffer.get() + FBufferPos;
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(text[i]);
  FBufferPos += length;
}

void TJsonTextWriter::WriteIndent() {
  // For example, a depth of 3 with an indentation of 2 gives a line break followed by 6 indent
  // characters.
  std::size_t count = static_cast<std::size_t>(Depth()) * static_cast<std::size_t>(FIndentation);
  // Where the buffer has room for the line break and the indentation rounded up to
  // blocks of eight, it is filled a block per store.
  if (1 + simd::PaddedLength(count) <= kBufferSize - FBufferPos) {
    char16_t* const out = FBuffer.get() + FBufferPos;
    out[0] = u'\n';
    // FillPadded may store past `count`, up to the padded length. The room check above makes that
    // safe, and FBufferPos moves by `count` only, so the extra characters are later overwritten.
    simd::FillPadded(out + 1, count, FIndentChar);
    FBufferPos += 1 + count;
    return;
  }
  // Slow path, near the end of the buffer: the indentation is written in pieces, flushing whenever
  // the buffer is full.
  Put(u'\n');
  while (count != 0) {
    if (FBufferPos == kBufferSize) FlushBuffer();
    const std::size_t n = std::min(count, kBufferSize - FBufferPos);
    // Four characters per store.
    char16_t* const out = FBuffer.get() + FBufferPos;
    // Multiplying by this constant repeats the 16-bit character in all four lanes. Because every
    // lane holds the same value, the byte order of the memcpy does not matter.
    const std::uint64_t four = 0x0001000100010001ULL * FIndentChar;
    std::size_t i = 0;
    for (; n - i >= 4; i += 4) std::memcpy(out + i, &four, sizeof four);
    for (; i != n; ++i) out[i] = FIndentChar;
    FBufferPos += n;
    count -= n;
  }
}

void TJsonTextWriter::WriteEscapedString(std::u16string_view text, bool quote) {
  if (quote) Put(FQuoteChar);
  if (FExactValues) {
    // Runs between lone surrogates; a lone surrogate is escaped.
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < text.size()) {
      i = static_cast<std::size_t>(
          simd::SkipVectorsWithoutSurrogates(text.data() + i, text.data() + text.size()) -
          text.data());
      if (i == text.size()) break;
      const char16_t c = text[i];
      if (c < 0xD800 || c > 0xDFFF) {
        ++i;
        continue;
      }
      // A high surrogate followed by a low one is a valid pair and is left inside the run.
      if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        i += 2;  // a pair
        continue;
      }
      WriteEscapedRun(text.substr(run, i - run));
      WriteUnicodeEscape(c);
      run = ++i;
    }
    text.remove_prefix(run);
  }
  // Without ExactValues, lone surrogates stay in the run and are copied unescaped.
  WriteEscapedRun(text);
  if (quote) Put(FQuoteChar);
}

void TJsonTextWriter::WriteUnicodeEscape(char16_t c) {
  const char escape[6] = {'\\',
                          'u',
                          kUpperHex[(c >> 12) & 0xF],
                          kUpperHex[(c >> 8) & 0xF],
                          kUpperHex[(c >> 4) & 0xF],
                          kUpperHex[c & 0xF]};
  PutAscii(escape, 6);
}

// Copies runs of characters that need no escape in one piece; the escape table covers
// ASCII, and three characters beyond it are escaped as well.
void TJsonTextWriter::WriteEscapedRun(std::u16string_view text) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p != end) {
    const char16_t* run = p;
    // Below 32, the backslash, the quote and the three special ones may need an escape: a
    // run is passed over a whole vector at a time, and the table finds the exact unit.
    p = simd::SkipVectorsWithoutEscapes(p, end, FQuoteChar);
    while (p != end && (*p < 128 ? !FCharEscapeFlags[*p] : !IsSpecialEscape(*p))) ++p;
    if (p != run) PutText(std::u16string_view(run, static_cast<std::size_t>(p - run)));
    if (p == end) break;
    const char16_t c = *p++;
    char escape[2] = {'\\', 0};
    switch (c) {
      case u'\b':
        escape[1] = 'b';
        break;
      case u'\t':
        escape[1] = 't';
        break;
      case u'\n':
        escape[1] = 'n';
        break;
      case u'\f':
        escape[1] = 'f';
        break;
      case u'\r':
        escape[1] = 'r';
        break;
      case u'\\':
      // Only the quote flagged in the table can reach this case, and it gets a backslash before
      // it.
      case u'"':
      case u'\'':
        escape[1] = static_cast<char>(c);
        break;
      default:
        WriteUnicodeEscape(c);
        continue;
    }
    PutAscii(escape, 2);
  }
}

// Two digits per division, from a table of the hundred pairs.
void TJsonTextWriter::WriteInteger(std::uint64_t magnitude, bool negative) {
  // The number of digits: floor(log10) estimated from the bit width (log10(2) ~ 1233 /
  // 4096) is t or t - 1, told apart by one comparison; zero has one digit.
  const std::uint64_t nonzero = magnitude | 1;
  // Examples: 0 is treated as 1, with a bit width of 1, so t = 0 and count = 1. For 99 the bit
  // width is 7 and t = 8631 >> 12 = 2; 99 is below kPowersOfTen[2], so count = 2. For 100, t is
  // also 2, but the comparison succeeds, so count = 3.
  const auto t = static_cast<std::size_t>((std::bit_width(nonzero) * 1233) >> 12);
  const std::size_t count = t + (nonzero >= kPowersOfTen[t] ? 1 : 0);
  const std::size_t length = count + (negative ? 1 : 0);
  // The digits are produced backward from the end of the number, so the exact length is needed
  // first to place them.
  if (length > kBufferSize - FBufferPos) FlushBuffer();
  char16_t* const out = FBuffer.get() + FBufferPos;
  if (negative) out[0] = u'-';
  WriteDecimalBackward(magnitude, out + length);
  FBufferPos += length;
}

void TJsonTextWriter::WriteFloat(double value) {
  // NaN and the infinities are written as the words that TJsonTextReader accepts, not as strict
  // JSON.
  if (std::isnan(value)) {
    PutAscii("NaN", 3);
  } else if (std::isinf(value)) {
    if (value < 0) {
      PutAscii("-Infinity", 9);
    } else {
      PutAscii("Infinity", 8);
    }
  } else {
    // Formatted straight into the buffer, which keeps room for the longest run.
    if (kMaxGeneralFloatLength > kBufferSize - FBufferPos) FlushBuffer();
    FBufferPos +=
        FormatGeneralFloat(value, FBuffer.get() + FBufferPos, static_cast<char>(FDecimalSeparator));
  }
}

// std::to_chars writes the shortest text that reads back to the same double. Two bytes are kept
// free for ".0".
void TJsonTextWriter::WriteExactFloat(double value) {
  if (!std::isfinite(value)) {
    WriteFloat(value);
    return;
  }
  char text[32];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text - 2, value);
  char* end = result.ptr;
  // A value with no point and no exponent gets ".0", so 3.0 is written as "3.0" and reads back as
  // a Float. 1e+300 is left unchanged.
  if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
    *end++ = '.';
    *end++ = '0';
  }
  PutAscii(text, static_cast<std::size_t>(end - text));
}

// ---------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------

void TJsonTextWriter::OnBeforeWriteToken(TJsonToken token) {
  const TState state = State();
  const bool is_end = IsEndToken(token);
  // A comma is written only in the states that follow an earlier item of the container, never
  // before a comment or an end token. So the first item after ObjectStart gets no comma.
  if (token != TJsonToken::Comment && !is_end &&
      (state == TState::Object || state == TState::Array || state == TState::Constructor)) {
    Put(u',');
  }
  if (FFormatting != TJsonFormatting::Indented) return;
  // A space follows the colon of a member name.
  if (state == TState::Property) Put(u' ');
  // Closing a container that is still empty writes no line break, which gives "{}" and "[]".
  if ((token == TJsonToken::EndObject && state == TState::ObjectStart) ||
      (token == TJsonToken::EndArray && state == TState::ArrayStart) ||
      (token == TJsonToken::EndConstructor && state == TState::ConstructorStart)) {
    return;
  }
  switch (state) {
    case TState::ObjectStart:
    case TState::Object:
    case TState::ArrayStart:
    case TState::Array:
    case TState::ConstructorStart:
    case TState::Constructor:
      WriteIndent();
      break;
    case TState::Start:
      // A member name written at the top level still starts on a new line.
      if (token == TJsonToken::PropertyName) WriteIndent();
      break;
    default:
      break;
  }
}

void TJsonTextWriter::WriteEnd(TJsonToken token) {
  switch (token) {
    case TJsonToken::EndObject:
      Put(u'}');
      break;
    case TJsonToken::EndArray:
      Put(u']');
      break;
    case TJsonToken::EndConstructor:
      Put(u')');
      break;
    default: {
      // Any other token is not an end token and raises.
      std::u16string message = u"Invalid JsonToken: ";
      message += TokenName(token);
      throw EJsonWriterException(std::move(message));
    }
  }
}

// ---------------------------------------------------------------------------------------
// Operations: the base bookkeeping, then the text.
// ---------------------------------------------------------------------------------------

void TJsonTextWriter::WriteComment(std::u16string_view text) {
  TJsonWriter::WriteComment(text);
  PutAscii("/*", 2);
  // The text of a // comment may hold "*/", which would end the block comment early and
  // leave the rest of the comment as text no reader accepts: it is written as "* /".
  for (std::size_t end = text.find(u"*/"); end != std::u16string_view::npos;
       end = text.find(u"*/")) {
    PutText(text.substr(0, end + 1));
    Put(u' ');
    text.remove_prefix(end + 1);
  }
  PutText(text);
  PutAscii("*/", 2);
}

void TJsonTextWriter::WriteStartObject() {
  TJsonWriter::WriteStartObject();
  Put(u'{');
}

void TJsonTextWriter::WriteStartArray() {
  TJsonWriter::WriteStartArray();
  Put(u'[');
}

void TJsonTextWriter::WriteStartConstructor(std::u16string_view name) {
  TJsonWriter::WriteStartConstructor(name);
  // The constructor name is written without escaping.
  PutAscii("new ", 4);
  PutText(name);
  Put(u'(');
}

void TJsonTextWriter::WritePropertyName(std::u16string_view name) {
  TJsonWriter::WritePropertyName(name);
  // With FQuoteName off, the name is written bare, though still escaped.
  WriteEscapedString(name, FQuoteName);
  Put(u':');
}

void TJsonTextWriter::WriteNull() {
  TJsonWriter::WriteNull();
  PutAscii("null", 4);
}

void TJsonTextWriter::WriteRaw(std::u16string_view json) {
  // Raw text skips the base call: there is no state change, no comma and no indentation.
  PutText(json);
}

void TJsonTextWriter::WriteUndefined() {
  TJsonWriter::WriteUndefined();
  PutAscii("undefined", 9);
}

void TJsonTextWriter::WriteValue(std::u16string_view value) {
  TJsonWriter::WriteValue(value);
  WriteEscapedString(value, true);
}

void TJsonTextWriter::WriteValue(std::int32_t value) {
  TJsonWriter::WriteValue(value);
  WriteSignedInteger(value);
}

void TJsonTextWriter::WriteValue(std::uint32_t value) {
  TJsonWriter::WriteValue(value);
  WriteInteger(value, false);
}

void TJsonTextWriter::WriteValue(std::int64_t value) {
  TJsonWriter::WriteValue(value);
  WriteSignedInteger(value);
}

void TJsonTextWriter::WriteValue(std::uint64_t value) {
  TJsonWriter::WriteValue(value);
  WriteInteger(value, false);
}

void TJsonTextWriter::WriteValue(float value) {
  TJsonWriter::WriteValue(value);
  WriteDouble(static_cast<double>(value));
}

void TJsonTextWriter::WriteValue(double value) {
  TJsonWriter::WriteValue(value);
  WriteDouble(value);
}

// The extended value is written at double precision: 15 significant digits fit in it.
// Values beyond the double range become infinities.
void TJsonTextWriter::WriteValue(long double value) {
  TJsonWriter::WriteValue(value);
  WriteDouble(static_cast<double>(value));
}

void TJsonTextWriter::WriteNumberToken(const TJsonReader& reader) {
  const std::u16string_view text = reader.NumberText();
  // Without text there is only the value to write (exactly, with ExactValues).
  if (!FExactValues || text.empty()) {
    TJsonWriter::WriteNumberToken(reader);
    return;
  }
  const TJsonToken token = reader.TokenType();
  // The state step for the token happens here, before any text is written.
  InternalWriteValue(token);
  // Strict text is copied unchanged, so "1.50" stays "1.50". Other text, such as a hexadecimal
  // integer, is rewritten from the value.
  if (IsStrictJsonNumber(text)) {
    PutText(text);
  } else if (token == TJsonToken::Float) {
    WriteFloat(reader.FloatValue());
  } else {
    WriteSignedInteger(reader.IntegerValue());
  }
}

void TJsonTextWriter::WriteValue(bool value) {
  TJsonWriter::WriteValue(value);
  if (value) {
    PutAscii("true", 4);
  } else {
    PutAscii("false", 5);
  }
}

void TJsonTextWriter::WriteValue(char16_t value) {
  TJsonWriter::WriteValue(value);
  WriteEscapedString(std::u16string_view(&value, 1), true);
}

void TJsonTextWriter::WriteValue(std::uint8_t value) {
  TJsonWriter::WriteValue(value);
  WriteInteger(value, false);
}

void TJsonTextWriter::WriteValue(TDateTime value) {
  const std::u16string text = DateTimeText(value);  // may raise: before any state change
  TJsonWriter::WriteValue(value);
  Put(FQuoteChar);
  PutText(text);
  Put(FQuoteChar);
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case, as a string.
void TJsonTextWriter::WriteValue(const TGUID& value) {
  TJsonWriter::WriteValue(value);
  // 1 + 8 + 1 + 4 + 1 + 4 + 1 + 4 + 1 + 12 + 1 = 38 characters, with no terminator.
  char text[38];
  std::size_t n = 0;
  const auto hex = [&](std::uint64_t v, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
      text[n++] = kUpperHex[(v >> shift) & 0xF];
  };
  text[n++] = '{';
  hex(value.D1, 8);
  text[n++] = '-';
  hex(value.D2, 4);
  text[n++] = '-';
  hex(value.D3, 4);
  text[n++] = '-';
  // The first two bytes of D4 form the fourth group, and the other six form the last.
  hex(value.D4[0], 2);
  hex(value.D4[1], 2);
  text[n++] = '-';
  for (std::size_t i = 2; i < 8; ++i) hex(value.D4[i], 2);
  text[n++] = '}';
  Put(FQuoteChar);
  PutAscii(text, n);
  Put(FQuoteChar);
}

// Standard Base64 with padding; the subtype is not written.
void TJsonTextWriter::WriteValue(std::span<const std::uint8_t> value, TJsonBinaryType binary_type) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  TJsonWriter::WriteValue(value, binary_type);
  Put(FQuoteChar);
  // Each 3 bytes become 4 characters of 6 bits each.
  std::size_t i = 0;
  for (; i + 3 <= value.size(); i += 3) {
    const std::uint32_t v =
        (std::uint32_t{value[i]} << 16) | (std::uint32_t{value[i + 1]} << 8) | value[i + 2];
    const char quad[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63],
                          kAlphabet[v & 63]};
    PutAscii(quad, 4);
  }
  // A tail of one byte gives two characters and "=="; a tail of two bytes gives three characters
  // and "=". For example, the byte 0x4D gives v = 0x4D0000 and the text "TQ==".
  if (i < value.size()) {
    const bool two = i + 1 < value.size();
    const std::uint32_t v =
        (std::uint32_t{value[i]} << 16) | (two ? std::uint32_t{value[i + 1]} << 8 : 0);
    const char quad[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63],
                          two ? kAlphabet[(v >> 6) & 63] : '=', '='};
    PutAscii(quad, 4);
  }
  Put(FQuoteChar);
}

namespace {
// The 12 bytes become 24 hex digits, high nibble first.
void AppendOidHex(const TJsonOid& oid, char (&text)[24]) {
  for (std::size_t i = 0; i < 12; ++i) {
    text[2 * i] = kUpperHex[oid.Bytes[i] >> 4];
    text[2 * i + 1] = kUpperHex[oid.Bytes[i] & 0xF];
  }
}
}  // namespace

void TJsonTextWriter::WriteValue(const TJsonOid& value) {
  TJsonWriter::WriteValue(value);
  char text[24];
  AppendOidHex(value, text);
  Put(FQuoteChar);
  PutAscii(text, sizeof text);
  Put(FQuoteChar);
}

void TJsonTextWriter::WriteValue(const TJsonRegEx& value) {
  TJsonWriter::WriteValue(value);
  // Written as one string of the form "/pattern/options"; both parts are escaped.
  Put(FQuoteChar);
  Put(u'/');
  WriteEscapedString(value.RegEx, false);
  Put(u'/');
  WriteEscapedString(value.Options, false);
  Put(FQuoteChar);
}

void TJsonTextWriter::WriteValue(const TJsonDBRef& value) {
  TJsonWriter::WriteValue(value);
  Put(FQuoteChar);
  // Written as "db.ref.oid"; the "db." part is left out when DB is empty.
  if (!value.DB.empty()) {
    WriteEscapedString(value.DB, false);
    Put(u'.');
  }
  WriteEscapedString(value.Ref, false);
  Put(u'.');
  char text[24];
  AppendOidHex(value.Id, text);
  PutAscii(text, sizeof text);
  Put(FQuoteChar);
}

void TJsonTextWriter::WriteValue(const TJsonCodeWScope& value) {
  TJsonWriter::WriteValue(value);
  Put(FQuoteChar);
  // The code is placed between the quotes without escaping.
  PutText(value.Code);
  Put(FQuoteChar);
}

void TJsonTextWriter::WriteMinKey() {
  TJsonWriter::WriteMinKey();
  PutAscii("MinKey", 6);
}

void TJsonTextWriter::WriteMaxKey() {
  TJsonWriter::WriteMaxKey();
  PutAscii("MaxKey", 6);
}

// ---------------------------------------------------------------------------------------
// Direct copy
//
// The generic token copy makes several virtual calls per token (the reader's Read, the
// write operation, the hook) through functions of other files. Knowing both sides exactly,
// this loop calls them directly, so that the compiler inlines the layout and the base
// bookkeeping into one switch. Each case does what the generic operation does, in the same
// order: check and advance the state, write the separator, write the text.
// Rare tokens (comments, constructors, undefined) take the generic operations.
// ---------------------------------------------------------------------------------------

inline void TJsonTextWriter::BeginToken(TJsonToken token) {
  // The next state is computed, and checked, before any text is written, so an invalid token
  // raises with nothing written. It is stored only after OnBeforeWriteToken, because that call
  // reads the previous state.
  const TState next = CheckedNextState(token);
  TJsonTextWriter::OnBeforeWriteToken(token);
  FCurrentState = next;
}

inline void TJsonTextWriter::EndContainer(TJsonContainerType type, TJsonToken token,
                                          char16_t closer) {
  // The reader closes only its innermost container; a writer holding a member name
  // without value takes the generic path (which writes null first).
  if (FCurrentState == TState::Property || TopType() != type) {
    InternalWriteEnd(type);
    return;
  }
  // The container is popped before the hook runs, so the closing bracket is indented at the
  // parent's depth.
  PopContainer();
  TJsonTextWriter::OnBeforeWriteToken(token);
  Put(closer);
  EnterStateOfTop();
}

void TJsonTextWriter::WriteAllTokens(TJsonTextReader& reader) {
  // Only these two exact types take the fast loop, because a derived writer may override the
  // operations it bypasses. A reader already past its first token is copied by the generic
  // WriteToken from its current token.
  const std::type_info& type = typeid(*this);
  if ((type != typeid(TJsonTextWriter) && type != typeid(TJsonStringWriter)) ||
      reader.TokenType() != TJsonToken::None) {
    WriteToken(reader);
    return;
  }
  while (reader.Read()) {
    const TJsonToken token = reader.TokenType();
    switch (token) {
      case TJsonToken::StartObject:
        BeginToken(token);
        PushContainer(TJsonContainerType::Object);
        Put(u'{');
        break;
      case TJsonToken::StartArray:
        BeginToken(token);
        PushContainer(TJsonContainerType::Array);
        Put(u'[');
        break;
      case TJsonToken::PropertyName:
        BeginToken(token);
        WriteEscapedString(reader.StringValue(), FQuoteName);
        Put(u':');
        break;
      case TJsonToken::String:
        BeginToken(token);
        WriteEscapedString(reader.StringValue(), true);
        break;
      case TJsonToken::Integer: {
        // With ExactValues, numbers go through WriteNumberToken so their text can be reused.
        if (FExactValues) {
          WriteNumberToken(reader);
          break;
        }
        BeginToken(token);
        WriteSignedInteger(reader.IntegerValue());
        break;
      }
      case TJsonToken::Float:
        if (FExactValues) {
          WriteNumberToken(reader);
          break;
        }
        BeginToken(token);
        WriteFloat(reader.FloatValue());
        break;
      case TJsonToken::Boolean:
        BeginToken(token);
        if (reader.BooleanValue()) {
          PutAscii("true", 4);
        } else {
          PutAscii("false", 5);
        }
        break;
      case TJsonToken::Null:
        BeginToken(token);
        PutAscii("null", 4);
        break;
      case TJsonToken::EndObject:
        EndContainer(TJsonContainerType::Object, token, u'}');
        break;
      case TJsonToken::EndArray:
        EndContainer(TJsonContainerType::Array, token, u']');
        break;
      default:
        // Comments, constructors, undefined and the other rare tokens take the generic operations.
        WriteTokenInternal(reader);
        break;
    }
  }
}

// ---------------------------------------------------------------------------------------
// String writer
// ---------------------------------------------------------------------------------------

TJsonStringWriter::TJsonStringWriter()
    : TJsonStringWriter(std::numeric_limits<std::size_t>::max()) {}

// The holder base is built first, so FStringWriter exists before the writer part takes its
// address.
TJsonStringWriter::TJsonStringWriter(std::size_t limit)
    : detail::TStringWriterHolder(limit), TJsonTextWriter(FStringWriter) {}

std::u16string TJsonStringWriter::ToString() {
  // The buffer must be flushed first, or the last characters written would be missing from the
  // string.
  FlushBuffer();
  return FStrinBuilder;
}

std::u16string TJsonStringWriter::ExtractString() {
  FlushBuffer();
  // Moves the text out and leaves the string empty, so later writes start a new text.
  return std::exchange(FStrinBuilder, std::u16string());
}

}  // namespace quillmere::convert
