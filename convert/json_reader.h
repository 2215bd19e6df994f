// The token reader base: what the token copy (TJsonWriter::WriteToken) needs from any
// reader - the current token, its value and depth, and advancing.
//
// A reader keeps a stack of the containers that enclose its position, each with the
// index of its last element or the name of its current member, from which Depth() and
// Path() are derived: 8 bytes per open container, plus the text of the member names of
// the open objects, so deep nesting costs a few bytes per level of input. Derived readers
// (the text reader, readers of binary documents) set the current token through the
// protected Set... operations, which keep that stack.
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
#include "convert/level_stack.h"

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
    const auto depth = static_cast<int>(FStack.Size());
    return IsStartToken(FTokenType) ? depth - 1 : depth;
  }
  // The position as member names joined by "." and element indices in brackets
  // ("a.b[2]"); empty at the top level.
  std::u16string Path() const;

  TJsonValueKind ValueKind() const noexcept { return FValueKind; }
  std::u16string_view StringValue() const noexcept { return FStringValue; }
  // For an Integer or Float token read from text: the number as the text wrote it
  // ("-0", "1E+2", "0x1F"). Empty for a number that came from no text (a binary document)
  // or from a word (NaN, Infinity, -Infinity); not meaningful for other tokens.
  std::u16string_view NumberText() const noexcept { return FNumberText; }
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
  std::size_t StackSize() const noexcept { return FStack.Size(); }
  TJsonContainerType TopType() const noexcept {
    return FStack.Empty() ? TJsonContainerType::None : TypeOf(FStack.Top());
  }

  // These run once per token, so they are inline.

  // A start token: counts an element of the enclosing container and opens one of `type`.
  void SetStartToken(TJsonToken token, TJsonContainerType type) {
    CountElement();
    // The enclosing member's name is now needed for the path below it: a view is copied.
    if (FTopNameIsView) {
      FNames.append(FTopName);
      FTopNameIsView = false;
    }
    FStack.Push(type == TJsonContainerType::Object
                    ? MakeEntry(type, FNames.size() << kNameStartShift)
                    : MakeEntry(type, 0));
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
  // name's text stays valid and unchanged while the reader lives and is kept as a view
  // until a container opens below it; otherwise it is copied.
  void SetPropertyName(std::u16string_view name, bool outlives_reader = false) {
    std::uint64_t& entry = FStack.Top();
    FNames.resize(NameStart(entry));
    FTopNameIsView = outlives_reader;
    if (outlives_reader) {
      FTopName = name;
      FStringValue = name;
    } else {
      FNames.append(name);
      FStringValue = std::u16string_view(FNames).substr(NameStart(entry));
    }
    entry |= kHasName;
    FTokenType = TJsonToken::PropertyName;
    FValueKind = TJsonValueKind::String;
  }
  // An end token: closes the innermost container (the caller has checked its kind).
  void SetEndToken(TJsonToken token) noexcept {
    const std::uint64_t entry = FStack.Top();
    FStack.Pop();
    if (TypeOf(entry) == TJsonContainerType::Object) {
      // Shrinking a string neither allocates nor raises.
      FNames.resize(NameStart(entry));
      FTopNameIsView = false;
    }
    FTokenType = token;
    FValueKind = TJsonValueKind::None;
  }
  // A token that is no element (Comment), or the end of input (None).
  void SetOtherToken(TJsonToken token, TJsonValueKind kind) noexcept {
    FTokenType = token;
    FValueKind = kind;
  }
  void ClearStack() noexcept {
    FStack.Clear();
    FNames.clear();
    FTopNameIsView = false;
  }

  TJsonToken FTokenType = TJsonToken::None;
  TJsonValueKind FValueKind = TJsonValueKind::None;
  std::u16string_view FStringValue;
  std::u16string_view FNumberText;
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
  // One open container in 64 bits: its kind in the low two bits; for an array or a
  // constructor the index of the last element read plus one above them; for an object a
  // flag whether a member name was read, and above it where that name starts in FNames.
  // The names of the open objects follow one another in FNames, outermost first; the
  // innermost object's name may instead be the view FTopName.
  static constexpr std::uint64_t kTypeMask = 3;
  static constexpr unsigned kPositionShift = 2;
  static constexpr std::uint64_t kPositionOne = std::uint64_t{1} << kPositionShift;
  static constexpr std::uint64_t kHasName = 4;
  static constexpr unsigned kNameStartShift = 3;

  static constexpr std::uint64_t MakeEntry(TJsonContainerType type, std::uint64_t rest) noexcept {
    return static_cast<std::uint64_t>(type) | rest;
  }
  static constexpr TJsonContainerType TypeOf(std::uint64_t entry) noexcept {
    return static_cast<TJsonContainerType>(entry & kTypeMask);
  }
  static constexpr std::size_t NameStart(std::uint64_t entry) noexcept {
    return static_cast<std::size_t>(entry >> kNameStartShift);
  }

  void CountElement() noexcept {
    if (!FStack.Empty() && TypeOf(FStack.Top()) != TJsonContainerType::Object) {
      FStack.Top() += kPositionOne;
    }
  }

  TLevelStack<std::uint64_t> FStack;
  std::u16string FNames;  // capacity kept, so names are copied without allocating
  std::u16string_view FTopName;
  bool FTopNameIsView = false;
};

}  // namespace quillmere::convert
