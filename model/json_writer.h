// The serializer: TJsonStringBuilder accumulates UTF-16 text, TJsonOutputWriter lays it out
// compact or indented and sends it to a string, a stream or a list of lines.
//
// Compact output has no white space at all. Indented output puts every member, element
// and closing bracket on its own line, one IndentChar per nesting level, a member's value
// (or the opening bracket of its container) after the name, ": " and on the same line,
// and ends every line, the last one too, with LineBreak. IndentChar and LineBreak come
// from JsonSerializationConfig (TAB and LF by default).
//
// Strings are escaped as JSON demands (quotation mark, backslash and every unit below
// U+0020); everything else, lone surrogates included, is written unchanged. Floats use the
// 15-digit general text; non-finite floats are written as NAN, INF and -INF.
//
// The document walk keeps open containers on an explicit stack, so the nesting depth costs
// heap memory only. Indentation grows with the square of the depth: indented output whose
// indentation exceeds TextOutputLimit of the rest of the text raises EOutOfMemory. Writers are
// single-use, single-threaded objects; they own their buffers, never the stream, the encoding or
// the line list. The stream's write errors pass through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_string.h"

namespace quillmere {
class TStream;
class TEncoding;
class TMemoryStream;
class TStringList;
}  // namespace quillmere

namespace quillmere::json {

class TJsonBaseObject;
struct TJsonDataValue;

// A growable UTF-16 text whose storage becomes a TJsonString without a copy. Capacity
// grows to max(2 x capacity, needed, 256) units.
class TJsonStringBuilder {
 public:
  TJsonStringBuilder() = default;
  TJsonStringBuilder(const TJsonStringBuilder&) = delete;
  TJsonStringBuilder& operator=(const TJsonStringBuilder&) = delete;
  ~TJsonStringBuilder() = default;

  void Init() noexcept { Done(); }
  // Frees the storage.
  void Done() noexcept;

  TJsonStringBuilder& Append(std::u16string_view s) {
    Append(s.data(), static_cast<std::int32_t>(s.size()));
    return *this;
  }
  void Append(const char16_t* p, std::int32_t len) {
    if (len <= 0) return;
    if (FLen + len >= FCapacity) Grow(len);
    std::char_traits<char16_t>::copy(FData + FLen, p, static_cast<std::size_t>(len));
    FLen += len;
  }
  void Append(char16_t ch) {
    if (FLen + 1 >= FCapacity) Grow(1);
    FData[FLen++] = ch;
  }
  TJsonStringBuilder& Append2(std::u16string_view s1, const char16_t* s2, std::int32_t s2_len) {
    Append(s1);
    Append(s2, s2_len);
    return *this;
  }
  void Append2(char16_t ch1, char16_t ch2) {
    if (FLen + 2 >= FCapacity) Grow(2);
    FData[FLen] = ch1;
    FData[FLen + 1] = ch2;
    FLen += 2;
  }
  void Append3(char16_t ch1, const char16_t* p2, std::int32_t p2_len, char16_t ch3) {
    const std::int32_t n = p2_len + 2;
    if (FLen + n >= FCapacity) Grow(n);
    FData[FLen] = ch1;
    if (p2_len > 0)
      std::char_traits<char16_t>::copy(FData + FLen + 1, p2, static_cast<std::size_t>(p2_len));
    FData[FLen + n - 1] = ch3;
    FLen += n;
  }
  void Append3(char16_t ch1, std::u16string_view s2, char16_t ch3) {
    Append3(ch1, s2.data(), static_cast<std::int32_t>(s2.size()), ch3);
  }

  // Empties the text, keeping the storage.
  void Clear() noexcept { FLen = 0; }
  std::int32_t Len() const noexcept { return FLen; }
  std::int32_t Capacity() const noexcept { return FCapacity; }
  const char16_t* Data() const noexcept { return FData; }
  std::u16string_view View() const noexcept { return {FData, static_cast<std::size_t>(FLen)}; }

  // A copy of the text; the builder is emptied (storage kept).
  void FlushToString(TJsonString& s);
  // Appends the text to `Other`; this builder is emptied.
  void FlushToStringBuffer(TJsonStringBuilder& other);
  // Encodes the text into `Buffer` (grown to the byte count rounded up to 4096 when too
  // small, never shrunk) and returns the byte count; the builder is emptied.
  std::size_t FlushToBytes(std::unique_ptr<std::uint8_t[]>& buffer, std::size_t& size,
                           const TEncoding& encoding);
  // Encodes the text straight into the stream's memory at its position; the builder is
  // emptied.
  void FlushToMemoryStream(TMemoryStream& stream, const TEncoding& encoding);
  // The text as a string, taking over the storage; the builder is empty afterwards.
  TJsonString DoneConvertToString();

 private:
  void Grow(std::int32_t needed);

  std::unique_ptr<TJsonStringBuffer> FStorage;
  char16_t* FData = nullptr;
  std::int32_t FCapacity = 0;
  std::int32_t FLen = 0;
};

enum TLastType : std::uint8_t { ltInitial, ltIndent, ltUnindent, ltIntro, ltValue, ltSeparator };

class TJsonOutputWriter {
 public:
  TJsonOutputWriter() = default;
  TJsonOutputWriter(const TJsonOutputWriter&) = delete;
  TJsonOutputWriter& operator=(const TJsonOutputWriter&) = delete;

  // Prepares the writer. With `Lines` the layout is always indented and every line becomes
  // one entry appended to the list; with `Stream` the text goes to the stream in `Encoding`
  // (blocks of 1048576 units); otherwise FinishToString returns it. None of the three
  // is owned; each must outlive the writer.
  void Start(bool compact, TStream* stream, const TEncoding* encoding, TStringList* lines);

  void WriteValue(std::u16string_view value);
  // A string value; `P` is already escaped.
  void WriteQuoted(const char16_t* p, std::int32_t len);
  // A member name; `P` is already escaped.
  void WriteName(const char16_t* p, std::int32_t len);
  void OpenBlock(char16_t ch);
  void WriteComma(char16_t ch);
  void CloseBlock(char16_t ch);

  // End of stream output: the rest goes to the stream.
  void Finish();
  // End of string output: the text.
  TJsonString FinishToString();
  // End of line-list output.
  void FinishLines();

 private:
  void StartLine();
  void FlushLine();
  void StreamCheck() {
    if (FStream != nullptr && FStringBuffer.Len() >= 1048576) FlushToStream();
  }
  void FlushToStream();
  void ReleaseIndents() noexcept {
    FIndentText.clear();
    FIndentText.shrink_to_fit();
  }

  TLastType FLastType = ltInitial;
  bool FCompact = true;
  TJsonStringBuilder FStringBuffer;
  TStringList* FLines = nullptr;
  TJsonStringBuilder FLastLine;
  std::unique_ptr<std::uint8_t[]> FStreamEncodingBuffer;
  std::size_t FStreamEncodingBufferLen = 0;
  TStream* FStream = nullptr;
  const TEncoding* FEncoding = nullptr;
  // IndentChar repeated for the deepest level so far: a line at level n starts with the
  // first n IndentChars of it, so indentation costs memory linear in the depth.
  std::u16string FIndentText;
  std::size_t FIndentCharLen = 0;
  std::int32_t FIndent = 0;
  // Units of the lines ended so far, and of their indentation: output whose indentation
  // outgrows TextOutputLimit of the rest raises EOutOfMemory.
  std::uint64_t FLineUnits = 0;
  std::uint64_t FIndentUnits = 0;
};

// Writes one cell (a scalar, or a container with everything below it).
void WriteTo(const TJsonDataValue& cell, TJsonOutputWriter& writer);

// The compact text of `Root` in UTF-8, the bytes ToUtf8JSON(true) returns, written
// straight from the cells without UTF-16 text in between.
std::string WriteCompactUtf8(const TJsonBaseObject& root);

// The same bytes handed to `Sink` in pieces of about a megabyte, in order, each ending on a
// whole UTF-8 sequence; the whole text is never held. An error of `Sink` passes through.
using TUtf8Sink = std::function<void(std::string_view)>;
void WriteCompactUtf8(const TJsonBaseObject& root, const TUtf8Sink& sink);

// Compact UTF-8 text of one cell after another (each a scalar, or a container with
// everything below it: the bytes WriteCompactUtf8 gives for a container), with bytes of the
// caller's in between, handed to `Sink` in pieces of about a megabyte that each end on a
// whole UTF-8 sequence. Flush hands over the rest; the destructor drops it. An error of
// `Sink` passes through, and what was not handed over is then lost.
class TCompactUtf8Writer {
 public:
  explicit TCompactUtf8Writer(TUtf8Sink sink);

  void Write(const TJsonDataValue& cell);
  // UTF-8 bytes as they are (separators, text already encoded).
  void WriteBytes(std::string_view bytes);
  void Flush();

 private:
  // Runs `steps` on the internal writer, which holds the text meanwhile.
  template <class TSteps>
  void Through(const TSteps& steps);

  TUtf8Sink FSink;
  std::string FText;  // its size is the room; the first FLen bytes are the text
  std::size_t FLen = 0;
};

// Hands `S` escaped to `Append` (one call; `S` itself when nothing needs escaping).
template <class AppendMethod>
void EscapeText(std::u16string_view s, AppendMethod&& append);

// The escaped form of `S` (for tests and callers outside the writer).
std::u16string EscapeJsonText(std::u16string_view s);

namespace detail {
// Position of the first unit of S that needs an escape, or S.size().
std::size_t FindEscape(std::u16string_view s) noexcept;
// Appends the escaped form of S (from `from`, the first unit needing an escape) to `Out`.
void AppendEscaped(std::u16string_view s, std::size_t from, TJsonStringBuilder& out);
}  // namespace detail

template <class AppendMethod>
void EscapeText(std::u16string_view s, AppendMethod&& append) {
  const std::size_t first = detail::FindEscape(s);
  if (first == s.size()) {
    append(s.data(), static_cast<std::int32_t>(s.size()));
    return;
  }
  TJsonStringBuilder escaped;
  detail::AppendEscaped(s, first, escaped);
  append(escaped.Data(), escaped.Len());
}

}  // namespace quillmere::json
