// The token writer base.
//
// TJsonWriter checks that a sequence of tokens forms valid JSON with a state machine and
// keeps a stack of open containers (one byte per level, plus the current member names of
// the open objects); derived writers (the text writer, code generators, binary writers)
// produce the output. Each operation first does the base bookkeeping - advancing the
// state, which calls the hook OnBeforeWriteToken, and opening or closing containers - and
// the derived writer then writes the token's text. End tokens are written through the
// protected WriteEnd(TJsonToken).
//
// To derive: override OnBeforeWriteToken, WriteEnd(TJsonToken) and the write operations
// you need, call the base operation first for the bookkeeping, and add
// `using TJsonWriter::WriteValue;` (and WriteEnd) so the other overloads stay visible.
// The destructor of a writer cannot call the overrides of a class derived from it, so
// every concrete writer calls CloseOnDestroy() in its own destructor.
//
// Errors: a token the state does not allow raises EJsonWriterException "Token %s in state
// %s would result in an invalid JSON object."; closing what is not open raises "No token
// to close." or "Unexpected type when writing end: %s". Writers are single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/json_token.h"
#include "convert/level_stack.h"
#include "platform/variant.h"

namespace quillmere::convert {

class TJsonReader;

class TJsonWriter {
 public:
  enum class TState : std::uint8_t {
    Start,
    Property,
    ObjectStart,
    Object,
    ArrayStart,
    Array,
    ConstructorStart,
    Constructor,
    Closed,
    Error,
  };
  enum class TJsonEmptyValueHandling : std::uint8_t { Empty, Null };
  enum class TJsonDateTimeZoneHandling : std::uint8_t { Local, Utc };

  TJsonWriter();
  TJsonWriter(const TJsonWriter&) = delete;
  TJsonWriter& operator=(const TJsonWriter&) = delete;
  virtual ~TJsonWriter();

  TState State() const noexcept { return FCurrentState; }
  // The number of open containers.
  int Depth() const noexcept { return static_cast<int>(FTypes.Size()); }
  // The innermost open container's kind, None when nothing is open.
  TJsonContainerType TopType() const noexcept {
    return FTypes.Empty() ? TJsonContainerType::None : FTypes.Top();
  }

  // Writers have no line information: 0, 0 and false.
  virtual std::int64_t LineNumber() const { return 0; }
  virtual std::int64_t LinePosition() const { return 0; }
  virtual bool HasLineInfo() const { return false; }
  // False right after a container was opened, true otherwise.
  virtual bool ContainerHasContent() const;
  // Back to Start with no container open.
  virtual void Rewind();

  // Closes every open container (WriteEnd while any is open) and enters Closed.
  virtual void Close();
  virtual void Flush() {}

  virtual void WriteComment(std::u16string_view text);
  virtual void WriteStartObject();
  virtual void WriteEndObject();
  virtual void WriteStartArray();
  virtual void WriteEndArray();
  virtual void WriteStartConstructor(std::u16string_view name);
  virtual void WriteEndConstructor();
  virtual void WritePropertyName(std::u16string_view name);
  // Closes the innermost open container, whatever its kind.
  virtual void WriteEnd();
  virtual void WriteNull();
  // Writes `json` as it is; changes no state.
  virtual void WriteRaw(std::u16string_view json);
  // Writes `json` as it is in the place of one value.
  virtual void WriteRawValue(std::u16string_view json);
  virtual void WriteUndefined();
  virtual void WriteValue(std::u16string_view value);
  virtual void WriteValue(std::int32_t value);
  virtual void WriteValue(std::uint32_t value);
  virtual void WriteValue(std::int64_t value);
  virtual void WriteValue(std::uint64_t value);
  virtual void WriteValue(float value);
  virtual void WriteValue(double value);
  virtual void WriteValue(long double value);
  virtual void WriteValue(bool value);
  virtual void WriteValue(char16_t value);
  virtual void WriteValue(std::uint8_t value);
  virtual void WriteValue(TDateTime value);
  virtual void WriteValue(const TGUID& value);
  virtual void WriteValue(std::span<const std::uint8_t> value, TJsonBinaryType binary_type);
  virtual void WriteValue(const TJsonOid& value);
  virtual void WriteValue(const TJsonRegEx& value);
  virtual void WriteValue(const TJsonDBRef& value);
  virtual void WriteValue(const TJsonCodeWScope& value);
  virtual void WriteMinKey();
  virtual void WriteMaxKey();
  // A variant: null, empty (undefined), numbers, booleans, dates and strings by their
  // kind; an array variant as an array of its elements. Other codes raise
  // EJsonWriterException "Unsupported type: %d".
  virtual void WriteValue(const TVariant& value);

  // A string literal is a string, not a boolean.
  void WriteValue(const char16_t* value) { WriteValue(std::u16string_view(value)); }

  // Copies the reader's current token and everything up to the end of the structure it
  // opens; from a fresh reader, the whole input. A `new Date(n)` constructor is written
  // as the date-time n milliseconds after 1970-01-01 00:00 UTC, in local time. Reader
  // errors pass through; a malformed date constructor raises EJsonWriterException.
  void WriteToken(TJsonReader& reader);
  // The same; with `write_children` false only the current token is copied.
  void WriteToken(TJsonReader& reader, bool write_children);

 protected:
  // Writes the closing text of an end token. Nothing in the base.
  virtual void WriteEnd(TJsonToken token);
  // Called before every token, after the state check and before the state changes
  // (for end tokens: after the container is popped). Nothing in the base.
  virtual void OnBeforeWriteToken(TJsonToken token);
  // Writes the date-time of a `new Date(n)` constructor met by the token copy, n being
  // `milliseconds` after 1970-01-01 00:00 UTC. The base writes WriteValue(TDateTime) with
  // the local date-time of that instant; writers that store instants override it to keep
  // n exactly.
  virtual void WriteDateConstructor(std::int64_t milliseconds);
  // Writes the reader's current Integer or Float token for the token copy. The base
  // writes its value: the 32-bit or 64-bit WriteValue of an integer, WriteValue(double)
  // of a float. Writers that keep a number's text (reader.NumberText()) override it.
  virtual void WriteNumberToken(const TJsonReader& reader);

  // Checks `token` against the state table, calls OnBeforeWriteToken and enters the new
  // state; raises EJsonWriterException for a token the state does not allow.
  void AdvanceState(TJsonToken token);
  // The first half of AdvanceState, for writers that call their own hook directly: the
  // state `token` leads to (never Error); raises as AdvanceState does. The caller then
  // writes the token's separator and sets FCurrentState.
  TState CheckedNextState(TJsonToken token) const {
    const auto index = static_cast<std::size_t>(token);
    const std::size_t row = index <= static_cast<std::size_t>(TJsonToken::Raw) ? index : 7;
    const TState next = kStateTable[row][static_cast<std::size_t>(FCurrentState)];
    if (next == TState::Error) RaiseInvalidToken(token, FCurrentState);
    return next;
  }
  // The base bookkeeping of a value of kind `token`: advances the state.
  void InternalWriteValue(TJsonToken token);
  void InternalWriteStart(TJsonToken token, TJsonContainerType type);
  void InternalWriteEnd(TJsonContainerType type);
  // Opens a container of `type` (no property name); no state change.
  void PushContainer(TJsonContainerType type) {
    if (type == TJsonContainerType::Object) FNameStarts.Push(FNames.size());
    FTypes.Push(type);
  }
  // Closes the innermost open container; no state change, nothing written.
  void PopContainer() noexcept {
    if (FTypes.Top() == TJsonContainerType::Object) {
      // Shrinking a string neither allocates nor raises.
      FNames.resize(FNameStarts.Top());
      FNameStarts.Pop();
    }
    FTypes.Pop();
  }
  // The state after the innermost container was closed: that of the container now
  // innermost, Start when none.
  void EnterStateOfTop() noexcept;
  // Copies the reader's current token with the overridable operations.
  void WriteTokenInternal(TJsonReader& reader);
  // For destructors: Close() unless already closed, dropping any error.
  void CloseOnDestroy() noexcept;

  // The current property name of the innermost container when that is an object; empty
  // otherwise.
  std::u16string_view CurrentPropertyName() const noexcept;

  TState FCurrentState = TState::Start;
  bool FCloseOutput = true;
  TJsonEmptyValueHandling FEmptyValueHandling = TJsonEmptyValueHandling::Empty;
  TJsonDateTimeZoneHandling FDateTimeZoneHandling = TJsonDateTimeZoneHandling::Local;

 private:
  // The new state for a token (row) in the current state (column). Rows: None,
  // StartObject, StartArray, StartConstructor, PropertyName, Comment, Raw, and one row
  // for every value kind. End tokens are handled by the closing of containers and never
  // looked up here.
  static const TState kStateTable[8][10];

  [[noreturn]] static void RaiseInvalidToken(TJsonToken token, TState state);

  void WriteConstructorDate(TJsonReader& reader);

  // The open containers, one byte each. The current member names of the open objects
  // follow one another in FNames, outermost first; FNameStarts holds where each object's
  // name starts, one entry per open object. FNames keeps its capacity, so names are
  // copied without allocating.
  TLevelStack<TJsonContainerType> FTypes;
  TLevelStack<std::size_t> FNameStarts;
  std::u16string FNames;
};

// For a writer whose text goes to a sink that outlives it: when the scope ends, normally or
// by an error, the writer forgets the containers still open (Rewind), so that its release
// writes no closers after the text written so far. Declare it after the writer.
class TLeaveContainersOpen {
 public:
  explicit TLeaveContainersOpen(TJsonWriter& writer) noexcept : FWriter(writer) {}
  TLeaveContainersOpen(const TLeaveContainersOpen&) = delete;
  TLeaveContainersOpen& operator=(const TLeaveContainersOpen&) = delete;
  ~TLeaveContainersOpen() { FWriter.Rewind(); }

 private:
  TJsonWriter& FWriter;
};

// The name of a writer state as written in messages ("Start", "ObjectStart", ...).
std::u16string_view WriterStateName(TJsonWriter::TState state) noexcept;

}  // namespace quillmere::convert
