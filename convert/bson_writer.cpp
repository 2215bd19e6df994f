/*
 * Encodes the events of a TJsonWriter as BSON bytes gathered in FBytes. FDocuments is a stack of
 * open documents, each holding the offset of its length field, its next array index and whether it
 * is an array. WriteStartObject and WriteStartArray push one after a four-byte placeholder, and
 * WriteEnd writes the terminator and patches the real length. Every scalar goes through
 * PutScalarHeader, which takes its element name from the pending property name or, in an array,
 * from the next index. A value written with no document open is refused, and every size is kept
 * within the int32 length fields.
 */
#include "convert/bson_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <utility>

#include "convert/date_time_text.h"
#include "convert/json_exceptions.h"
#include "convert/json_reader.h"
#include "platform/utf.h"

namespace quillmere::convert {

namespace {

// Element type codes.
constexpr std::uint8_t kDouble = 0x01;
constexpr std::uint8_t kString = 0x02;
constexpr std::uint8_t kDocument = 0x03;
constexpr std::uint8_t kArray = 0x04;
constexpr std::uint8_t kBinary = 0x05;
constexpr std::uint8_t kUndefined = 0x06;
constexpr std::uint8_t kObjectId = 0x07;
constexpr std::uint8_t kBoolean = 0x08;
constexpr std::uint8_t kUtcDateTime = 0x09;
constexpr std::uint8_t kNull = 0x0A;
constexpr std::uint8_t kRegEx = 0x0B;
constexpr std::uint8_t kDBPointer = 0x0C;
constexpr std::uint8_t kCodeWScope = 0x0F;
constexpr std::uint8_t kInt32 = 0x10;
constexpr std::uint8_t kInt64 = 0x12;
constexpr std::uint8_t kMaxKey = 0x7F;
constexpr std::uint8_t kMinKey = 0xFF;

// BSON lengths are signed 32-bit fields, so no document, string or binary value may exceed this
// byte count.
constexpr std::size_t kMaxSize = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

[[noreturn]] void RaiseTooLarge() {
  throw EJsonWriterException(u"BSON document exceeds the maximum size");
}

void CheckNoNull(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    throw EJsonWriterException(
        u"Cannot write a BSON name or regular expression containing a null character");
  }
}

void CheckNoNull(std::u16string_view text) {
  // A UTF-16 null is passed on as a one-byte UTF-8 null, so both overloads throw the same message.
  if (text.find(u'\0') != std::u16string_view::npos) CheckNoNull(std::string_view("\0", 1));
}

}  // namespace

TBsonWriter::TBsonWriter() = default;

TBsonWriter::~TBsonWriter() {
  CloseOnDestroy();
}

std::vector<std::uint8_t> TBsonWriter::ExtractBytes() {
  // The buffer is moved out, and the writer is left with an empty one.
  return std::exchange(FBytes, std::vector<std::uint8_t>());
}

void TBsonWriter::Rewind() {
  TJsonWriter::Rewind();
  FBytes.clear();
  FDocuments.Clear();
}

// ---------------------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------------------

void TBsonWriter::PutInt32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  // Least significant byte first: 5 is written as 05 00 00 00, and -1 as FF FF FF FF.
  for (int shift = 0; shift < 32; shift += 8) PutByte(static_cast<std::uint8_t>(bits >> shift));
}

void TBsonWriter::PutInt64(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  for (int shift = 0; shift < 64; shift += 8) PutByte(static_cast<std::uint8_t>(bits >> shift));
}

void TBsonWriter::PutDouble(double value) {
  PutInt64(std::bit_cast<std::int64_t>(value));
}

void TBsonWriter::Reserve(std::size_t bytes) {
  // The hint is capped one past the largest document size, so a huge hint does not reserve beyond
  // that.
  FBytes.reserve(std::min(bytes, kMaxSize + 1));
}

void TBsonWriter::PutCString(std::string_view text) {
  FBytes.insert(FBytes.end(), text.begin(), text.end());
  PutByte(0);
}

void TBsonWriter::PutString(std::u16string_view text) {
  FText.clear();
  utf::AppendUtf16ToUtf8(text, FText);
  // Refusing sizes from kMaxSize up keeps the length, which counts the terminator, inside int32.
  // Example: "ab" becomes 03 00 00 00, the two bytes and 00.
  if (FText.size() >= kMaxSize) RaiseTooLarge();
  PutInt32(static_cast<std::int32_t>(FText.size() + 1));
  PutCString(FText);
}

void TBsonWriter::PrepareElement() {
  if (FDocuments.Empty()) {
    throw EJsonWriterException(u"Cannot write a JSON scalar as a BSON document");
  }
  // The bytes written so far are part of the root document (unless several roots are
  // written one after the other), so past the maximum size that root is too large already.
  // Refusing them here also keeps every document's start and element count in 31 bits.
  if (FBytes.size() > kMaxSize) RaiseTooLarge();
  const TDocument& top = FDocuments.Top();
  if (top.IsArray != 0) {
    char digits[12];
    // Array elements are named by their decimal index: "0", "1", and so on.
    const auto result = std::to_chars(digits, digits + sizeof digits, top.NextIndex);
    FName.assign(digits, result.ptr);
  } else {
    FName = FMemberName;
    CheckNoNull(FName);
  }
}

void TBsonWriter::PutHeader(std::uint8_t type) {
  PutByte(type);
  PutCString(FName);
  TDocument& top = FDocuments.Top();
  // The index advances only once the header is out, so each element gets the next number.
  if (top.IsArray != 0) ++top.NextIndex;
}

void TBsonWriter::PutScalarHeader(TJsonToken token, std::uint8_t type) {
  // The name is prepared and checked first, so an element that PrepareElement refuses leaves the
  // buffer unchanged.
  PrepareElement();
  InternalWriteValue(token);
  PutHeader(type);
}

void TBsonWriter::OpenDocument(bool is_array) {
  if (FBytes.size() > kMaxSize) RaiseTooLarge();
  // Start records the offset of the length field that WriteEnd patches; the array flag makes the
  // elements take index names.
  FDocuments.Push({static_cast<std::uint32_t>(FBytes.size()), 0, is_array ? 1u : 0u});
  FMemberName.clear();
  PutInt32(0);  // the length, written when the document closes
}

void TBsonWriter::PutUtcDateTime(std::int64_t milliseconds) {
  PutScalarHeader(TJsonToken::Date, kUtcDateTime);
  PutInt64(milliseconds);
}

// ---------------------------------------------------------------------------------------
// Containers and names
// ---------------------------------------------------------------------------------------

void TBsonWriter::WriteStartObject() {
  if (FDocuments.Empty()) {
    // The root document has no element header: no type byte and no name, only its length, elements
    // and terminator.
    TJsonWriter::WriteStartObject();
  } else {
    PrepareElement();
    TJsonWriter::WriteStartObject();
    // The header goes before OpenDocument, so the pushed start points at the nested document's
    // length, not at its type byte.
    PutHeader(kDocument);
  }
  OpenDocument(false);
}

void TBsonWriter::WriteStartArray() {
  if (FDocuments.Empty()) {
    TJsonWriter::WriteStartArray();
  } else {
    PrepareElement();
    TJsonWriter::WriteStartArray();
    PutHeader(kArray);
  }
  OpenDocument(true);
}

void TBsonWriter::WriteEnd(TJsonToken token) {
  // Only container ends write bytes; any other end token is ignored here.
  if (token != TJsonToken::EndObject && token != TJsonToken::EndArray) return;
  // A container whose document never began (its start raised) closes without bytes. The
  // base has already taken the container off its stack.
  if (FDocuments.Size() <= static_cast<std::size_t>(Depth())) return;
  // The terminator closes the document, and its size, prefix and terminator included, replaces the
  // placeholder. Example: an empty object begun at offset 0 holds 4 placeholder bytes plus the
  // terminator, giving 05 00 00 00 00.
  PutByte(0);
  const TDocument document = FDocuments.Top();
  FDocuments.Pop();
  const std::size_t size = FBytes.size() - document.Start;
  if (size > kMaxSize) RaiseTooLarge();
  const auto bits = static_cast<std::uint32_t>(size);
  for (std::size_t i = 0; i < 4; ++i) {
    FBytes[document.Start + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

void TBsonWriter::WritePropertyName(std::u16string_view name) {
  TJsonWriter::WritePropertyName(name);
  // Before any document is open a name has no place in the bytes and only goes to the base.
  if (FDocuments.Empty()) return;
  FMemberName.clear();
  utf::AppendUtf16ToUtf8(name, FMemberName);
}

void TBsonWriter::WriteComment(std::u16string_view) {
  throw EJsonWriterException(u"Cannot write JSON comment as BSON");
}

void TBsonWriter::WriteStartConstructor(std::u16string_view) {
  throw EJsonWriterException(u"Cannot write JSON constructor as BSON");
}

void TBsonWriter::WriteRaw(std::u16string_view) {
  throw EJsonWriterException(u"Cannot write raw JSON as BSON");
}

void TBsonWriter::WriteRawValue(std::u16string_view json) {
  WriteRaw(json);
}

// ---------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------

void TBsonWriter::WriteNull() {
  PutScalarHeader(TJsonToken::Null, kNull);
}

void TBsonWriter::WriteUndefined() {
  PutScalarHeader(TJsonToken::Undefined, kUndefined);
}

void TBsonWriter::WriteMinKey() {
  PutScalarHeader(TJsonToken::MinKey, kMinKey);
}

void TBsonWriter::WriteMaxKey() {
  PutScalarHeader(TJsonToken::MaxKey, kMaxKey);
}

void TBsonWriter::WriteValue(std::u16string_view value) {
  PutScalarHeader(TJsonToken::String, kString);
  PutString(value);
}

void TBsonWriter::WriteValue(char16_t value) {
  PutScalarHeader(TJsonToken::String, kString);
  PutString(std::u16string_view(&value, 1));
}

void TBsonWriter::WriteValue(std::int32_t value) {
  PutScalarHeader(TJsonToken::Integer, kInt32);
  PutInt32(value);
}

void TBsonWriter::WriteValue(std::uint8_t value) {
  WriteValue(static_cast<std::int32_t>(value));
}

void TBsonWriter::WriteValue(std::uint32_t value) {
  // Values above the int32 range, such as 3000000000, are written as int64 instead of wrapping.
  if (value <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    WriteValue(static_cast<std::int32_t>(value));
  } else {
    WriteValue(static_cast<std::int64_t>(value));
  }
}

void TBsonWriter::WriteValue(std::int64_t value) {
  PutScalarHeader(TJsonToken::Integer, kInt64);
  PutInt64(value);
}

void TBsonWriter::WriteValue(std::uint64_t value) {
  // Values beyond the int64 range cannot be stored and are refused.
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw EJsonWriterException(
        u"Cannot write an unsigned 64-bit value above the signed range as BSON");
  }
  WriteValue(static_cast<std::int64_t>(value));
}

void TBsonWriter::WriteValue(float value) {
  WriteValue(static_cast<double>(value));
}

void TBsonWriter::WriteValue(double value) {
  PutScalarHeader(TJsonToken::Float, kDouble);
  PutDouble(value);
}

void TBsonWriter::WriteNumberToken(const TJsonReader& reader) {
  // The text "-0" parses as integer 0 and would lose its sign; it is written as the double -0.0,
  // which keeps it.
  if (reader.TokenType() == TJsonToken::Integer && reader.IntegerValue() == 0 &&
      reader.NumberText().starts_with(u'-')) {
    WriteValue(-0.0);
    return;
  }
  TJsonWriter::WriteNumberToken(reader);
}

void TBsonWriter::WriteValue(long double value) {
  WriteValue(static_cast<double>(value));
}

void TBsonWriter::WriteValue(bool value) {
  PutScalarHeader(TJsonToken::Boolean, kBoolean);
  PutByte(value ? 1 : 0);
}

void TBsonWriter::WriteValue(TDateTime value) {
  // Local date-times become Unix milliseconds, the form this element stores.
  PutUtcDateTime(LocalDateTimeToUnixMilliseconds(value));
}

void TBsonWriter::WriteDateConstructor(std::int64_t milliseconds) {
  PutUtcDateTime(milliseconds);
}

// The UUID subtype with the fields in network byte order.
void TBsonWriter::WriteValue(const TGUID& value) {
  std::uint8_t bytes[16];
  // D1, D2 and D3 are stored most significant byte first: D1 = 0x01020304 becomes 01 02 03 04; D4
  // is copied as it is.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value.D1 >> (24 - 8 * i));
  for (int i = 0; i < 2; ++i) {
    bytes[4 + i] = static_cast<std::uint8_t>(value.D2 >> (8 - 8 * i));
    bytes[6 + i] = static_cast<std::uint8_t>(value.D3 >> (8 - 8 * i));
  }
  for (std::size_t i = 0; i < 8; ++i) bytes[8 + i] = value.D4[i];
  WriteValue(std::span<const std::uint8_t>(bytes), TJsonBinaryType::UUID);
}

// The old binary subtype (0x02) repeats the length inside the value.
void TBsonWriter::WriteValue(std::span<const std::uint8_t> value, TJsonBinaryType binary_type) {
  const bool old = binary_type == TJsonBinaryType::BinaryOld;
  // Sizes above kMaxSize - 4 are refused before any byte is written, so the old subtype's extra
  // four bytes still fit.
  if (value.size() > kMaxSize - 4) RaiseTooLarge();
  PutScalarHeader(TJsonToken::Bytes, kBinary);
  const auto size = static_cast<std::int32_t>(value.size());
  // Example: three bytes under the old subtype give 07 00 00 00, the subtype 02, then 03 00 00 00
  // and the data; other subtypes give 03 00 00 00 and the subtype byte.
  PutInt32(old ? size + 4 : size);
  PutByte(static_cast<std::uint8_t>(binary_type));
  if (old) PutInt32(size);
  FBytes.insert(FBytes.end(), value.begin(), value.end());
}

void TBsonWriter::WriteValue(const TJsonOid& value) {
  PutScalarHeader(TJsonToken::Oid, kObjectId);
  FBytes.insert(FBytes.end(), value.Bytes.begin(), value.Bytes.end());
}

void TBsonWriter::WriteValue(const TJsonRegEx& value) {
  // Both strings end in a zero byte, so an embedded null is refused before the element header is
  // written.
  CheckNoNull(value.RegEx);
  CheckNoNull(value.Options);
  PutScalarHeader(TJsonToken::RegEx, kRegEx);
  FText.clear();
  utf::AppendUtf16ToUtf8(value.RegEx, FText);
  PutCString(FText);
  FText.clear();
  utf::AppendUtf16ToUtf8(value.Options, FText);
  PutCString(FText);
}

// A database pointer holds one namespace string: "db.collection", or the collection alone.
void TBsonWriter::WriteValue(const TJsonDBRef& value) {
  PutScalarHeader(TJsonToken::DBRef, kDBPointer);
  if (value.DB.empty()) {
    PutString(value.Ref);
  } else {
    // Example: DB "app" and Ref "users" give the namespace "app.users".
    PutString(value.DB + u"." + value.Ref);
  }
  // The twelve object-id bytes follow the namespace.
  FBytes.insert(FBytes.end(), value.Id.Bytes.begin(), value.Id.Bytes.end());
}

void TBsonWriter::WriteValue(const TJsonCodeWScope& value) {
  static constexpr std::uint8_t kEmptyDocument[] = {5, 0, 0, 0, 0};
  std::span<const std::uint8_t> scope = value.Scope;
  // An absent scope is written as the empty document, 05 00 00 00 00.
  if (scope.empty()) scope = kEmptyDocument;
  // The declared length is the little-endian value of the first four bytes; a scope shorter than 5
  // bytes gets 0, which never equals its size, so it is refused.
  const std::size_t declared = scope.size() < 5
                                   ? 0
                                   : std::size_t{scope[0]} | std::size_t{scope[1]} << 8 |
                                         std::size_t{scope[2]} << 16 | std::size_t{scope[3]} << 24;
  if (declared != scope.size() || scope.back() != 0) {
    throw EJsonWriterException(
        u"Cannot write a code-with-scope value whose scope is no BSON document");
  }
  std::string code;
  utf::AppendUtf16ToUtf8(value.Code, code);
  // Refusing at kMaxSize - 9 leaves room for the two length fields and the code's terminator
  // within int32.
  if (code.size() + scope.size() >= kMaxSize - 9) RaiseTooLarge();
  PutScalarHeader(TJsonToken::CodeWScope, kCodeWScope);
  // Total length: its own four bytes, the string length, the code with its zero, and the scope.
  // Code "x" with an empty scope gives 15.
  PutInt32(static_cast<std::int32_t>(4 + 4 + code.size() + 1 + scope.size()));
  PutInt32(static_cast<std::int32_t>(code.size() + 1));
  PutCString(code);
  FBytes.insert(FBytes.end(), scope.begin(), scope.end());
}

}  // namespace quillmere::convert
