/*
 * Turns a stream of JSON tokens into source text that rebuilds the same JSON. TJsonCodeWriter
 * sends all text through FSink, which is either its own string writer over FBuilder or a sink the
 * caller supplies. Each generator override first calls the TJsonWriter method of the same name,
 * then puts its call text. The builder generator also uses the OnBeforeWriteToken hook to record
 * the state before each token and to begin new lines. The converters at the end read JSON with a
 * reader, pass the tokens to a generator through WriteToken, and return or stream the text, while
 * the Korvo converters turn each line of reformatted JSON into a quoted literal.
 */
#include "convert/code_generators.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "convert/converters.h"
#include "convert/json_text_reader.h"
#include "platform/exception.h"
#include "platform/float_text.h"
#include "platform/locale_settings.h"
#include "platform/out_of_memory.h"
#include "platform/utf.h"

namespace quillmere::convert {

namespace {

// Indentation is written in pieces of at most this many characters, taken from one short string,
// so a deep indent never builds one long string: for example, 25 indent characters go out as 10,
// 10 and 5.
constexpr std::size_t kIndentPiece = 10;

template <class Integer>
std::u16string DecimalText(Integer value) {
  // 24 characters hold the longest 64-bit decimal with its sign (20 characters for either
  // extreme); the ASCII digits are widened one by one into the UTF-16 result.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::u16string(digits, result.ptr);
}

// NaN, the infinities and finite values with at most 15 significant digits.
std::u16string FloatCodeText(double value, char16_t decimal_separator) {
  return GeneralFloatText(value, decimal_separator);
}

std::u16string_view BoolCodeText(bool value) {
  // Capitalised, unlike the JSON literals, and passed unquoted as the call argument.
  return value ? u"True" : u"False";
}

[[noreturn]] void RaiseNotImplemented(std::u16string_view overload) {
  // The message is the type name followed by " overload", for example "TJsonOid overload".
  throw ENotImplemented(std::u16string(overload) + u" overload");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Code writer
// ---------------------------------------------------------------------------------------

TJsonCodeWriter::TJsonCodeWriter(std::size_t limit) : FWriter(FBuilder, limit), FSink(&FWriter) {}
// FWriter is still bound to FBuilder but is never written to, because FSink points at the caller's
// sink; FBuilder therefore stays empty and no own limit applies.
TJsonCodeWriter::TJsonCodeWriter(TTextWriter& sink) : FWriter(FBuilder), FSink(&sink) {}
TJsonCodeWriter::~TJsonCodeWriter() = default;

void TJsonCodeWriter::Rewind() {
  // The base resets the token state, and clearing FBuilder empties the own text, but text already
  // passed to a caller's sink cannot be taken back.
  TJsonWriter::Rewind();
  FBuilder.clear();
}

void TJsonCodeWriter::WriteIndent() {
  Put(u"\n");
  // The count is worked out in size_t so that large settings do not overflow int: for example,
  // depth 3, indentation 2 and base 1 give 7 indent characters after the line feed.
  std::size_t count = static_cast<std::size_t>(Depth()) * static_cast<std::size_t>(FIndentation) +
                      static_cast<std::size_t>(FIndentationBase);
  const std::u16string piece(kIndentPiece, FIndentChar);
  while (count != 0) {
    const std::size_t n = count < kIndentPiece ? count : kIndentPiece;
    Put(std::u16string_view(piece).substr(0, n));
    count -= n;
  }
}

// ---------------------------------------------------------------------------------------
// Writer generator
// ---------------------------------------------------------------------------------------

TJsonWriterGenerator::TJsonWriterGenerator(std::u16string_view a_writer_name, std::size_t limit)
    : TJsonCodeWriter(limit), FWriterName(a_writer_name) {}
TJsonWriterGenerator::TJsonWriterGenerator(std::u16string_view a_writer_name, TTextWriter& sink)
    : TJsonCodeWriter(sink), FWriterName(a_writer_name) {}

TJsonWriterGenerator::~TJsonWriterGenerator() {
  // Called here and not in a base destructor, so that any virtual calls it makes still reach this
  // class's overrides while they exist.
  CloseOnDestroy();
}

void TJsonWriterGenerator::OnBeforeWriteToken(TJsonToken) {
  // Every token, ends included, begins its own line, so the generated text starts with a line feed
  // and never ends with one.
  Put(u"\n");
}

void TJsonWriterGenerator::PutCall(std::u16string_view call) {
  // For example, name "W" and call "StartObject" give "W.StartObject;".
  Put(FWriterName);
  Put(u".");
  Put(call);
  Put(u";");
}

void TJsonWriterGenerator::PutWriteValue(std::u16string_view argument) {
  Put(FWriterName);
  Put(u".WriteValue(");
  Put(argument);
  Put(u");");
}

void TJsonWriterGenerator::PutQuotedWriteValue(std::u16string_view value) {
  Put(FWriterName);
  Put(u".WriteValue('");
  Put(value);
  Put(u"');");
}

void TJsonWriterGenerator::PutFloat(double value) {
  // Uses the decimal separator of the current locale for each float, unlike the builder generator,
  // which always uses '.'.
  PutWriteValue(FloatCodeText(value, LocaleDecimalSeparator()));
}

void TJsonWriterGenerator::WriteEnd(TJsonToken token) {
  // Only the three end tokens produce a call; any other token passed here writes nothing.
  switch (token) {
    case TJsonToken::EndObject:
      PutCall(u"WriteEndObject");
      break;
    case TJsonToken::EndArray:
      PutCall(u"WriteEndArray");
      break;
    case TJsonToken::EndConstructor:
      PutCall(u"WriteEndConstructor");
      break;
    default:
      break;
  }
}

void TJsonWriterGenerator::WriteStartObject() {
  TJsonWriter::WriteStartObject();
  PutCall(u"StartObject");
}

void TJsonWriterGenerator::WriteStartArray() {
  TJsonWriter::WriteStartArray();
  PutCall(u"StartArray");
}

void TJsonWriterGenerator::WriteStartConstructor(std::u16string_view name) {
  TJsonWriter::WriteStartConstructor(name);
  PutQuotedWriteValue(name);
}

void TJsonWriterGenerator::WritePropertyName(std::u16string_view name) {
  TJsonWriter::WritePropertyName(name);
  Put(FWriterName);
  Put(u".PropertyName('");
  Put(name);
  Put(u"');");
}

void TJsonWriterGenerator::WriteNull() {
  TJsonWriter::WriteNull();
  PutCall(u"Null");
}

void TJsonWriterGenerator::WriteRaw(std::u16string_view) {}

void TJsonWriterGenerator::WriteRawValue(std::u16string_view json) {
  TJsonWriter::WriteRawValue(json);
}

void TJsonWriterGenerator::WriteUndefined() {
  TJsonWriter::WriteUndefined();
  PutCall(u"Undefined");
}

void TJsonWriterGenerator::WriteValue(std::u16string_view value) {
  TJsonWriter::WriteValue(value);
  PutQuotedWriteValue(value);
}

void TJsonWriterGenerator::WriteValue(std::int32_t value) {
  TJsonWriter::WriteValue(value);
  // The argument is bare decimal digits, so the value's type in the generated call depends on how
  // the target language reads that literal.
  PutWriteValue(DecimalText(value));
}

void TJsonWriterGenerator::WriteValue(std::uint32_t value) {
  TJsonWriter::WriteValue(value);
  PutWriteValue(DecimalText(value));
}

void TJsonWriterGenerator::WriteValue(std::int64_t value) {
  TJsonWriter::WriteValue(value);
  PutWriteValue(DecimalText(value));
}

void TJsonWriterGenerator::WriteValue(std::uint64_t value) {
  TJsonWriter::WriteValue(value);
  PutWriteValue(DecimalText(value));
}

void TJsonWriterGenerator::WriteValue(float value) {
  TJsonWriter::WriteValue(value);
  // Widened to double before formatting, so the text comes from the double's value.
  PutFloat(static_cast<double>(value));
}

void TJsonWriterGenerator::WriteValue(double value) {
  TJsonWriter::WriteValue(value);
  PutFloat(value);
}

void TJsonWriterGenerator::WriteValue(long double value) {
  TJsonWriter::WriteValue(value);
  // Narrowed to double, so digits beyond a double's precision are lost in the generated text.
  PutFloat(static_cast<double>(value));
}

void TJsonWriterGenerator::WriteValue(bool value) {
  TJsonWriter::WriteValue(value);
  PutWriteValue(BoolCodeText(value));
}

void TJsonWriterGenerator::WriteValue(char16_t value) {
  TJsonWriter::WriteValue(value);
  // Generated as a one-character quoted string, the same form as a string value.
  PutQuotedWriteValue(std::u16string_view(&value, 1));
}

void TJsonWriterGenerator::WriteValue(std::uint8_t value) {
  TJsonWriter::WriteValue(value);
  PutWriteValue(DecimalText(value));
}

void TJsonWriterGenerator::WriteValue(TDateTime) {}

void TJsonWriterGenerator::WriteValue(const TGUID&) {
  RaiseNotImplemented(u"TGUID");
}
void TJsonWriterGenerator::WriteValue(std::span<const std::uint8_t>, TJsonBinaryType) {
  RaiseNotImplemented(u"TBytes");
}
void TJsonWriterGenerator::WriteValue(const TJsonOid&) {
  RaiseNotImplemented(u"TJsonOid");
}
void TJsonWriterGenerator::WriteValue(const TJsonRegEx&) {
  RaiseNotImplemented(u"TJsonRegEx");
}
void TJsonWriterGenerator::WriteValue(const TJsonDBRef&) {
  RaiseNotImplemented(u"TJsonDBRef");
}
void TJsonWriterGenerator::WriteValue(const TJsonCodeWScope&) {
  RaiseNotImplemented(u"TJsonCodeWScope");
}

void TJsonWriterGenerator::WriteMinKey() {
  TJsonWriter::WriteMinKey();
}

void TJsonWriterGenerator::WriteMaxKey() {
  TJsonWriter::WriteMaxKey();
}

// ---------------------------------------------------------------------------------------
// Builder generator
// ---------------------------------------------------------------------------------------

TJsonBuilderGenerator::TJsonBuilderGenerator(std::u16string_view a_builder_name, std::size_t limit)
    : TJsonCodeWriter(limit), FBuilderName(a_builder_name) {}
TJsonBuilderGenerator::TJsonBuilderGenerator(std::u16string_view a_builder_name, TTextWriter& sink)
    : TJsonCodeWriter(sink), FBuilderName(a_builder_name) {}

TJsonBuilderGenerator::~TJsonBuilderGenerator() {
  CloseOnDestroy();
}

void TJsonBuilderGenerator::OnBeforeWriteToken(TJsonToken token) {
  // The state is read before this token changes it; Named() later uses it to tell whether a value
  // follows a property name.
  const TState state = State();
  FPreviousState = state;
  // Only the first token of the chain writes the builder name, which is followed by a line feed
  // with depth-0 indentation.
  if (state == TState::Start) {
    Put(FBuilderName);
    WriteIndent();
  }
  // A property name gets no line of its own, because the value call that follows carries it.
  if (token == TJsonToken::PropertyName) return;
  // For {"a":1} the chain is "B", then ".BeginObject" on the next line, then "  .Add('a', 1)"
  // indented one level, because the value comes in state Property at depth 1.
  switch (state) {
    case TState::Property:
    case TState::ObjectStart:
    case TState::Object:
    case TState::ArrayStart:
    case TState::Array:
    case TState::ConstructorStart:
    case TState::Constructor:
      WriteIndent();
      break;
    default:
      break;
  }
}

void TJsonBuilderGenerator::PutWordCall(std::u16string_view word) {
  Put(u".");
  Put(word);
  // The call is named only when the token just before it was a property name, so array elements
  // and the root value never carry a name.
  if (Named()) {
    Put(u"('");
    Put(FPropertyName);
    Put(u"')");
  }
}

void TJsonBuilderGenerator::PutAdd(std::u16string_view value) {
  // For example, name "a" and value "1" give ".Add('a', 1)", and without a name ".Add(1)".
  if (Named()) {
    Put(u".Add('");
    Put(FPropertyName);
    Put(u"', ");
  } else {
    Put(u".Add(");
  }
  Put(value);
  Put(u")");
}

void TJsonBuilderGenerator::PutQuotedAdd(std::u16string_view value) {
  std::u16string quoted;
  // Two extra characters for the surrounding single quotes; the value itself is not escaped.
  quoted.reserve(value.size() + 2);
  quoted += u'\'';
  quoted += value;
  quoted += u'\'';
  PutAdd(quoted);
}

void TJsonBuilderGenerator::WriteEnd(TJsonToken token) {
  // Constructors have no end call in the builder chain, so EndConstructor writes nothing.
  if (token == TJsonToken::EndObject) {
    Put(u".EndObject");
  } else if (token == TJsonToken::EndArray) {
    Put(u".EndArray");
  }
}

void TJsonBuilderGenerator::WriteStartObject() {
  TJsonWriter::WriteStartObject();
  PutWordCall(u"BeginObject");
}

void TJsonBuilderGenerator::WriteStartArray() {
  TJsonWriter::WriteStartArray();
  PutWordCall(u"BeginArray");
}

void TJsonBuilderGenerator::WriteStartConstructor(std::u16string_view name) {
  TJsonWriter::WriteStartConstructor(name);
}

void TJsonBuilderGenerator::WritePropertyName(std::u16string_view name) {
  TJsonWriter::WritePropertyName(name);
  // The name is kept until the next property name, but PutWordCall and PutAdd use it only when the
  // state before the value was Property.
  FPropertyName.assign(name);
}

void TJsonBuilderGenerator::WriteNull() {
  TJsonWriter::WriteNull();
  PutWordCall(u"AddNull");
}

void TJsonBuilderGenerator::WriteRaw(std::u16string_view) {}

void TJsonBuilderGenerator::WriteRawValue(std::u16string_view json) {
  TJsonWriter::WriteRawValue(json);
}

void TJsonBuilderGenerator::WriteUndefined() {
  TJsonWriter::WriteUndefined();
  PutWordCall(u"AddUndefined");
}

void TJsonBuilderGenerator::WriteValue(std::u16string_view value) {
  TJsonWriter::WriteValue(value);
  PutQuotedAdd(value);
}

void TJsonBuilderGenerator::WriteValue(std::int32_t value) {
  TJsonWriter::WriteValue(value);
  PutAdd(DecimalText(value));
}

void TJsonBuilderGenerator::WriteValue(std::uint32_t value) {
  TJsonWriter::WriteValue(value);
  PutAdd(DecimalText(value));
}

void TJsonBuilderGenerator::WriteValue(std::int64_t value) {
  TJsonWriter::WriteValue(value);
  PutAdd(DecimalText(value));
}

void TJsonBuilderGenerator::WriteValue(std::uint64_t value) {
  TJsonWriter::WriteValue(value);
  PutAdd(DecimalText(value));
}

void TJsonBuilderGenerator::WriteValue(float value) {
  TJsonWriter::WriteValue(value);
  // Always '.', whatever the locale, unlike the writer generator.
  PutAdd(FloatCodeText(static_cast<double>(value), u'.'));
}

void TJsonBuilderGenerator::WriteValue(double value) {
  TJsonWriter::WriteValue(value);
  PutAdd(FloatCodeText(value, u'.'));
}

void TJsonBuilderGenerator::WriteValue(long double value) {
  TJsonWriter::WriteValue(value);
  PutAdd(FloatCodeText(static_cast<double>(value), u'.'));
}

void TJsonBuilderGenerator::WriteValue(bool value) {
  TJsonWriter::WriteValue(value);
  PutAdd(BoolCodeText(value));
}

void TJsonBuilderGenerator::WriteValue(char16_t value) {
  TJsonWriter::WriteValue(value);
  PutQuotedAdd(std::u16string_view(&value, 1));
}

void TJsonBuilderGenerator::WriteValue(std::uint8_t value) {
  TJsonWriter::WriteValue(value);
  PutAdd(DecimalText(value));
}

void TJsonBuilderGenerator::WriteValue(TDateTime) {}
void TJsonBuilderGenerator::WriteValue(const TGUID&) {}

void TJsonBuilderGenerator::WriteValue(std::span<const std::uint8_t>, TJsonBinaryType) {
  RaiseNotImplemented(u"TBytes");
}
void TJsonBuilderGenerator::WriteValue(const TJsonOid&) {
  RaiseNotImplemented(u"TJsonOid");
}
void TJsonBuilderGenerator::WriteValue(const TJsonRegEx&) {
  RaiseNotImplemented(u"TJsonRegEx");
}
void TJsonBuilderGenerator::WriteValue(const TJsonDBRef&) {
  RaiseNotImplemented(u"TJsonDBRef");
}
void TJsonBuilderGenerator::WriteValue(const TJsonCodeWScope&) {
  RaiseNotImplemented(u"TJsonCodeWScope");
}

void TJsonBuilderGenerator::WriteMinKey() {
  TJsonWriter::WriteMinKey();
  PutWordCall(u"AddMinKey");
}

void TJsonBuilderGenerator::WriteMaxKey() {
  TJsonWriter::WriteMaxKey();
  PutWordCall(u"AddMaxKey");
}

// ---------------------------------------------------------------------------------------
// Converters
// ---------------------------------------------------------------------------------------

namespace {

// The generated routine builds a string S from one quoted literal for each line of the reformatted
// JSON; kKorvoLineJoin closes one literal, adds a line break and opens the next.
constexpr std::u16string_view kKorvoHead = u"var\n  S: string;\nbegin\n  S := ''\n  + '";
constexpr std::u16string_view kKorvoLineJoin = u"' + SLineBreak\n  + '";
constexpr std::u16string_view kKorvoTail = u"';\nend;\n";

// Passes the indented JSON on to `target` with every line feed replaced by kKorvoLineJoin.
class TKorvoLines : public TTextWriter {
 public:
  explicit TKorvoLines(TTextWriter& target) : FTarget(target) {}
  void Write(std::u16string_view text) override {
    // Each line feed is replaced on its own: "a\nb" goes out as "a", then the join, then "b". A
    // line feed at the very start writes only the join, and text after the last line feed is
    // passed on without a join.
    for (std::size_t end = text.find(u'\n'); end != std::u16string_view::npos;
         end = text.find(u'\n')) {
      if (end != 0) FTarget.Write(text.substr(0, end));
      FTarget.Write(kKorvoLineJoin);
      text.remove_prefix(end + 1);
    }
    if (!text.empty()) FTarget.Write(text);
  }
  void Flush() override { FTarget.Flush(); }

 private:
  TTextWriter& FTarget;
};

// The text of a Generator (TJsonWriterGenerator, TJsonBuilderGenerator) named `name` for
// the whole of `json`.
template <class Generator>
std::u16string GenerateText(std::u16string_view json, std::u16string_view name) {
  TJsonStringReader reader(json);
  // The generated text is bounded by a limit worked out from the input length, and going past it
  // raises as set out for TJsonCodeWriter.
  Generator generator(name, TextOutputLimit(json.size()));
  // One WriteToken call is given the reader and writes all of the JSON.
  generator.WriteToken(reader);
  // Nothing else reads the generator's text, so it is moved out rather than copied.
  return generator.ExtractString();
}

// The same for the text of `source`, handed to `sink`; containers the input leaves open stay
// open.
template <class Generator>
void GenerateInto(TTextReader& source, std::size_t length, std::u16string_view name,
                  TTextWriter& sink) {
  TJsonTextReader reader(source);
  // The generator writes through the limited writer, so a too-long output is stopped before it
  // reaches the caller's sink.
  TLimitedWriter limited(sink, TextOutputLimit(length));
  Generator generator(name, limited);
  // Locals are destroyed in reverse order, so keep is released first, then the generator, which
  // closes what is open while the limited writer it writes to still exists.
  const TLeaveContainersOpen keep(generator);
  generator.WriteToken(reader);
}

}  // namespace

std::u16string TConverters::Json2JsonWriterCode(std::u16string_view a_json,
                                                std::u16string_view a_writer_name) {
  return GenerateText<TJsonWriterGenerator>(a_json, a_writer_name);
}

void TConverters::Json2JsonWriterCode(TTextReader& a_source, std::size_t a_length,
                                      std::u16string_view a_writer_name, TTextWriter& a_sink) {
  GenerateInto<TJsonWriterGenerator>(a_source, a_length, a_writer_name, a_sink);
}

std::u16string TConverters::Json2JsonBuilderCode(std::u16string_view a_json,
                                                 std::u16string_view a_builder_name) {
  return GenerateText<TJsonBuilderGenerator>(a_json, a_builder_name);
}

void TConverters::Json2JsonBuilderCode(TTextReader& a_source, std::size_t a_length,
                                       std::u16string_view a_builder_name, TTextWriter& a_sink) {
  GenerateInto<TJsonBuilderGenerator>(a_source, a_length, a_builder_name, a_sink);
}

std::u16string TConverters::Json2KorvoCode(std::u16string_view a_json) {
  const std::u16string json = JsonReformat(a_json, true);
  // Sized exactly and copied line by line: deeply nested input lays out to megabytes.
  const auto lines = static_cast<std::size_t>(std::count(json.begin(), json.end(), u'\n'));
  std::u16string code;
  code.reserve(kKorvoHead.size() + json.size() + lines * (kKorvoLineJoin.size() - 1) +
               kKorvoTail.size());
  code += kKorvoHead;
  // The writer appends to code after the head, so the Korvo lines go straight into the reserved
  // room.
  TStringWriter sink(code);
  TKorvoLines(sink).Write(json);
  code += kKorvoTail;
  return code;
}

// The JSON text is bounded as JsonReformat's, before its line feeds are replaced.
void TConverters::Json2KorvoCode(TTextReader& a_source, std::size_t a_length, TTextWriter& a_sink) {
  // The same layout as the string form, but streamed: the head, then each reformatted line passed
  // through TKorvoLines as it is produced, then the tail.
  a_sink.Write(kKorvoHead);
  TKorvoLines lines(a_sink);
  JsonReformat(a_source, a_length, true, lines);
  a_sink.Write(kKorvoTail);
}

}  // namespace quillmere::convert
