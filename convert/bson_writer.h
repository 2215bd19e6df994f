// A token writer that writes BSON.
//
// Objects become documents (embedded documents when nested) and arrays become BSON arrays
// whose keys are the element indices "0", "1", ...; a top-level array is written as the
// root document with those keys. Strings are type 0x02, 32-bit integers 0x10, 64-bit
// integers 0x12 (and unsigned 32-bit values above the signed range), floats 0x01,
// booleans 0x08, null 0x0A, undefined 0x06, date-times 0x09 (UTC milliseconds), bytes
// 0x05, GUIDs 0x05 with the UUID subtype, object ids 0x07, regular expressions 0x0B,
// database references 0x0C, code with scope 0x0F, min and max keys 0xFF and 0x7F. A
// `new Date(n)` constructor read by the token copy is stored as the instant n exactly; a
// date-time written with WriteValue is taken as local time. An integer zero that the token
// copy reads as "-0" is stored as the double -0.0, the one value that keeps its sign.
//
// Each document's length is written when it closes, so the bytes form a complete
// document only once every container is closed (Depth() == 0); Close() and the
// destructor close what is open.
//
// Errors (EJsonWriterException, raised before anything of that token is written):
// "Cannot write a JSON scalar as a BSON document" for a value with no container open,
// "Cannot write JSON comment as BSON", "Cannot write JSON constructor as BSON", "Cannot
// write raw JSON as BSON", "Cannot write a BSON name or regular expression containing a
// null character" (names and regular expressions are zero-terminated), "Cannot write an
// unsigned 64-bit value above the signed range as BSON", "BSON document exceeds the
// maximum size" (2 GiB; also for any element or document begun once the bytes written
// have passed that size), and the state errors of TJsonWriter. Single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/json_writer.h"
#include "convert/level_stack.h"

namespace quillmere::convert {

class TBsonWriter : public TJsonWriter {
 public:
  TBsonWriter();
  ~TBsonWriter() override;

  // The bytes written so far; valid until the next write.
  const std::vector<std::uint8_t>& Bytes() const noexcept { return FBytes; }
  // The bytes written so far, moved out; the writer's bytes are empty afterwards.
  std::vector<std::uint8_t> ExtractBytes();
  // Room for `bytes` bytes in all (at most the largest document BSON can hold), made at
  // once: no copies while the bytes stay within it. Room never written to takes address
  // space, not memory.
  void Reserve(std::size_t bytes);

  using TJsonWriter::WriteEnd;
  using TJsonWriter::WriteValue;
  void Rewind() override;
  void WriteComment(std::u16string_view text) override;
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
  // A local date-time, stored as its UTC instant; raises EConvertError outside the years 1
  // to 9999 and ELocalTimeInvalid for a local time that the clocks skip.
  void WriteValue(TDateTime value) override;
  void WriteValue(const TGUID& value) override;
  void WriteValue(std::span<const std::uint8_t> value, TJsonBinaryType binary_type) override;
  void WriteValue(const TJsonOid& value) override;
  void WriteValue(const TJsonRegEx& value) override;
  void WriteValue(const TJsonDBRef& value) override;
  // The scope must be the bytes of one BSON document (or empty for an empty scope).
  void WriteValue(const TJsonCodeWScope& value) override;
  void WriteMinKey() override;
  void WriteMaxKey() override;

 protected:
  void WriteEnd(TJsonToken token) override;
  void WriteDateConstructor(std::int64_t milliseconds) override;
  void WriteNumberToken(const TJsonReader& reader) override;

 private:
  // One open document in 8 bytes, so deep nesting costs little per level. Both fields
  // fit: no element begins past kMaxSize (see PrepareElement), and each array element
  // takes 3 bytes or more.
  struct TDocument {
    std::uint32_t Start;  // offset of the length field
    std::uint32_t NextIndex : 31;
    std::uint32_t IsArray : 1;
  };

  // Checks that a value can be written here and encodes its element name into FName.
  // Raises the size error once the bytes have passed the maximum size.
  void PrepareElement();
  // The element's type byte and name.
  void PutHeader(std::uint8_t type);
  void PutScalarHeader(TJsonToken token, std::uint8_t type);
  void OpenDocument(bool is_array);
  void PutByte(std::uint8_t b) { FBytes.push_back(b); }
  void PutInt32(std::int32_t value);
  void PutInt64(std::int64_t value);
  void PutDouble(double value);
  void PutCString(std::string_view text);
  void PutString(std::u16string_view text);
  void PutUtcDateTime(std::int64_t milliseconds);

  std::vector<std::uint8_t> FBytes;
  TLevelStack<TDocument> FDocuments;
  // The current member name of the innermost document, UTF-8. Only the innermost one is
  // ever needed: an object's name is used by the element that follows it, and once that
  // element (a document) closes, the object goes on with a new name or ends.
  std::string FMemberName;
  std::string FName;  // the name of the element being written
  std::string FText;  // scratch for UTF-8 strings
};

}  // namespace quillmere::convert
