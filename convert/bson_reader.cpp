/*
 * Reads one BSON document from a byte span and hands it out token by token through the TJsonReader
 * setters. Read() is a small state machine: Start opens the root document, Element reads a type
 * byte and a name or closes the current document at its terminator, Value decodes the element
 * whose name an object has just delivered, and Finished reports the end. FEnds holds the end
 * offset of each open document, and Limit() derives from it the bound that every Take call checks
 * through Need(). Raise() ends reading and throws with the path and byte offset.
 */
#include "convert/bson_reader.h"

#include <algorithm>
#include <bit>
#include <string>

#include "convert/date_time_text.h"
#include "convert/json_exceptions.h"
#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::convert {

// Every read goes through Need(), which checks the count against Limit(): the end of the
// innermost open document less its terminator byte (the whole buffer before the root
// document is open). A length read from the bytes is checked the same way before it is
// used, so no offset is ever formed past the end of the buffer.

namespace {

// Four length bytes plus the terminator: the size of an empty document, and the smallest length
// CheckDocument accepts.
constexpr std::size_t kMinDocumentSize = 5;  // length + terminator
constexpr std::size_t kOidSize = 12;

std::u16string DecimalText(std::int64_t value) {
  return utf::AsciiToUtf16(std::to_string(value));
}

}  // namespace

TBsonReader::TBsonReader(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
TBsonReader::~TBsonReader() = default;

void TBsonReader::Close() {
  FBytes = {};
  FState = TState::Finished;
}

// ---------------------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------------------

void TBsonReader::Raise(std::u16string_view message, std::size_t position) {
  // Finished is set before the throw, so a caller that catches the error and calls Read() again
  // gets the end rather than a retry at a bad offset.
  FState = TState::Finished;
  std::u16string text(message);
  if (text.empty() || text.back() != u'.') text += u'.';
  const std::u16string path = Path();
  text += u" Path '";
  text += path;
  text += u"', position ";
  text += DecimalText(static_cast<std::int64_t>(position));
  text += u'.';
  throw EJsonReaderException(std::move(text), path, 0, static_cast<std::int64_t>(position));
}

void TBsonReader::RaisePastEnd() {
  Raise(u"Read past end of current container context", FPos);
}

// ---------------------------------------------------------------------------------------
// Bounded reads
// ---------------------------------------------------------------------------------------

std::size_t TBsonReader::Limit() const noexcept {
  // The end offset minus one keeps the terminator out of reach: element reads stop before it, and
  // ReadElement sees the close when FPos reaches exactly this bound. Before the root document
  // opens, the bound is the whole buffer.
  return FEnds.empty() ? FBytes.size() : FEnds.back() - 1;
}

void TBsonReader::Need(std::size_t count) {
  // Compares with the room left instead of adding count to FPos, so a huge count taken from the
  // bytes cannot wrap around and pass.
  if (count > Limit() - FPos) RaisePastEnd();
}

std::uint8_t TBsonReader::TakeByte() {
  Need(1);
  return FBytes[FPos++];
}

std::uint64_t TBsonReader::PeekLittleEndian(std::size_t count) const noexcept {
  std::uint64_t bits = 0;
  // Byte i supplies bits 8*i upward: bytes 04 03 02 01 give 0x01020304.
  for (std::size_t i = 0; i < count; ++i) bits |= std::uint64_t{FBytes[FPos + i]} << (8 * i);
  return bits;
}

std::int32_t TBsonReader::TakeInt32() {
  Need(4);
  // Going through uint32 gives the signed value by two's complement, so FF FF FF FF reads as -1.
  const auto bits = static_cast<std::uint32_t>(PeekLittleEndian(4));
  FPos += 4;
  return static_cast<std::int32_t>(bits);
}

std::int64_t TBsonReader::TakeInt64() {
  Need(8);
  const std::uint64_t bits = PeekLittleEndian(8);
  FPos += 8;
  return static_cast<std::int64_t>(bits);
}

std::string_view TBsonReader::TakeCString() {
  const std::size_t limit = Limit();
  const auto* begin = FBytes.data() + FPos;
  const auto* end = FBytes.data() + limit;
  // The search for the zero byte stops at Limit(), so a name cannot run into the enclosing
  // terminator or past the buffer.
  const auto* zero = std::find(begin, end, std::uint8_t{0});
  if (zero == end) {
    FPos = limit;
    RaisePastEnd();
  }
  const std::string_view text(reinterpret_cast<const char*>(begin),
                              static_cast<std::size_t>(zero - begin));
  FPos += text.size() + 1;
  return text;
}

std::string_view TBsonReader::TakeString() {
  const std::size_t start = FPos;
  const std::int32_t length = TakeInt32();
  // The length counts the trailing zero, so any string needs at least 1; with 0, size - 1 below
  // would wrap.
  if (length < 1) Raise(u"Invalid BSON length " + DecimalText(length), start);
  const auto size = static_cast<std::size_t>(length);
  Need(size);
  // Example: "ab" is stored as 03 00 00 00 61 62 00; size is 3, the zero sits at FPos + 2, and the
  // view covers two bytes.
  if (FBytes[FPos + size - 1] != 0) {
    Raise(u"Unexpected end of string byte value", FPos + size - 1);
  }
  const std::string_view text(reinterpret_cast<const char*>(FBytes.data() + FPos), size - 1);
  FPos += size;
  return text;
}

std::size_t TBsonReader::CheckDocument() {
  Need(4);
  // The length is peeked, not taken: it counts its own four bytes, so Need(size) checks the whole
  // document from FPos, and callers decide whether to step over the prefix.
  const auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(PeekLittleEndian(4)));
  if (length < static_cast<std::int32_t>(kMinDocumentSize)) {
    Raise(u"Invalid BSON length " + DecimalText(length), FPos);
  }
  const auto size = static_cast<std::size_t>(length);
  Need(size);
  if (FBytes[FPos + size - 1] != 0) {
    Raise(u"Unexpected end of object byte value", FPos + size - 1);
  }
  return size;
}

// ---------------------------------------------------------------------------------------
// Tokens
// ---------------------------------------------------------------------------------------

void TBsonReader::SetString(std::string_view utf8) {
  FStringBuffer.clear();
  utf::AppendUtf8ToUtf16(utf8, FStringBuffer);
  FStringValue = FStringBuffer;
}

void TBsonReader::OpenDocument(TJsonToken token, TJsonContainerType type) {
  const std::size_t size = CheckDocument();
  // The pushed end lies one past the terminator. For the empty document at offset 0, FEnds gets 5,
  // FPos moves to 4, and Limit() is 4.
  FEnds.push_back(FPos + size);
  FPos += 4;
  SetStartToken(token, type);
}

bool TBsonReader::Read() {
  switch (FState) {
    case TState::Start:
      if (FBytes.empty()) {
        FState = TState::Finished;
        SetOtherToken(TJsonToken::None, TJsonValueKind::None);
        return false;
      }
      OpenDocument(TJsonToken::StartObject, TJsonContainerType::Object);
      FState = TState::Element;
      return true;
    case TState::Element:
      return ReadElement();
    case TState::Value:
      // State returns to Element before decoding, so the next Read() looks for the following
      // element; a failure inside ReadValue still leaves Finished through Raise.
      FState = TState::Element;
      ReadValue();
      return true;
    case TState::Finished:
      break;
  }
  SetOtherToken(TJsonToken::None, TJsonValueKind::None);
  return false;
}

bool TBsonReader::ReadElement() {
  const std::size_t end = FEnds.back();
  if (FPos == end - 1) {
    // CheckDocument saw the terminator here when the document was opened.
    ++FPos;
    FEnds.pop_back();
    SetEndToken(TopType() == TJsonContainerType::Array ? TJsonToken::EndArray
                                                       : TJsonToken::EndObject);
    if (FEnds.empty()) {
      FState = TState::Finished;
      // The root must end the buffer: a byte after its terminator is an error, thrown after the
      // EndObject token is already set.
      if (FPos != FBytes.size())
        Raise(u"Additional bytes after the end of the BSON document", FPos);
    }
    return true;
  }
  FElementType = TakeByte();
  if (FElementType == 0) Raise(u"Unexpected end of object byte value", FPos - 1);
  const std::string_view name = TakeCString();
  // In an object the name becomes a property-name token and the value waits for the next Read();
  // in an array the name is skipped and the value is read in this same call.
  if (TopType() == TJsonContainerType::Object) {
    FStringBuffer.clear();
    utf::AppendUtf8ToUtf16(name, FStringBuffer);
    SetPropertyName(FStringBuffer);
    FState = TState::Value;
  } else {
    ReadValue();
  }
  return true;
}

void TBsonReader::ReadValue() {
  switch (FElementType) {
    case 0x01:  // double
      FFloatValue = std::bit_cast<double>(TakeInt64());
      SetValueToken(TJsonToken::Float, TJsonValueKind::Double);
      break;
    case 0x02:  // string
    case 0x0D:  // JavaScript code
    case 0x0E:  // symbol
      SetString(TakeString());
      SetValueToken(TJsonToken::String, TJsonValueKind::String);
      break;
    case 0x03:
      OpenDocument(TJsonToken::StartObject, TJsonContainerType::Object);
      break;
    case 0x04:
      OpenDocument(TJsonToken::StartArray, TJsonContainerType::Array);
      break;
    case 0x05: {  // binary
      const std::size_t start = FPos;
      const std::int32_t length = TakeInt32();
      // Only a negative length is refused here; Need(size) after the subtype byte checks that the
      // data fits.
      if (length < 0) Raise(u"Invalid BSON length " + DecimalText(length), start);
      const std::uint8_t subtype = TakeByte();
      std::size_t size = static_cast<std::size_t>(length);
      Need(size);
      // The old binary subtype repeats the length of the data inside the value.
      if (subtype == 0x02 && size >= 4) {
        // Example: three data bytes under subtype 0x02 arrive as length 7, then 03 00 00 00 and
        // the data; the inner 3 equals 7 - 4, so the prefix is skipped. If the lengths disagree,
        // all the bytes are kept.
        if (PeekLittleEndian(4) == size - 4) {
          FPos += 4;
          size -= 4;
        }
      }
      FBytesValue.assign(FBytes.begin() + static_cast<std::ptrdiff_t>(FPos),
                         FBytes.begin() + static_cast<std::ptrdiff_t>(FPos + size));
      FPos += size;
      FBinaryType = static_cast<TJsonBinaryType>(subtype);
      SetValueToken(TJsonToken::Bytes, TJsonValueKind::Bytes);
      break;
    }
    case 0x06:
      SetValueToken(TJsonToken::Undefined, TJsonValueKind::None);
      break;
    case 0x07:
      Need(kOidSize);
      std::copy_n(FBytes.begin() + static_cast<std::ptrdiff_t>(FPos), kOidSize,
                  FOidValue.Bytes.begin());
      FPos += kOidSize;
      SetValueToken(TJsonToken::Oid, TJsonValueKind::Oid);
      break;
    case 0x08:
      FBooleanValue = TakeByte() != 0;
      SetValueToken(TJsonToken::Boolean, TJsonValueKind::Boolean);
      break;
    case 0x09: {  // UTC date-time
      const std::size_t start = FPos;
      const std::int64_t milliseconds = TakeInt64();
      try {
        FDateTimeValue = UnixMillisecondsToLocalDateTime(milliseconds);
      } catch (const EConvertError&) {
        Raise(u"BSON date-time " + DecimalText(milliseconds) + u" is outside the years 1 to 9999",
              start);
      }
      SetValueToken(TJsonToken::Date, TJsonValueKind::DateTime);
      break;
    }
    case 0x0A:
      SetValueToken(TJsonToken::Null, TJsonValueKind::None);
      break;
    case 0x0B: {  // regular expression: pattern and options
      const std::string_view pattern = TakeCString();
      FRegExValue.RegEx.clear();
      utf::AppendUtf8ToUtf16(pattern, FRegExValue.RegEx);
      const std::string_view options = TakeCString();
      FRegExValue.Options.clear();
      utf::AppendUtf8ToUtf16(options, FRegExValue.Options);
      SetValueToken(TJsonToken::RegEx, TJsonValueKind::RegEx);
      break;
    }
    case 0x0C: {  // database pointer: namespace and object id
      const std::string_view ns = TakeString();
      FDBRefValue.DB.clear();
      FDBRefValue.Ref.clear();
      utf::AppendUtf8ToUtf16(ns, FDBRefValue.Ref);
      Need(kOidSize);
      std::copy_n(FBytes.begin() + static_cast<std::ptrdiff_t>(FPos), kOidSize,
                  FDBRefValue.Id.Bytes.begin());
      FPos += kOidSize;
      SetValueToken(TJsonToken::DBRef, TJsonValueKind::DBRef);
      break;
    }
    case 0x0F: {  // code with scope: total length, code string, scope document
      const std::size_t start = FPos;
      const std::int32_t total = TakeInt32();
      // Four bytes of total length, four of string length, the empty code's terminator and an
      // empty scope document: 14 bytes.
      constexpr std::int32_t kMinimum = 4 + 4 + 1 + static_cast<std::int32_t>(kMinDocumentSize);
      if (total < kMinimum) Raise(u"Invalid BSON length " + DecimalText(total), start);
      // Need() measures from FPos, so the position goes back to the start to check the whole
      // value, then forward past the total.
      FPos = start;
      Need(static_cast<std::size_t>(total));
      FPos = start + 4;
      // Bound the code and the scope by the total length, as if it were a document.
      const std::size_t end = start + static_cast<std::size_t>(total);
      // Pushing end + 1 makes Limit() equal end, so the code string and the scope cannot read past
      // the total length.
      FEnds.push_back(end + 1);
      const std::string_view code = TakeString();
      FCodeWScopeValue.Code.clear();
      utf::AppendUtf8ToUtf16(code, FCodeWScopeValue.Code);
      const std::size_t scope = CheckDocument();
      FEnds.pop_back();
      // Code and scope must fill the total exactly. Example: code "x" with an empty scope gives
      // total 4 + 4 + 2 + 5 = 15; after the string FPos is start + 10, and 10 + 5 meets the end.
      if (FPos + scope != end) Raise(u"Invalid BSON length " + DecimalText(total), start);
      FCodeWScopeValue.Scope.assign(FBytes.begin() + static_cast<std::ptrdiff_t>(FPos),
                                    FBytes.begin() + static_cast<std::ptrdiff_t>(end));
      FPos = end;
      SetValueToken(TJsonToken::CodeWScope, TJsonValueKind::CodeWScope);
      break;
    }
    case 0x10:
      FIntegerValue = TakeInt32();
      SetValueToken(TJsonToken::Integer, TJsonValueKind::Int32);
      break;
    // Both the timestamp and the 64-bit integer come out as Int64; the timestamp's halves are not
    // separated.
    case 0x11:  // timestamp: increment and seconds, read as one 64-bit integer
    case 0x12:
      FIntegerValue = TakeInt64();
      SetValueToken(TJsonToken::Integer, TJsonValueKind::Int64);
      break;
    case 0x7F:
      SetValueToken(TJsonToken::MaxKey, TJsonValueKind::None);
      break;
    case 0xFF:
      SetValueToken(TJsonToken::MinKey, TJsonValueKind::None);
      break;
    // Codes with no case here, the 128-bit decimal among them, end reading; the type is shown as
    // two uppercase hex digits, at the position after the name.
    default: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::u16string message = u"Unsupported BSON element type: 0x";
      message += static_cast<char16_t>(kHex[FElementType >> 4]);
      message += static_cast<char16_t>(kHex[FElementType & 0xF]);
      Raise(message, FPos);
    }
  }
}

}  // namespace quillmere::convert
