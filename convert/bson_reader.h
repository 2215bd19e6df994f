// A token reader over the bytes of one BSON document.
//
// The root document is delivered as StartObject ... EndObject; embedded documents as
// StartObject, arrays as StartArray (their element names are dropped). Element types:
// double -> Float; string, JavaScript code and symbol -> String; binary -> Bytes (the
// length repeated inside the old binary subtype 0x02 is dropped); undefined -> Undefined;
// object id -> Oid; boolean -> Boolean; UTC date-time -> Date in local time; null -> Null;
// regular expression -> RegEx; database pointer -> DBRef (the namespace as Ref, DB empty);
// code with scope -> CodeWScope (the scope kept as the bytes of its document); int32 ->
// Integer (Int32); timestamp and int64 -> Integer (Int64); max key -> MaxKey; min key ->
// MinKey. Strings and names are decoded from UTF-8; malformed sequences become U+FFFD.
//
// The bytes are untrusted: every length is checked against the buffer and against the
// document that encloses it before anything is read, so the reader never reads outside
// the buffer and always advances; the open documents are an explicit stack, so nesting
// depth is limited by memory alone. Empty bytes hold no document: the first Read()
// reports the end.
//
// Errors: EJsonReaderException with the message, then " Path '<path>', position <n>."
// (the byte offset of the fault; LineNumber is 0): "Read past end of current container
// context" (a length or value that runs past the enclosing document or the buffer),
// "Unexpected end of object byte value" (a document that does not end with its
// terminator where its length says, or a terminator before that), "Invalid BSON length
// %d" (below the minimum), "Unsupported BSON element type: 0x%02X" (128-bit decimals and
// unknown codes), "BSON date-time %d is outside the years 1 to 9999", and "Additional
// bytes after the end of the BSON document".
//
// Lifetime: the bytes are not copied and must outlive the reader. Single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/json_reader.h"

namespace quillmere::convert {

class TBsonReader : public TJsonReader {
 public:
  explicit TBsonReader(std::span<const std::uint8_t> bytes);
  ~TBsonReader() override;

  bool Read() override;
  void Close() override;

 private:
  enum class TState : std::uint8_t { Start, Element, Value, Finished };

  // Reading from FBytes at FPos, bounded by the innermost document.
  std::size_t Limit() const noexcept;
  void Need(std::size_t count);
  // The `count` bytes at FPos as a little-endian number; only after Need(count).
  std::uint64_t PeekLittleEndian(std::size_t count) const noexcept;
  std::uint8_t TakeByte();
  std::int32_t TakeInt32();
  std::int64_t TakeInt64();
  std::string_view TakeCString();
  std::string_view TakeString();
  // A length-prefixed document at FPos: checks its length and terminator and returns
  // its size.
  std::size_t CheckDocument();

  void OpenDocument(TJsonToken token, TJsonContainerType type);
  bool ReadElement();
  void ReadValue();
  void SetString(std::string_view utf8);

  [[noreturn]] void Raise(std::u16string_view message, std::size_t position);
  [[noreturn]] void RaisePastEnd();

  std::span<const std::uint8_t> FBytes;
  std::size_t FPos = 0;
  TState FState = TState::Start;
  std::uint8_t FElementType = 0;
  std::vector<std::size_t> FEnds;  // end offset of each open document
  std::u16string FStringBuffer;
};

}  // namespace quillmere::convert
