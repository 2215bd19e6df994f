// Token writers that write source text instead of JSON: fed the tokens of a JSON text
// (through TJsonWriter::WriteToken), they produce code that rebuilds the same JSON.
//
// TJsonCodeWriter holds the generated text and the indentation settings;
// TJsonWriterGenerator writes one writer call per token ("W.StartObject;"), and
// TJsonBuilderGenerator a fluent builder chain ("B", ".BeginObject", ".Add('a', 1)").
// The generated text is never checked for being valid source: strings and names are put
// between single quotes unchanged, nothing is escaped.
//
// Errors: the writer state errors of TJsonWriter (EJsonWriterException); the value kinds
// that have no call form (GUID for the writer generator, bytes, object ids, regular
// expressions, database references, code with scope) raise ENotImplemented naming the
// overload ("TBytes overload", ...) before any state change. A date-time value writes
// nothing and changes no state.
//
// Generators are single-threaded. The writer generator reads the decimal separator of the
// process locale (LC_NUMERIC) for every float it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "convert/json_writer.h"
#include "convert/text_io.h"

namespace quillmere::convert {

class TJsonCodeWriter : public TJsonWriter {
 public:
  // Generating more than `limit` characters raises EOutOfMemory (platform/out_of_memory.h).
  explicit TJsonCodeWriter(std::size_t limit = std::numeric_limits<std::size_t>::max());
  // Generates into `sink`, which must outlive this writer, instead of the writer's own text
  // (ToString is then empty). The sink bounds the text.
  explicit TJsonCodeWriter(TTextWriter& sink);
  ~TJsonCodeWriter() override;

  // Indent characters per open container (2).
  int Indentation() const noexcept { return FIndentation; }
  void SetIndentation(int count) noexcept { FIndentation = count < 0 ? 0 : count; }
  // Indent characters added on every indented line (0).
  int IndentationBase() const noexcept { return FIndentationBase; }
  void SetIndentationBase(int count) noexcept { FIndentationBase = count < 0 ? 0 : count; }
  // The indent character (space).
  char16_t IndentChar() const noexcept { return FIndentChar; }
  void SetIndentChar(char16_t c) noexcept { FIndentChar = c; }

  // Back to Start with no container open, and the generated text emptied (text already
  // handed to a sink of the caller's stays there).
  void Rewind() override;
  // The text generated so far.
  std::u16string ToString() const { return FBuilder; }
  // The text generated so far, moved out; the generated text is empty afterwards.
  std::u16string ExtractString() noexcept { return std::exchange(FBuilder, std::u16string()); }

 protected:
  void Put(std::u16string_view text) { FSink->Write(text); }
  // A line feed, then depth x Indentation + IndentationBase indent characters.
  void WriteIndent();

 private:
  std::u16string FBuilder;
  TStringWriter FWriter;
  TTextWriter* FSink;  // FWriter, or the caller's sink
  int FIndentation = 2;
  int FIndentationBase = 0;
  char16_t FIndentChar = u' ';
};

// One writer call per token, each on a line of its own: a line feed precedes every token,
// so the text starts with one and does not end with one. Never indents.
class TJsonWriterGenerator : public TJsonCodeWriter {
 public:
  // `AWriterName` is put before every call.
  explicit TJsonWriterGenerator(std::u16string_view a_writer_name,
                                std::size_t limit = std::numeric_limits<std::size_t>::max());
  // Generating into `sink` (see TJsonCodeWriter).
  TJsonWriterGenerator(std::u16string_view a_writer_name, TTextWriter& sink);
  ~TJsonWriterGenerator() override;

  using TJsonWriter::WriteEnd;
  using TJsonWriter::WriteValue;
  void WriteStartObject() override;
  void WriteStartArray() override;
  void WriteStartConstructor(std::u16string_view name) override;
  void WritePropertyName(std::u16string_view name) override;
  void WriteNull() override;
  void WriteRaw(std::u16string_view json) override;
  void WriteRawValue(std::u16string_view json) override;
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
  void WriteEnd(TJsonToken token) override;
  void OnBeforeWriteToken(TJsonToken token) override;

 private:
  // W + "." + call + ";"
  void PutCall(std::u16string_view call);
  // W + ".WriteValue(" + argument + ");"
  void PutWriteValue(std::u16string_view argument);
  void PutQuotedWriteValue(std::u16string_view value);
  void PutFloat(double value);

  std::u16string FWriterName;
};

// A fluent builder chain: the builder's name, then one call per line, indented by two
// characters per open container. Member names are carried by the call of the value that
// follows them (".Add('a', 1)", ".BeginArray('b')"); array elements are never named.
class TJsonBuilderGenerator : public TJsonCodeWriter {
 public:
  // `ABuilderName` starts the chain.
  explicit TJsonBuilderGenerator(std::u16string_view a_builder_name,
                                 std::size_t limit = std::numeric_limits<std::size_t>::max());
  // Generating into `sink` (see TJsonCodeWriter).
  TJsonBuilderGenerator(std::u16string_view a_builder_name, TTextWriter& sink);
  ~TJsonBuilderGenerator() override;

  using TJsonWriter::WriteEnd;
  using TJsonWriter::WriteValue;
  void WriteStartObject() override;
  void WriteStartArray() override;
  void WriteStartConstructor(std::u16string_view name) override;
  void WritePropertyName(std::u16string_view name) override;
  void WriteNull() override;
  void WriteRaw(std::u16string_view json) override;
  void WriteRawValue(std::u16string_view json) override;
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
  // Writes nothing and changes no state.
  void WriteValue(TDateTime value) override;
  // Writes nothing and changes no state.
  void WriteValue(const TGUID& value) override;
  void WriteValue(std::span<const std::uint8_t> value, TJsonBinaryType binary_type) override;
  void WriteValue(const TJsonOid& value) override;
  void WriteValue(const TJsonRegEx& value) override;
  void WriteValue(const TJsonDBRef& value) override;
  void WriteValue(const TJsonCodeWScope& value) override;
  void WriteMinKey() override;
  void WriteMaxKey() override;

 protected:
  void WriteEnd(TJsonToken token) override;
  void OnBeforeWriteToken(TJsonToken token) override;

 private:
  bool Named() const noexcept { return FPreviousState == TState::Property; }
  // "." + word, with "('" + name + "')" when the call is named.
  void PutWordCall(std::u16string_view word);
  // ".Add(" + value + ")", with the name first when the call is named.
  void PutAdd(std::u16string_view value);
  void PutQuotedAdd(std::u16string_view value);

  std::u16string FPropertyName;
  std::u16string FBuilderName;
  TState FPreviousState = TState::Start;
};

}  // namespace quillmere::convert
