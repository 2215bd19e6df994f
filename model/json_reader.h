// The JSON readers: a hand-written lexer and a reader that fills a container in one pass.
//
// TUtf8JsonReader reads UTF-8 bytes, TStringJsonReader UTF-16 text; both share the grammar
// of TJsonReader and differ only in the character unit and in what counts as white space
// (the UTF-8 reader skips TAB, LF, CR and space; the UTF-16 reader every unit up to 32).
// Both count lines at LF, CR and CR LF, so errors name the real line and column (in bytes
// for the UTF-8 reader, in code units for the UTF-16 reader).
//
// The syntax is a superset of JSON: unquoted member names, unquoted words as string
// values, a backslash before any character, and anything after the top-level container
// (only the one token after it is scanned; UnreadOffset tells where it begins). Raw LF or CR inside
// a string is an error. Malformed UTF-8 in strings becomes U+FFFD per maximal invalid subsequence.
//
// The grammar runs on an explicit stack of open containers, so the nesting depth of the
// text is limited by memory alone, never by the call stack.
//
// Errors: EJsonParserException with the message ending in " (line, column)". The
// container being filled keeps what was appended before the error.
//
// Ownership and lifetime: a reader views the caller's text (never copied, never written,
// no terminating NUL needed), which must outlive the reader; it keeps no reference to the
// document after Parse returns. A reader serves one parse on one thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_errors.h"
#include "model/json_string.h"
#include "model/string_intern.h"

namespace quillmere::json {

class TJsonBaseObject;
class TJsonArray;
class TJsonObject;
struct TJsonDataValue;
class TJsonDocumentBuilder;  // the reader's document builder (json_reader.cpp)

enum TJsonTokenKind : std::uint8_t {
  jtkEof,
  jtkInvalidSymbol,
  jtkLBrace,
  jtkRBrace,
  jtkLBracket,
  jtkRBracket,
  jtkComma,
  jtkColon,
  jtkIdent,
  jtkValue,  // never scanned; names an expected value in messages
  jtkString,
  jtkInt,
  jtkLong,
  jtkULong,
  jtkFloat,
  jtkTrue,
  jtkFalse,
  jtkNull,
};

// The names of the token kinds in error messages.
inline constexpr std::u16string_view TokenNames[] = {
    u"end of file", u"invalid symbol", u"\"{\"",      u"\"}\"", u"\"[\"", u"\"]\"",
    u"\",\"",       u"\":\"",          u"identifier", u"value", u"value", u"value",
    u"value",       u"value",          u"value",      u"value", u"value", u"value",
};

// The look-ahead token. S holds the text of jtkString and jtkIdent; the numeric fields
// share one 8-byte value as the kind says.
struct TJsonToken {
  TJsonTokenKind Kind = jtkEof;
  TJsonString S;
  union {
    std::int32_t I;
    std::int64_t L;
    std::uint64_t U;
    double F;
  };
  TJsonToken() : L(0) {}
};

// Progress callback: Percentage 0..100, Position and Size in bytes of the text.
using TJsonReaderProgressProc = void (*)(void* data, std::int32_t percentage,
                                         std::ptrdiff_t position, std::ptrdiff_t size);

// Supplied and owned by the caller; must outlive the parse. Threshold 0 reports every new
// percentage, > 0 every Threshold bytes, < 0 nothing while reading (only 0 % at the start
// and 100 % at the end of the text).
struct TJsonReaderProgressRec {
  void* Data = nullptr;
  std::ptrdiff_t Threshold = 0;
  TJsonReaderProgressProc Progress = nullptr;

  // Sets the fields and returns this record, to be built in an argument list.
  TJsonReaderProgressRec* Init(TJsonReaderProgressProc a_progress, void* a_data = nullptr,
                               std::ptrdiff_t a_threshold = 0) noexcept {
    Progress = a_progress;
    Data = a_data;
    Threshold = a_threshold;
    return this;
  }
};

// A malformed text. The message ends with " (line, column)" when the line is above 0.
class EJsonParserException : public EJsonException {
 public:
  EJsonParserException(std::u16string_view message, std::int32_t line_num, std::int32_t column,
                       std::ptrdiff_t position);

  std::int32_t LineNum() const noexcept { return FLineNum; }
  std::int32_t Column() const noexcept { return FColumn; }
  // Offset of the error from the start of the text, in the reader's unit.
  std::ptrdiff_t Position() const noexcept { return FPosition; }

 private:
  std::int32_t FLineNum;
  std::int32_t FColumn;
  std::ptrdiff_t FPosition;
};

class TJsonReader {
 public:
  TJsonReader(const TJsonReader&) = delete;
  TJsonReader& operator=(const TJsonReader&) = delete;
  virtual ~TJsonReader() = default;

  // Clears `Data` and fills it from the text. Raises EJsonParserException; `Data` then
  // holds everything appended before the error. Call once per reader.
  virtual void Parse(TJsonBaseObject& data) = 0;

  // Reports 100 % when the text was read to its end and a callback is set. The entry points
  // call this once when they are done with the reader, also after an error; a callback
  // that raises here is the caller's error, except after a parse error, which wins.
  void ReportFinished();

 protected:
  // `Size` in bytes (two per unit for UTF-16 text), for progress reports.
  TJsonReader(std::ptrdiff_t size, TJsonReaderProgressRec* progress);

  // Raises EJsonParserException "Unexpected end of file where %s was expected" or
  // "Expected %s but found %s" for the required kind `Kind`, located at the current unit.
  [[noreturn]] void FailExpected(TJsonTokenKind kind);
  // Raises EJsonParserException with `Message` located `Offset` units from the text start.
  [[noreturn]] void FailAt(std::u16string_view message, std::ptrdiff_t offset);
  void ReportProgress(std::ptrdiff_t position);

  // Distance from the text start to the current unit and to the start of its line.
  virtual std::ptrdiff_t CurrentOffset() const noexcept = 0;
  virtual std::ptrdiff_t LineStartOffset() const noexcept = 0;

  TStringIntern FIdents;
  TJsonString FPropName;
  TJsonToken FLook;
  std::int32_t FLineNum = 1;
  std::ptrdiff_t FLastProgressValue = 0;
  std::ptrdiff_t FSize;
  TJsonReaderProgressRec* FProgress;
};

// The tail of an array that a second reader parses on another thread while the first one
// reads the text up to it (ParseInParallel). After each comma that the first reader takes
// straight from the text inside an array, it checks whether it stands at Start(); there it
// takes the tail's entries and reads on after the tail's closing bracket, exactly where it
// would have been after reading them itself.
class TJsonSplitTail {
 public:
  TJsonSplitTail(const TJsonSplitTail&) = delete;
  TJsonSplitTail& operator=(const TJsonSplitTail&) = delete;

  // Where the tail begins (the unit after its comma); null while there is none.
  const void* Start() const noexcept { return FStart.load(std::memory_order_acquire); }
  // For the first reader, standing at `At` (which was Start()) inside an array, right after
  // the comma: waits for the tail and, when it parsed, appends its entries to `Cells` (taken
  // over) and gives the unit after its closing bracket in `End`. False: there is no tail
  // there, and the first reader reads on by itself.
  virtual bool Take(const void* at, std::vector<TJsonDataValue>& cells, const void*& end) = 0;

 protected:
  TJsonSplitTail() = default;
  ~TJsonSplitTail() = default;

  std::atomic<const void*> FStart{nullptr};
};

// The lexer and grammar over one unit type (unsigned char: UTF-8, char16_t: UTF-16).
template <class Unit>
class TJsonUnitReader : public TJsonReader {
 public:
  void Parse(TJsonBaseObject& data) final;

  // Sets the reader to read the `length` units at `text` from their start, as a new reader
  // would, but keeping the member names it has met: documents parsed one after another by
  // one reader (the lines of a text) share their names and the cost of setting them up.
  // The texts of the earlier runs must outlive the reader (its name cache points into
  // them), and it must report no progress.
  void Restart(const Unit* text, std::ptrdiff_t length) noexcept;

  // The two readers of a split parse. The first one parses the whole text with Parse and
  // watches `Split` (which outlives the parse); TookSplit tells whether it took the tail.
  void WatchSplit(TJsonSplitTail* split) noexcept { FSplit = split; }
  bool TookSplit() const noexcept { return FTookSplit; }
  // After a Parse that succeeded: where the text after the document begins (the offset
  // in units of the token after it, which the parser scanned but did not use), or -1 when
  // only white space follows the document.
  std::ptrdiff_t UnreadOffset() const noexcept {
    return FLook.Kind == jtkEof ? -1 : FTokenStart - FStart;
  }
  // The second one reads the entries of an array from `From` (the unit after a comma
  // between two of them) as the first reader would read on after that comma, up to the
  // array's closing bracket, and returns the unit after the bracket. `Cells` receives the
  // entries, also those read before an error; the caller owns them. Call once per reader,
  // instead of Parse.
  const Unit* ParseTail(const Unit* from, std::vector<TJsonDataValue>& cells);

 protected:
  TJsonUnitReader(const Unit* text, std::ptrdiff_t length, TJsonReaderProgressRec* progress);
  ~TJsonUnitReader() override { SettleNameCache(); }

  std::ptrdiff_t CurrentOffset() const noexcept final { return FText - FStart; }
  std::ptrdiff_t LineStartOffset() const noexcept final {
    return FLineStart == nullptr ? 0 : FLineStart - FStart;
  }

 private:
  // Reads the next token into FLook; false at the end of the text.
  bool NextToken();
  void Require(TJsonTokenKind kind) {
    if (FLook.Kind != kind) FailExpected(kind);
    NextToken();
  }
  // `Name`: the string is in the place of a member name and is interned at once.
  void ScanString(const Unit* at, bool name);
  void ScanNumber(const Unit* p);
  // A number of the short forms (see MeasureShortNumber), measured but not yet converted.
  struct TNumberSpan {
    const Unit* Digits;  // the first digit (after the sign)
    const Unit* End;     // the unit after the number
    int IntegerDigits;
    int FractionDigits;  // -1: no fraction (an integer)
    bool Negative;
  };
  struct TShortValue {
    bool IsFloat;
    std::int32_t I;
    double F;
  };
  // Inline wherever used: a call costs as much as a good part of their work.
  [[gnu::always_inline]] inline bool MeasureShortNumber(const Unit* start, TNumberSpan& span) const;
  [[gnu::always_inline]] static inline TShortValue ShortNumberValue(
      const TNumberSpan& span) noexcept;
  [[gnu::noinline]] bool ScanShortNumber(const Unit* first);
  bool NumberStartsAt(const Unit* p) const noexcept;
  bool NextShortNumber();
  void ScanWord(const Unit* p);
  // The token text of the current number or keyword, for its use as a member name.
  TJsonString TokenText() const;
  // The text of [First, Last) as a string, decoding escapes and UTF-8 as needed.
  TJsonString DecodeEscapes(const Unit* first, const Unit* last, const Unit* first_escape);
  char16_t* ConvertRun(const Unit* first, const Unit* last, char16_t* out);
  std::uint32_t HexValue(const Unit* p);
  void ParseMemberName();
  bool InitScalar(TJsonDataValue& cell);
  // The grammar: fills `Data`, or for ParseTail (`Data` null) `Tail`.
  void Run(TJsonBaseObject* data, std::vector<TJsonDataValue>* tail);
  // The grammar's steps after an entry and its fast paths (json_reader.cpp tells when
  // each applies); `Builder` holds the document being built.
  [[gnu::always_inline]] inline bool NextEntry(TJsonDocumentBuilder& builder, bool in_object);
  [[gnu::always_inline]] inline bool ReadNumberArray(TJsonDocumentBuilder& builder,
                                                     bool& after_comma);
  bool ReadOnToNextArray(TJsonDocumentBuilder& builder, const Unit* after, TNumberSpan& first);
  [[gnu::always_inline]] inline bool ReadEmptyContainer(TJsonDocumentBuilder& builder,
                                                        TJsonTokenKind kind, bool& after_comma);
  // Takes the split tail at the current unit into the innermost container; false,
  // changing nothing, when there is none to take.
  [[gnu::noinline]] bool TakeSplit(TJsonDocumentBuilder& builder);

  const Unit* FStart;
  const Unit* FText;
  const Unit* FTextEnd;
  const Unit* FLineStart = nullptr;
  const Unit* FTokenStart = nullptr;
  TJsonSplitTail* FSplit = nullptr;
  bool FTookSplit = false;
  bool FNameContext = false;   // the next token is in the place of a member name
  bool FLookInterned = false;  // FLook.S is already the interned name
  std::u16string FScratch;     // decoded member names before they are looked up

  // Member names met recently, keyed by their raw text (names without escapes only), in
  // front of FIdents: a hit costs no decoding, hashing or table walk. The references a hit
  // hands out are counted in bulk: Pending of them are not yet added to the name's count,
  // which stays above zero meanwhile because FIdents holds the name for the whole parse.
  // SettleNameCache adds them (at an eviction, at the end of Parse, and before any name
  // the reader still holds is released by its destruction).
  struct TNameCacheEntry {
    const Unit* Raw = nullptr;  // the name's first occurrence in the text
    std::size_t Length = 0;     // in units of the text
    std::uint64_t Head = 0;     // its first and last eight bytes (fewer: zero-padded head)
    std::uint64_t Tail = 0;
    const char16_t* Units = nullptr;
    std::int32_t Pending = 0;
  };
  // Room for the names of wide records (hundreds of members, taken in turn: a set that
  // three of them share misses on each of them every time).
  static constexpr int kNameCacheSetBits = 10;
  static constexpr std::size_t kNameCacheSets = std::size_t{1} << kNameCacheSetBits;
  static constexpr std::size_t kNameCacheSize = 2 * kNameCacheSets;
  static_assert(kNameCacheSets <= 65536, "set numbers are listed in 16 bits");
  TJsonString LookupName(const Unit* first, const Unit* last);
  [[gnu::noinline]] TJsonString LookupNameMiss(const Unit* first, const Unit* last,
                                               TNameCacheEntry* set, std::uint64_t head,
                                               std::uint64_t tail);
  TJsonString MakeStringValue(const Unit* first, const Unit* last);
  void SettleNameCache() noexcept;
  std::unique_ptr<TNameCacheEntry[]> FNameCache;
  // The sets that have held an entry, listed as they are first filled: SettleNameCache
  // walks them, not the whole cache, so that settling costs the names a text has (it runs
  // after every line of JSON Lines).
  std::unique_ptr<bool[]> FUsedSetMarks;  // kNameCacheSets flags: the set is listed
  std::vector<std::uint16_t> FUsedSets;   // reserved for every set: never grows
};

extern template class TJsonUnitReader<unsigned char>;
extern template class TJsonUnitReader<char16_t>;

class TUtf8JsonReader final : public TJsonUnitReader<unsigned char> {
 public:
  // `Length` in bytes; the bytes must outlive the reader.
  TUtf8JsonReader(const void* s, std::ptrdiff_t length, TJsonReaderProgressRec* progress)
      : TJsonUnitReader(static_cast<const unsigned char*>(s), length, progress) {}
};

class TStringJsonReader final : public TJsonUnitReader<char16_t> {
 public:
  // `Length` in code units (size for progress: 2 bytes per unit).
  TStringJsonReader(const char16_t* s, std::ptrdiff_t length, TJsonReaderProgressRec* progress)
      : TJsonUnitReader(s, length, progress) {}
};

}  // namespace quillmere::json
