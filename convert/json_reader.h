// The token reader base: what the token copy (TJsonWriter::WriteToken) needs from any
// reader - the current token, its value and depth, and advancing.
//
// A reader keeps a stack of the containers that enclose its position, each with the
// index of its last element or the name of its current member, from which Depth() and
// Path() are derived. Derived readers (the text reader, readers of binary documents) set
// the current token through the protected Set... operations, which keep that stack.
//
// Validity: views returned by StringValue() point into the reader's buffers and stay
// valid until the next Read() or the reader's destruction. Readers are single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/json_token.h"

namespace quillmere::convert {

// How the value of the current token is held.
enum class TJsonValueKind : std::uint8_t {
  None,
  String,    // PropertyName, String, Comment, StartConstructor (the name)
  Int32,     // Integer that fits 32 bits as read
  Int64,     // Integer
  Double,    // Float
  Boolean,   // Boolean
  DateTime,  // Date
  Bytes,     // Bytes, with a binary subtype
  Oid,       // Oid
  RegEx,     // RegEx
  DBRef,     // DBRef
  CodeWScope,
};

class TJsonReader {
 public:
  TJsonReader();
  TJsonReader(const TJsonReader&) = delete;
  TJsonReader& operator=(const TJsonReader&) = delete;
  virtual ~TJsonReader();

  // Advances to the next token. Returns false at the end of input (the token is then
  // None); raises the reader's error for malformed input.
  virtual bool Read() = 0;
  // Releases the reader's source. Read() afterwards reports the end of input.
  virtual void Close() {}

  TJsonToken TokenType() const noexcept { return FTokenType; }
  // The number of containers that enclose the current token; a start token and its end
  // token have the depth of the container around them.
  int Depth() const noexcept {
    const auto depth = static_cast<int>(FStackSize);
    return IsStartToken(FTokenType) ? depth - 1 : depth;
  }
  // The position as member names joined by "." and element indices in brackets
  // ("a.b[2]"); empty at the top level.
  std::u16string Path() const;

  TJsonValueKind ValueKind() const noexcept { return FValueKind; }
  std::u16string_view StringValue() const noexcept { return FStringValue; }
  std::int64_t IntegerValue() const noexcept { return FIntegerValue; }
  double FloatValue() const noexcept { return FFloatValue; }
  bool BooleanValue() const noexcept { return FBooleanValue; }
  TDateTime DateTimeValue() const noexcept { return FDateTimeValue; }
  std::span<const std::uint8_t> BytesValue() const noexcept { return FBytesValue; }
  TJsonBinaryType BinaryType() const noexcept { return FBinaryType; }
  const TJsonOid& OidValue() const noexcept { return FOidValue; }
  const TJsonRegEx& RegExValue() const noexcept { return FRegExValue; }
  const TJsonDBRef& DBRefValue() const noexcept { return FDBRefValue; }
  const TJsonCodeWScope& CodeWScopeValue() const noexcept { return FCodeWScopeValue; }

 protected:
  // One open container. Entries above the stack's size keep their string capacity, so a
  // member name is copied without allocating once a level has been visited.
  struct TPosition {
    TJsonContainerType Type = TJsonContainerType::None;
    std::int64_t Position = -1;  // index of the last element read; -1 before the first
    bool HasPropertyName = false;
    bool NameInPlace = false;  // the name is NameView, else NameCopy
    std::u16string_view NameView;
    std::u16string NameCopy;

    // Not kept as a view of NameCopy: the stack's growth moves the entries.
    std::u16string_view PropertyName() const noexcept {
      return NameInPlace ? NameView : std::u16string_view(NameCopy);
    }
  };

  std::size_t StackSize() const noexcept { return FStackSize; }
  // The innermost open container; only when StackSize() > 0.
  TPosition& Top() noexcept { return FStack[FStackSize - 1]; }
  const TPosition& Top() const noexcept { return FStack[FStackSize - 1]; }
  TJsonContainerType TopType() const noexcept {
    return FStackSize == 0 ? TJsonContainerType::None : Top().Type;
  }

  // These run once per token, so they are inline.

  // A start token: counts an element of the enclosing container and opens one of `type`.
  void SetStartToken(TJsonToken token, TJsonContainerType type) {
    CountElement();
    if (FStackSize == FStack.size()) FStack.emplace_back();
    TPosition& entry = FStack[FStackSize++];
    entry.Type = type;
    entry.Position = -1;
    entry.HasPropertyName = false;
    FTokenType = token;
    FValueKind = TJsonValueKind::None;
  }
  // A scalar token: counts an element of the enclosing container. The value is set
  // by the caller through the fields below.
  void SetValueToken(TJsonToken token, TJsonValueKind kind) noexcept {
    CountElement();
    FTokenType = token;
    FValueKind = kind;
  }
  // A member name of the innermost container (an object). With `outlives_reader` the
  // name's text stays valid and unchanged while the reader lives and is kept as a view;
  // otherwise it is copied.
  void SetPropertyName(std::u16string_view name, bool outlives_reader = false) {
    TPosition& entry = Top();
    entry.NameInPlace = outlives_reader;
    if (outlives_reader) {
      entry.NameView = name;
    } else {
      entry.NameCopy.assign(name);
    }
    entry.HasPropertyName = true;
    FTokenType = TJsonToken::PropertyName;
    FValueKind = TJsonValueKind::String;
    FStringValue = entry.PropertyName();
  }
  // An end token: closes the innermost container (the caller has checked its kind).
  void SetEndToken(TJsonToken token) noexcept {
    --FStackSize;
    FTokenType = token;
    FValueKind = TJsonValueKind::None;
  }
  // A token that is no element (Comment), or the end of input (None).
  void SetOtherToken(TJsonToken token, TJsonValueKind kind) noexcept {
    FTokenType = token;
    FValueKind = kind;
  }
  void ClearStack() noexcept { FStackSize = 0; }

  TJsonToken FTokenType = TJsonToken::None;
  TJsonValueKind FValueKind = TJsonValueKind::None;
  std::u16string_view FStringValue;
  std::int64_t FIntegerValue = 0;
  double FFloatValue = 0;
  bool FBooleanValue = false;
  TDateTime FDateTimeValue;
  std::vector<std::uint8_t> FBytesValue;
  TJsonBinaryType FBinaryType = TJsonBinaryType::Generic;
  TJsonOid FOidValue;
  TJsonRegEx FRegExValue;
  TJsonDBRef FDBRefValue;
  TJsonCodeWScope FCodeWScopeValue;

 private:
  void CountElement() noexcept {
    if (FStackSize != 0 && Top().Type != TJsonContainerType::Object) ++Top().Position;
  }

  std::vector<TPosition> FStack;
  std::size_t FStackSize = 0;
};

}  // namespace quillmere::convert
