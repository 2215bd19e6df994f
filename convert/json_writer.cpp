/*
 * Keeps the validity bookkeeping shared by the JSON writers: a state machine driven by a table of
 * token category by state, a stack of open container kinds, and the current member name of each
 * open object. Each operation runs AdvanceState, which computes the next state, calls the
 * OnBeforeWriteToken hook while the old state is still current, and then stores the new state.
 * Derived writers override the operations and the hooks to produce output. Closing goes through
 * InternalWriteEnd, which may close several levels and calls WriteEnd(token) once per level. The
 * file also copies tokens from a TJsonReader and expands variants, nested arrays included, into
 * tokens.
 */
#include "convert/json_writer.h"

#include <array>
#include <string>
#include <utility>

#include "convert/date_time_text.h"
#include "convert/json_exceptions.h"
#include "convert/json_reader.h"

namespace quillmere::convert {

namespace {

using TState = TJsonWriter::TState;

// The closer for a container kind; None has no closer and yields TJsonToken::None.
TJsonToken EndTokenOf(TJsonContainerType type) {
  switch (type) {
    case TJsonContainerType::Object:
      return TJsonToken::EndObject;
    case TJsonContainerType::Array:
      return TJsonToken::EndArray;
    case TJsonContainerType::Constructor:
      return TJsonToken::EndConstructor;
    case TJsonContainerType::None:
      break;
  }
  return TJsonToken::None;
}

// The cells of the state table.
constexpr TState S = TState::Start;
constexpr TState P = TState::Property;
constexpr TState OS = TState::ObjectStart;
constexpr TState O = TState::Object;
constexpr TState AS = TState::ArrayStart;
constexpr TState A = TState::Array;
constexpr TState CS = TState::ConstructorStart;
constexpr TState C = TState::Constructor;
constexpr TState E = TState::Error;

}  // namespace

// Rows are token categories as labelled; columns are the states in the order WriterStateName lists
// them. Each cell is the state after that token, and Error marks a token not allowed there. For
// example, a value in Property (after a member name) leads to Object, while StartObject in
// ObjectStart is Error because an object member needs its name first. The Closed and Error columns
// are Error in every row.
const TState TJsonWriter::kStateTable[8][10] = {
    /* None             */ {E, E, E, E, E, E, E, E, E, E},
    /* StartObject      */ {OS, OS, E, E, OS, OS, OS, OS, E, E},
    /* StartArray       */ {AS, AS, E, E, AS, AS, AS, AS, E, E},
    /* StartConstructor */ {CS, CS, E, E, CS, CS, CS, CS, E, E},
    /* PropertyName     */ {P, E, P, P, E, E, E, E, E, E},
    /* Comment          */ {S, P, OS, O, AS, A, C, C, E, E},
    /* Raw              */ {S, P, OS, O, AS, A, C, C, E, E},
    /* value            */ {S, O, E, E, A, A, C, C, E, E},
};

std::u16string_view WriterStateName(TJsonWriter::TState state) noexcept {
  static constexpr std::u16string_view kNames[] = {
      u"Start", u"Property",         u"ObjectStart", u"Object", u"ArrayStart",
      u"Array", u"ConstructorStart", u"Constructor", u"Closed", u"Error"};
  // Indexed by the state's value, in the same order as the table's columns.
  return kNames[static_cast<std::size_t>(state)];
}

TJsonWriter::TJsonWriter() = default;
TJsonWriter::~TJsonWriter() = default;

std::u16string_view TJsonWriter::CurrentPropertyName() const noexcept {
  // Outside an object there is no member name. Inside one, the name is the text of FNames from the
  // offset on top of FNameStarts, and the view lasts only until FNames next changes.
  if (TopType() != TJsonContainerType::Object) return {};
  return std::u16string_view(FNames).substr(FNameStarts.Top());
}

bool TJsonWriter::ContainerHasContent() const {
  // After WriteStartArray and a comment the state is still ArrayStart (the table's Comment row),
  // so this stays false until a real element arrives.
  return FCurrentState != TState::ObjectStart && FCurrentState != TState::ArrayStart &&
         FCurrentState != TState::ConstructorStart;
}

void TJsonWriter::Rewind() {
  // Forgets the state, open containers and names without writing any closers; text already written
  // is left as it is.
  FCurrentState = TState::Start;
  FTypes.Clear();
  FNameStarts.Clear();
  FNames.clear();
}

void TJsonWriter::CloseOnDestroy() noexcept {
  // An already Closed writer is left alone. If Close raises, the writer is marked Closed anyway.
  if (FCurrentState == TState::Closed) return;
  try {
    Close();
  } catch (...) {
    // A destructor cannot raise: what could not be written is dropped.
    FCurrentState = TState::Closed;
  }
}

void TJsonWriter::Close() {
  while (!FTypes.Empty()) WriteEnd();
  FCurrentState = TState::Closed;
}

// ---------------------------------------------------------------------------------------
// Bookkeeping
// ---------------------------------------------------------------------------------------

// Out of line so that the message is built only when the error is raised.
[[gnu::cold, gnu::noinline]] void TJsonWriter::RaiseInvalidToken(TJsonToken token, TState state) {
  // For example: "Token StartObject in state ObjectStart would result in an invalid JSON object."
  std::u16string message = u"Token ";
  message += TokenName(token);
  message += u" in state ";
  message += WriterStateName(state);
  message += u" would result in an invalid JSON object.";
  throw EJsonWriterException(std::move(message));
}

void TJsonWriter::AdvanceState(TJsonToken token) {
  // The next state is computed before the hook runs and stored only after it, so the hook and
  // ContainerHasContent still see the state before this token. If computing it raises, the hook
  // does not run.
  const TState next = CheckedNextState(token);
  OnBeforeWriteToken(token);
  FCurrentState = next;
}

void TJsonWriter::EnterStateOfTop() noexcept {
  // After a closer the parent has content, so its state becomes Object or Array. A constructor
  // also returns to Array rather than Constructor, and with no container left the state is Start.
  switch (TopType()) {
    case TJsonContainerType::None:
      FCurrentState = TState::Start;
      break;
    case TJsonContainerType::Object:
      FCurrentState = TState::Object;
      break;
    case TJsonContainerType::Array:
    case TJsonContainerType::Constructor:
      FCurrentState = TState::Array;
      break;
  }
}

void TJsonWriter::InternalWriteValue(TJsonToken token) {
  AdvanceState(token);
}

void TJsonWriter::InternalWriteStart(TJsonToken token, TJsonContainerType type) {
  // The state advances before the push, so the start token's hook sees the depth of the enclosing
  // container.
  AdvanceState(token);
  PushContainer(type);
}

void TJsonWriter::InternalWriteEnd(TJsonContainerType type) {
  // Usually the innermost container is the one closed.
  const std::size_t depth = FTypes.Size();
  // When the top is not the requested kind, the scan runs from the top downward to the innermost
  // match. With [Object, Array, Array] and type Object, i stops at 1 and levels = 3 - 1 + 1 = 3,
  // so both arrays and the object are closed. With no match the call raises before anything is
  // written.
  std::size_t levels = TopType() == type ? 1 : 0;
  for (std::size_t i = levels == 0 ? depth : 0; i > 0; --i) {
    if (FTypes[i - 1] == type) {
      levels = depth - i + 1;
      break;
    }
  }
  if (levels == 0) throw EJsonWriterException(u"No token to close.");
  for (std::size_t i = 0; i < levels; ++i) {
    const TJsonToken token = EndTokenOf(FTypes.Top());
    // Popping first means the hook and WriteEnd see the parent's depth. The state is still the
    // closed container's own, e.g. ObjectStart when it was empty.
    PopContainer();
    // A member name left without a value is completed with null before the closer.
    if (FCurrentState == TState::Property) WriteNull();
    // End tokens are not among the table's labelled rows; the hook is called directly here, and
    // the state comes from EnterStateOfTop afterwards.
    OnBeforeWriteToken(token);
    WriteEnd(token);
    EnterStateOfTop();
  }
}

// The base hooks write nothing; output comes from derived writers that override them.
void TJsonWriter::WriteEnd(TJsonToken) {}
void TJsonWriter::OnBeforeWriteToken(TJsonToken) {}

// ---------------------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------------------

void TJsonWriter::WriteComment(std::u16string_view) {
  // The base only moves the state; the comment text is for derived writers.
  AdvanceState(TJsonToken::Comment);
}

void TJsonWriter::WriteStartObject() {
  InternalWriteStart(TJsonToken::StartObject, TJsonContainerType::Object);
}
void TJsonWriter::WriteEndObject() {
  InternalWriteEnd(TJsonContainerType::Object);
}
void TJsonWriter::WriteStartArray() {
  InternalWriteStart(TJsonToken::StartArray, TJsonContainerType::Array);
}
void TJsonWriter::WriteEndArray() {
  InternalWriteEnd(TJsonContainerType::Array);
}
void TJsonWriter::WriteStartConstructor(std::u16string_view) {
  InternalWriteStart(TJsonToken::StartConstructor, TJsonContainerType::Constructor);
}
void TJsonWriter::WriteEndConstructor() {
  InternalWriteEnd(TJsonContainerType::Constructor);
}

void TJsonWriter::WritePropertyName(std::u16string_view name) {
  // Only an object records the name. The buffer is cut back to the object's start offset, dropping
  // the previous member's name, and the new name is appended. A name in Start, which the table
  // allows, is not recorded.
  if (TopType() == TJsonContainerType::Object) {
    FNames.resize(FNameStarts.Top());
    FNames.append(name);
  }
  AdvanceState(TJsonToken::PropertyName);
}

void TJsonWriter::WriteEnd() {
  const TJsonContainerType type = TopType();
  // With nothing open this raises "Unexpected type when writing end: None".
  if (type == TJsonContainerType::None) {
    std::u16string message = u"Unexpected type when writing end: ";
    message += ContainerTypeName(type);
    throw EJsonWriterException(std::move(message));
  }
  InternalWriteEnd(type);
}

void TJsonWriter::WriteNull() {
  InternalWriteValue(TJsonToken::Null);
}
// The base raw write neither checks nor changes the state.
void TJsonWriter::WriteRaw(std::u16string_view) {}
void TJsonWriter::WriteRawValue(std::u16string_view json) {
  // A raw value counts as one value for the state (advanced as Undefined) before its text goes
  // out, so separators and the Property-to-Object step work as for any other value.
  InternalWriteValue(TJsonToken::Undefined);
  WriteRaw(json);
}
void TJsonWriter::WriteUndefined() {
  InternalWriteValue(TJsonToken::Undefined);
}

void TJsonWriter::WriteValue(std::u16string_view) {
  InternalWriteValue(TJsonToken::String);
}
void TJsonWriter::WriteValue(std::int32_t) {
  InternalWriteValue(TJsonToken::Integer);
}
void TJsonWriter::WriteValue(std::uint32_t) {
  InternalWriteValue(TJsonToken::Integer);
}
void TJsonWriter::WriteValue(std::int64_t) {
  InternalWriteValue(TJsonToken::Integer);
}
void TJsonWriter::WriteValue(std::uint64_t) {
  InternalWriteValue(TJsonToken::Integer);
}
void TJsonWriter::WriteValue(float) {
  InternalWriteValue(TJsonToken::Float);
}
void TJsonWriter::WriteValue(double) {
  InternalWriteValue(TJsonToken::Float);
}
void TJsonWriter::WriteValue(long double) {
  InternalWriteValue(TJsonToken::Float);
}
void TJsonWriter::WriteValue(bool) {
  InternalWriteValue(TJsonToken::Boolean);
}
// A character advances as a String value, as does a GUID below.
void TJsonWriter::WriteValue(char16_t) {
  InternalWriteValue(TJsonToken::String);
}
void TJsonWriter::WriteValue(std::uint8_t) {
  InternalWriteValue(TJsonToken::Integer);
}
void TJsonWriter::WriteValue(TDateTime) {
  InternalWriteValue(TJsonToken::Date);
}
void TJsonWriter::WriteValue(const TGUID&) {
  InternalWriteValue(TJsonToken::String);
}
void TJsonWriter::WriteValue(std::span<const std::uint8_t>, TJsonBinaryType) {
  InternalWriteValue(TJsonToken::Bytes);
}
void TJsonWriter::WriteValue(const TJsonOid&) {
  InternalWriteValue(TJsonToken::Oid);
}
void TJsonWriter::WriteValue(const TJsonRegEx&) {
  InternalWriteValue(TJsonToken::RegEx);
}
void TJsonWriter::WriteValue(const TJsonDBRef&) {
  InternalWriteValue(TJsonToken::DBRef);
}
void TJsonWriter::WriteValue(const TJsonCodeWScope&) {
  InternalWriteValue(TJsonToken::CodeWScope);
}
void TJsonWriter::WriteMinKey() {
  InternalWriteValue(TJsonToken::MinKey);
}
void TJsonWriter::WriteMaxKey() {
  InternalWriteValue(TJsonToken::MaxKey);
}

void TJsonWriter::WriteValue(const TVariant& value) {
  // Arrays of arrays are walked with an explicit stack of (array, next index).
  std::vector<std::pair<const TVariantArray*, std::size_t>> open;
  const TVariant* current = &value;
  for (;;) {
    // An array variant opens an array and becomes the innermost entry of the stack; its elements
    // are visited by the loop further down.
    if (current->IsArray()) {
      WriteStartArray();
      open.emplace_back(&current->Array(), 0);
    } else {
      // Only the masked type chooses the kind. Empty becomes undefined, and Date is written as a
      // TDateTime built from the variant's double.
      switch (VariantKindOf(current->VarType() & varTypeMask)) {
        case TVariantKind::Empty:
          WriteUndefined();
          break;
        case TVariantKind::Null:
          WriteNull();
          break;
        case TVariantKind::Int32:
          WriteValue(current->ToInt32());
          break;
        case TVariantKind::Int64:
          WriteValue(current->ToInt64());
          break;
        case TVariantKind::UInt64:
          WriteValue(current->ToUInt64());
          break;
        case TVariantKind::Float:
          WriteValue(current->ToDouble());
          break;
        case TVariantKind::Date:
          WriteValue(TDateTime{current->ToDouble()});
          break;
        case TVariantKind::Bool:
          WriteValue(current->ToBool());
          break;
        case TVariantKind::String:
          WriteValue(std::u16string_view(current->ToString()));
          break;
        case TVariantKind::Other: {
          std::u16string message = u"Unsupported type: ";
          // The message shows the full VarType number, not the masked one.
          const std::string code = std::to_string(current->VarType());
          message.append(code.begin(), code.end());
          throw EJsonWriterException(std::move(message));
        }
      }
    }
    current = nullptr;
    // The innermost array with elements left supplies the next value, while finished arrays are
    // closed and popped. For [1, [2]] this gives StartArray, 1, StartArray, 2, EndArray, EndArray.
    // An empty array gets its EndArray at once, and a scalar with no open array returns after one
    // value.
    while (!open.empty() && current == nullptr) {
      auto& [array, next] = open.back();
      if (next < array->Elements.size()) {
        // The structured binding refers into the stack entry, so next++ advances it in place.
        current = &array->Elements[next++];
      } else {
        WriteEndArray();
        open.pop_back();
      }
    }
    if (current == nullptr) return;
  }
}

// ---------------------------------------------------------------------------------------
// Token copy
// ---------------------------------------------------------------------------------------

void TJsonWriter::WriteToken(TJsonReader& reader) {
  WriteToken(reader, true);
}

void TJsonWriter::WriteToken(TJsonReader& reader, bool write_children) {
  const TJsonToken first = reader.TokenType();
  // A start token keeps its own depth and any other token uses its depth plus one. None (a reader
  // before its first Read) uses -1.
  const int initial_depth = first == TJsonToken::None ? -1
                            : IsStartToken(first)     ? reader.Depth()
                                                      : reader.Depth() + 1;
  do {
    WriteTokenInternal(reader);
    // Without children only the current token is written, which leaves a start token's container
    // open.
    if (!write_children) return;
    const int closing = IsEndToken(reader.TokenType()) ? 1 : 0;
    // Copying stops when initial_depth - 1 >= Depth() - closing. For a start token at depth d,
    // that is the first end token at depth d or less, or any other token below d. A scalar at
    // depth d stops after itself. With -1 no depth of 0 or more stops it, so copying runs until
    // Read returns false. The reader is left on the last token written.
    if (initial_depth - 1 >= reader.Depth() - closing) return;
  } while (reader.Read());
}

void TJsonWriter::WriteNumberToken(const TJsonReader& reader) {
  // The Int32 kind goes to the 32-bit overload, so overriding writers see that width; any other
  // integer passes IntegerValue on unchanged.
  if (reader.TokenType() == TJsonToken::Float) {
    WriteValue(reader.FloatValue());
  } else if (reader.ValueKind() == TJsonValueKind::Int32) {
    WriteValue(static_cast<std::int32_t>(reader.IntegerValue()));
  } else {
    WriteValue(reader.IntegerValue());
  }
}

void TJsonWriter::WriteTokenInternal(TJsonReader& reader) {
  switch (reader.TokenType()) {
    // None writes nothing.
    case TJsonToken::None:
      break;
    case TJsonToken::StartObject:
      WriteStartObject();
      break;
    case TJsonToken::StartArray:
      WriteStartArray();
      break;
    case TJsonToken::StartConstructor:
      // A constructor named Date is read through to its end and written as one date value, not as
      // a constructor.
      if (reader.StringValue() == u"Date") {
        WriteConstructorDate(reader);
      } else {
        WriteStartConstructor(reader.StringValue());
      }
      break;
    case TJsonToken::PropertyName:
      WritePropertyName(reader.StringValue());
      break;
    case TJsonToken::Comment:
      WriteComment(reader.StringValue());
      break;
    case TJsonToken::Raw:
      WriteRawValue(reader.StringValue());
      break;
    case TJsonToken::Integer:
    case TJsonToken::Float:
      WriteNumberToken(reader);
      break;
    case TJsonToken::String:
      WriteValue(reader.StringValue());
      break;
    case TJsonToken::Boolean:
      WriteValue(reader.BooleanValue());
      break;
    case TJsonToken::Null:
      WriteNull();
      break;
    case TJsonToken::Undefined:
      WriteUndefined();
      break;
    case TJsonToken::EndObject:
      WriteEndObject();
      break;
    case TJsonToken::EndArray:
      WriteEndArray();
      break;
    case TJsonToken::EndConstructor:
      WriteEndConstructor();
      break;
    case TJsonToken::Date:
      WriteValue(reader.DateTimeValue());
      break;
    case TJsonToken::Bytes:
      // The reader's binary subtype is not consulted; bytes are always written as Generic.
      WriteValue(reader.BytesValue(), TJsonBinaryType::Generic);
      break;
    case TJsonToken::Oid:
      WriteValue(reader.OidValue());
      break;
    case TJsonToken::RegEx:
      WriteValue(reader.RegExValue());
      break;
    case TJsonToken::DBRef:
      WriteValue(reader.DBRefValue());
      break;
    case TJsonToken::CodeWScope:
      WriteValue(reader.CodeWScopeValue());
      break;
    case TJsonToken::MinKey:
      WriteMinKey();
      break;
    case TJsonToken::MaxKey:
      WriteMaxKey();
      break;
  }
}

void TJsonWriter::WriteConstructorDate(TJsonReader& reader) {
  constexpr std::u16string_view kEnd = u"Unexpected end when reading date constructor";
  const auto unexpected = [](std::u16string_view expected, TJsonToken got) {
    std::u16string message = u"Unexpected token when reading date constructor. Expected ";
    message += expected;
    message += u", got ";
    message += TokenName(got);
    return EJsonWriterException(std::move(message));
  };
  // Consumes exactly two more tokens: the Integer argument and then EndConstructor. Anything else,
  // or an early end of input, raises (new Date("x") gives "... Expected Integer, got String"). On
  // success the reader stands on EndConstructor.
  if (!reader.Read()) throw EJsonWriterException(kEnd);
  if (reader.TokenType() != TJsonToken::Integer) {
    throw unexpected(u"Integer", reader.TokenType());
  }
  const std::int64_t milliseconds = reader.IntegerValue();
  if (!reader.Read()) throw EJsonWriterException(kEnd);
  if (reader.TokenType() != TJsonToken::EndConstructor) {
    throw unexpected(u"EndConstructor", reader.TokenType());
  }
  WriteDateConstructor(milliseconds);
}

void TJsonWriter::WriteDateConstructor(std::int64_t milliseconds) {
  // The millisecond count is converted by UnixMillisecondsToLocalDateTime and written through the
  // TDateTime overload.
  WriteValue(UnixMillisecondsToLocalDateTime(milliseconds));
}

}  // namespace quillmere::convert
