// The lenient streaming reader of JSON text.
//
// TJsonTextReader cuts text into tokens one Read() at a time and builds no tree. Besides
// standard JSON it accepts single-quoted strings, unquoted member names, /* */ and //
// comments, trailing commas, empty array elements (read as Undefined), the words
// undefined, NaN, Infinity and -Infinity, hexadecimal integers and new Name(...)
// constructors. Exactly one top-level value is read; comments may follow it. Input that
// ends inside open containers simply ends: Read() returns false without an error.
//
// Text comes from a TTextReader in chunks into a buffer (1025 characters at first, grown
// when one token does not fit), so the chunk boundaries never change what is read. A
// TJsonStringReader reads its string in place instead, without copying it.
// Nothing recurses: the open containers are an explicit stack.
//
// Number tokens carry their text (NumberText), valid until the next Read(). So that a copy
// can keep every value, two settings (both off by default, both on with SetExactValues)
// read what the usual rules refuse or replace: with SetLargeNumbers a number in the strict
// JSON grammar beyond the largest double is read as an infinite Float instead of raising,
// and with SetLoneSurrogates a \u escape of a lone surrogate gives that surrogate instead
// of U+FFFD.
//
// Errors: malformed text raises EJsonReaderException whose message ends with the path,
// line and position of the fault: "... Path 'a[1]', line 2, position 5". The position
// counts the characters of the line up to and including the offending one. Errors of the
// source pass through unchanged.
//
// Lifetime: the source is not owned and must outlive the reader; Close() and the
// destructor close it. Value views (StringValue) are valid until the next Read().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/json_reader.h"
#include "convert/text_io.h"

namespace quillmere::convert {

class TJsonTextReader : public TJsonReader {
 public:
  enum class TState : std::uint8_t {
    Start,
    Complete,
    Property,
    ObjectStart,
    Object,
    ArrayStart,
    Array,
    Closed,
    PostValue,
    ConstructorStart,
    Constructor,
    Error,
    Finished,
  };

  explicit TJsonTextReader(TTextReader& source);
  ~TJsonTextReader() override;

  // Final, so that copies through a TJsonTextReader call it directly.
  bool Read() final;
  void Close() override;

  TState State() const noexcept { return FState; }
  // Line of the current position, from 1.
  std::int64_t LineNumber() const noexcept { return FLineNumber; }
  // Characters from the start of the current line to the current position.
  std::int64_t LinePosition() const noexcept;
  // The quote character of the last string read.
  char16_t QuoteChar() const noexcept { return FQuoteChar; }

  // See above; SetExactValues sets both, for a writer that copies values exactly (see
  // TJsonTextWriter::SetExactValues).
  bool LargeNumbers() const noexcept { return FLargeNumbers; }
  void SetLargeNumbers(bool on) noexcept { FLargeNumbers = on; }
  bool LoneSurrogates() const noexcept { return FLoneSurrogates; }
  void SetLoneSurrogates(bool on) noexcept { FLoneSurrogates = on; }
  void SetExactValues(bool on) noexcept {
    FLargeNumbers = on;
    FLoneSurrogates = on;
  }

 protected:
  // Reads `text`, the whole of what `source` holds, in place: `source` is only closed,
  // never read. The text must stay valid and unchanged while the reader lives.
  TJsonTextReader(TTextReader& source, std::u16string_view text);

 private:
  enum class TStep : std::uint8_t { Token, More, End };

  // Buffer
  std::size_t ReadData();
  bool EnsureChars(std::size_t relative_count);
  std::int64_t AbsoluteIndex(std::size_t index) const noexcept {
    return FCharsDiscarded + static_cast<std::int64_t>(index);
  }

  // Grammar
  bool ParseValue();
  bool ParseObject();
  TStep ParsePostValue();
  bool ParseFinished();
  // Sets FStringValue; true when escapes made it a copy in FStringBuffer rather than a
  // view of the text.
  bool ParseString(char16_t quote);
  void ParseUnquotedPropertyName();
  void ParsePropertyColon();
  void ParseNumber();
  void ParseLiteral(std::u16string_view word, std::u16string_view error);
  void ParseFloatLiteral(std::u16string_view word, std::u16string_view error, double value);
  void ParseConstructor();
  void ParseComment();
  void ParseUnicodeEscape(std::size_t escape, std::u16string& out, std::size_t& consumed);
  void SkipBlanks();
  // SkipBlanks, called only when a blank comes next (most tokens follow one another); a
  // single space (after a colon or a comma) is stepped over here.
  void SkipBlanksIfAny() {
    if (FCharPos == FCharsUsed) return;
    const char16_t c = FChars[FCharPos];
    if (c == u' ' && FCharsUsed - FCharPos >= 2 && !IsBlank(FChars[FCharPos + 1])) {
      ++FCharPos;
    } else if (IsBlank(c)) {
      SkipBlanks();
    }
  }
  static bool IsBlank(char16_t c) { return c == u' ' || c == u'\n' || c == u'\t'; }
  bool SkipWhitespace(char16_t c);
  void OnLineBreak(std::size_t index_after);
  void CloseContainer(TJsonContainerType type);
  void SetValueState();
  bool EndOfInput();

  // Errors
  [[noreturn]] void Raise(std::u16string_view message, std::size_t index_after);
  [[noreturn]] void RaiseChar(std::u16string_view before, char16_t c, std::u16string_view after,
                              std::size_t index_after);

  TTextReader* FReader;
  std::vector<char16_t> FBuffer;     // the chunks read, unless the text is read in place
  const char16_t* FChars = nullptr;  // FBuffer's characters, or the text read in place
  std::size_t FCharPos = 0;
  std::size_t FCharsUsed = 0;
  std::int64_t FCharsDiscarded = 0;
  bool FIsEndOfFile = false;
  bool FInPlace = false;
  bool FLargeNumbers = false;
  bool FLoneSurrogates = false;
  std::int64_t FLineNumber = 1;
  std::int64_t FLineStart = 0;  // absolute index of the first character of the line
  TState FState = TState::Start;
  char16_t FQuoteChar = u'"';
  std::u16string FStringBuffer;  // unescaped strings, comments, constructor names
  std::string FNarrowNumber;     // a number's text for the general conversion
};

// Whether `text` is a number in the strict JSON grammar (RFC 8259):
// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsStrictJsonNumber(std::u16string_view text) noexcept;

namespace detail {
// Holds the source of a TJsonStringReader so that it is built before the reader part.
struct TStringReaderHolder {
  explicit TStringReaderHolder(std::u16string_view text) : FStrinReader(text) {}
  TStringReader FStrinReader;
};
}  // namespace detail

// A text reader over a string. The text is not copied: it must stay valid and unchanged
// while the reader lives. Destruction closes the reader part first, then releases the
// source.
class TJsonStringReader : private detail::TStringReaderHolder, public TJsonTextReader {
 public:
  explicit TJsonStringReader(std::u16string_view json)
      : detail::TStringReaderHolder(json), TJsonTextReader(FStrinReader, json) {}
};

}  // namespace quillmere::convert
