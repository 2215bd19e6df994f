// The text writer: JSON text from tokens, compact or indented.
//
// TJsonTextWriter writes each token as it arrives to a text sink. Compact output (None
// formatting) has no whitespace at all; Indented output puts every member, element and
// closing bracket on its own line, indented by depth x Indentation copies of IndentChar,
// keeps an empty container on one line ("{}"), writes ": " after a member name, and has
// no line break before the first token or after the last.
//
// Strings and names are quoted and escaped: \b \t \n \f \r, \\ and \" (or the chosen
// quote), the other characters below 32 and U+0085, U+2028, U+2029 as \uXXXX with
// upper-case digits; everything else, non-ASCII and lone surrogates included, is copied.
// Floats are written with 15 significant digits in general format (NaN, Infinity and
// -Infinity unquoted); date-times as quoted local time with the local UTC offset.
//
// With SetExactValues the writer keeps every value it is given: a number token copied
// from a reader of text is written as the text wrote it when that text is a number in the
// strict JSON grammar (other forms, such as 0x1F or .5, keep the rule above, so the output
// stays JSON); a double with no text is written in the shortest form that reads back as
// the same double, with ".0" when it has neither point nor exponent ("-0.0" for negative
// zero), so that it reads back as a float; and a lone surrogate in a string is escaped
// (\uD800) rather than written as it is.
//
// Output is buffered: the sink sees it on Flush(), Close(), destruction, or when the
// buffer fills. Errors of the sink (EOutOfMemory of a bounded string sink, ...) pass
// through. Single-threaded.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "convert/json_writer.h"
#include "convert/text_io.h"

namespace quillmere::convert {

class TJsonTextReader;

enum class TJsonFormatting : std::uint8_t { None, Indented };

class TJsonTextWriter : public TJsonWriter {
 public:
  // Writes to `writer`, which must outlive this writer; not owned.
  explicit TJsonTextWriter(TTextWriter& writer);
  // Writes to `writer` and owns it.
  explicit TJsonTextWriter(std::unique_ptr<TTextWriter> writer);
  // Closes the open containers (writing their closers) and flushes; errors are dropped.
  ~TJsonTextWriter() override;

  TJsonFormatting Formatting() const noexcept { return FFormatting; }
  void SetFormatting(TJsonFormatting formatting) noexcept { FFormatting = formatting; }
  int Indentation() const noexcept { return FIndentation; }
  // A negative count is taken as 0.
  void SetIndentation(int count) noexcept { FIndentation = count < 0 ? 0 : count; }
  char16_t IndentChar() const noexcept { return FIndentChar; }
  void SetIndentChar(char16_t c) noexcept { FIndentChar = c; }
  char16_t QuoteChar() const noexcept { return FQuoteChar; }
  // The quote for names and strings: a double or a single quote (other characters are
  // ignored). The chosen quote is the one escaped inside strings.
  void SetQuoteChar(char16_t quote) noexcept;
  bool QuoteName() const noexcept { return FQuoteName; }
  void SetQuoteName(bool quote) noexcept { FQuoteName = quote; }
  // Off by default; see above.
  bool ExactValues() const noexcept { return FExactValues; }
  void SetExactValues(bool exact) noexcept { FExactValues = exact; }

  // Copies every token `reader` delivers up to the end of its input; from a fresh reader
  // this is WriteToken(reader), with the same text and errors. When this object is
  // exactly a TJsonTextWriter or TJsonStringWriter, the common tokens are written directly
  // instead of through the overridable operations (which a derived writer must see: it
  // gets WriteToken), and member names are not kept for CurrentPropertyName.
  void WriteAllTokens(TJsonTextReader& reader);

  // Closes the containers, flushes, and closes the sink (it stays readable).
  void Close() override;
  // Hands the buffered text to the sink and flushes the sink.
  void Flush() override;

  using TJsonWriter::WriteEnd;
  using TJsonWriter::WriteValue;
  void WriteComment(std::u16string_view text) override;
  void WriteStartObject() override;
  void WriteStartArray() override;
  void WriteStartConstructor(std::u16string_view name) override;
  void WritePropertyName(std::u16string_view name) override;
  void WriteNull() override;
  void WriteRaw(std::u16string_view json) override;
  void WriteUndefined() override;
  void WriteValue(std::u16string_view value) override;
  void WriteValue(std::int32_t value) override;
  void WriteValue(std::uint32_t value) override;
  void WriteValue(std::int64_t value) override;
  void WriteValue(std::uint64_t value) override;
  void WriteValue(float value) override;
  void WriteValue(double value) override;
  void WriteValue(long double value) override;
  void WriteValue(bool value) override;
  void WriteValue(char16_t value) override;
  void WriteValue(std::uint8_t value) override;
  void WriteValue(TDateTime value) override;
  void WriteValue(const TGUID& value) override;
  void WriteValue(std::span<const std::uint8_t> value, TJsonBinaryType binary_type) override;
  void WriteValue(const TJsonOid& value) override;
  void WriteValue(const TJsonRegEx& value) override;
  void WriteValue(const TJsonDBRef& value) override;
  void WriteValue(const TJsonCodeWScope& value) override;
  void WriteMinKey() override;
  void WriteMaxKey() override;

 protected:
  // Raises EJsonWriterException "Invalid JsonToken: %s" for a token that is no end token.
  void WriteEnd(TJsonToken token) override;
  // The comma before a value and, when indented, the line break and indentation.
  void OnBeforeWriteToken(TJsonToken token) override;
  // With ExactValues, the number's text when it is strict JSON.
  void WriteNumberToken(const TJsonReader& reader) override;

  // Output helpers for derived writers.
  void Put(char16_t c) {
    if (FBufferPos == kBufferSize) FlushBuffer();
    FBuffer[FBufferPos++] = c;
  }
  void PutText(std::u16string_view text);
  void PutAscii(const char* text, std::size_t length);
  void WriteEscapedString(std::u16string_view text, bool quote);
  void WriteIndent();
  void FlushBuffer();

 private:
  static constexpr std::size_t kBufferSize = 8192;

  void WriteFloat(double value);
  // The shortest text that reads back as `value` (WriteFloat's words for NaN and the
  // infinities).
  void WriteExactFloat(double value);
  // WriteFloat, or WriteExactFloat with ExactValues.
  void WriteDouble(double value) { FExactValues ? WriteExactFloat(value) : WriteFloat(value); }
  void WriteEscapedRun(std::u16string_view text);
  void WriteUnicodeEscape(char16_t c);
  void WriteInteger(std::uint64_t magnitude, bool negative);
  void WriteSignedInteger(std::int64_t value) {
    WriteInteger(
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value),
        value < 0);
  }
  // The bookkeeping of AdvanceState with this class's hook called directly.
  void BeginToken(TJsonToken token);
  // An end token of the direct copy.
  void EndContainer(TJsonContainerType type, TJsonToken token, char16_t closer);

  std::unique_ptr<TTextWriter> FOwnedWriter;
  TTextWriter* FWriter;
  bool FOwnsWriter = false;
  TJsonFormatting FFormatting = TJsonFormatting::None;
  int FIndentation = 4;
  char16_t FIndentChar = u' ';
  char16_t FQuoteChar = u'"';
  bool FQuoteName = true;
  bool FExactValues = false;
  char16_t FDecimalSeparator = u'.';  // the invariant number format
  std::array<bool, 128> FCharEscapeFlags{};
  std::unique_ptr<char16_t[]> FBuffer;
  std::size_t FBufferPos = 0;
};

namespace detail {
// Holds the buffer and sink of a TJsonStringWriter so that they are built before, and
// released after, the writer part.
struct TStringWriterHolder {
  explicit TStringWriterHolder(std::size_t limit) : FStringWriter(FStrinBuilder, limit) {}
  std::u16string FStrinBuilder;
  TStringWriter FStringWriter;
};
}  // namespace detail

// A text writer into a string. Destruction closes the writer part first (appending the
// closers of open containers to the string) and then releases the string.
class TJsonStringWriter : private detail::TStringWriterHolder, public TJsonTextWriter {
 public:
  TJsonStringWriter();
  // Writing past `limit` characters raises EOutOfMemory (platform/out_of_memory.h).
  explicit TJsonStringWriter(std::size_t limit);

  // Makes room for `count` characters of text, so that output of an expected size does
  // not grow the string step by step.
  void Reserve(std::size_t count) { FStrinBuilder.reserve(count); }
  // Everything written so far.
  std::u16string ToString();
  // Everything written so far, moved out; the writer's text is empty afterwards.
  std::u16string ExtractString();
};

}  // namespace quillmere::convert
