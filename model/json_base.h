// TJsonBaseObject: the common base of TJsonArray and TJsonObject.
//
// A container keeps its values in one block of packed cells (TJsonDataValue, 9 bytes
// each); an object has a second block of member names. Both blocks grow by the rule of
// GrowDelta and move when they grow, so every cell address (PJsonDataValue) and every
// reference handle becomes invalid at the next structural change of its container
// (append, insert, delete, clear, capacity change, assign, destruction).
//
// Ownership: a container owns every container stored in its cells, and a container
// stored in a cell is owned by nobody else. Destruction, Clear, Assign, Clone and
// CopyFrom walk nested containers with explicit stacks (or, for destruction, pointer
// reversal through the cells being released, which needs no memory at all), so their
// stack use does not depend on the nesting depth.
//
// Thread safety: none. One thread at a time uses a document; even reads of an object may
// update its lookup cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_string.h"
#include "model/json_value.h"
#include "platform/datetime.h"

namespace quillmere {
class TStream;
class TEncoding;
class TStringList;
}  // namespace quillmere

namespace quillmere::json {

struct TJsonReaderProgressRec;
class TJsonOutputWriter;

using TBytes = std::vector<std::uint8_t>;

class TJsonBaseObject {
 public:
  TJsonBaseObject(const TJsonBaseObject&) = delete;
  TJsonBaseObject& operator=(const TJsonBaseObject&) = delete;
  virtual ~TJsonBaseObject() = default;

  // jdtArray or jdtObject.
  virtual TJsonDataType ContainerKind() const noexcept = 0;

  std::int32_t Count() const noexcept { return FCount; }
  // The Count() cells in their order (an object's beside its names), for walks that read
  // them one after another; valid until the next structural change.
  const TJsonDataValue* Cells() const noexcept { return FItems; }
  std::int32_t Capacity() const noexcept { return FCapacity; }
  // Releases the entries at or beyond the new capacity (and everything they own), then
  // resizes the storage to exactly that many entries; an object's lookup cache is emptied.
  // A negative value raises EListError "List capacity out of bounds (%d)".
  void SetCapacity(std::int32_t value);

  // A deep copy of this container (TJsonArray or TJsonObject), owned by the caller.
  // An error while copying (out of memory) leaves no half-built copy behind.
  std::unique_ptr<TJsonBaseObject> Clone() const;

  // --- Reading JSON text (json_io.cpp; the syntax and errors: json_reader.h) ---
  // Lengths are in units of the text (int32); a negative length means the text ends at the
  // first NUL. The Parse... operations return a new TJsonArray when the first character
  // above U+0020 is "[", else a new TJsonObject, owned by the caller; null for no text, or
  // blank text. On an error the new container is destroyed and the error passes on.
  // The From.../Load... operations clear this container first and, after an error, keep
  // what was read up to it. `Progress` (may be null) must outlive the call.
  static std::unique_ptr<TJsonBaseObject> Parse(const char16_t* s, std::int32_t len = -1,
                                                TJsonReaderProgressRec* progress = nullptr);
  static std::unique_ptr<TJsonBaseObject> Parse(std::u16string_view s,
                                                TJsonReaderProgressRec* progress = nullptr);
  // Bytes [ByteIndex, ByteIndex + ByteCount) (ByteCount -1: to the end) in `Encoding`
  // (null: UTF-8). No byte-order mark is skipped. A range outside the array gives null.
  static std::unique_ptr<TJsonBaseObject> Parse(const TBytes& bytes,
                                                const TEncoding* encoding = nullptr,
                                                std::int32_t byte_index = 0,
                                                std::int32_t byte_count = -1,
                                                TJsonReaderProgressRec* progress = nullptr);
  static std::unique_ptr<TJsonBaseObject> ParseUtf8Bytes(
      const std::uint8_t* s, std::int32_t len = -1, TJsonReaderProgressRec* progress = nullptr);
  static std::unique_ptr<TJsonBaseObject> ParseUtf8(const char* s, std::int32_t len = -1,
                                                    TJsonReaderProgressRec* progress = nullptr);
  static std::unique_ptr<TJsonBaseObject> ParseUtf8(std::string_view s,
                                                    TJsonReaderProgressRec* progress = nullptr);
  // Reads the stream from its position to its end (leaving it at the end). With a null
  // `Encoding` a byte-order mark decides (UTF-8, UTF-16 LE or BE; none: UTF-8); UTF-32 marks
  // raise EJsonException "File encoding is not supported". `Utf8WithoutBOM` does not
  // change reading. File and stream errors pass through (platform/stream.h).
  static std::unique_ptr<TJsonBaseObject> ParseFromStream(
      TStream& stream, const TEncoding* encoding = nullptr, bool utf8_without_bom = true,
      TJsonReaderProgressRec* progress = nullptr);
  static std::unique_ptr<TJsonBaseObject> ParseFromFile(const std::string& file_name,
                                                        bool utf8_without_bom = true,
                                                        TJsonReaderProgressRec* progress = nullptr);
  void FromJSON(const char16_t* s, std::int32_t len = -1,
                TJsonReaderProgressRec* progress = nullptr);
  void FromJSON(std::u16string_view s, TJsonReaderProgressRec* progress = nullptr);
  void FromUtf8JSON(const std::uint8_t* s, std::int32_t len = -1,
                    TJsonReaderProgressRec* progress = nullptr);
  void FromUtf8JSON(const char* s, std::int32_t len = -1,
                    TJsonReaderProgressRec* progress = nullptr);
  void FromUtf8JSON(std::string_view s, TJsonReaderProgressRec* progress = nullptr);
  void LoadFromStream(TStream& stream, const TEncoding* encoding = nullptr,
                      bool utf8_without_bom = true, TJsonReaderProgressRec* progress = nullptr);
  void LoadFromFile(const std::string& file_name, bool utf8_without_bom = true,
                    TJsonReaderProgressRec* progress = nullptr);

  // --- Writing JSON text (json_writer.cpp, json_io.cpp; layouts: json_writer.h) ---
  TJsonString ToJSON(bool compact = true) const;
  // ToJSON(true).
  TJsonString ToString() const;
  // Writes this container (and everything below it) into `Writer`.
  void WriteTo(TJsonOutputWriter& writer) const;
  // The text as UTF-8 without a byte-order mark.
  std::string ToUtf8JSON(bool compact = true) const;
  void ToUtf8JSON(TBytes& bytes, bool compact = true) const;
  // Writes the text in `Encoding` (null: UTF-8) at the stream's position. A byte-order mark
  // goes first unless the encoding is UTF-8 (or null) and `Utf8WithoutBOM` is true.
  void SaveToStream(TStream& stream, bool compact = true, const TEncoding* encoding = nullptr,
                    bool utf8_without_bom = true) const;
  // Writes the whole text to a new file beside `FileName` and then renames it over
  // `FileName`, so a failure leaves any previous file untouched (and no new file behind).
  // An existing `FileName` that is no regular file (a device, a pipe) is written directly.
  // A failed write raises EWriteError with the system's reason ("Stream write error. No
  // space left on device").
  void SaveToFile(const std::string& file_name, bool compact = true,
                  const TEncoding* encoding = nullptr, bool utf8_without_bom = true) const;
  // Appends the indented text to `Lines`, one entry per line, without line breaks.
  void SaveToLines(TStringList& lines) const;

  // --- Date-time text ---
  // Reads an ISO 8601 date-time ("2020-01-01T10:30:05.120Z", "...+02:00", a date alone)
  // or an epoch form "/Date(<ms>)/". Text that does not follow the syntax gives 0 or the
  // part read so far; an impossible date or time raises EConvertError "Invalid argument to
  // date encode" / "Invalid argument to time encode", and so does a zone offset that moves
  // the instant out of years 1 to 9999. Date and time are put together as UtcDateTimeToJSON
  // splits them, before 1899-12-30 too. With `ConvertToLocalTime` the UTC result is
  // converted to local time (not for a date alone).
  static TDateTime JSONToDateTime(const TJsonString& value, bool convert_to_local_time = true);
  // A local date-time as text: as UTC ("...Z") with `UseUtcTime`, else local fields with
  // the local zone offset ("+02:00", "-05:00", or "Z" for a zero offset). Raises
  // ELocalTimeInvalid for a local time inside a daylight-saving gap.
  static TJsonString DateTimeToJSON(TDateTime value, bool use_utc_time);
  // A UTC date-time as "yyyy-mm-ddThh:nn:ss.<ms>Z", the milliseconds without leading zeros.
  static TJsonString UtcDateTimeToJSON(TDateTime utc_date_time);

  // The capacity step taken when a full container grows: 4 up to 8 entries, 16 up to 64,
  // then a quarter of the current capacity.
  static std::int32_t GrowDelta(std::int32_t capacity) noexcept {
    return capacity > 64 ? capacity / 4 : (capacity > 8 ? 16 : 4);
  }

  // Containers live in malloc blocks, or in blocks of the block pool when a reader made
  // them (see MakeFilled); a block may carry the container's first storage right behind
  // the object. Deleting a container destroys it and gives its block back to its source.
  static void* operator new(std::size_t size);
  static void operator delete(TJsonBaseObject* object, std::destroying_delete_t) noexcept;
  // For a constructor that raises inside a new-expression.
  static void operator delete(void* block) noexcept;

  // --- For the readers ---
  // A new array (IsObject false) or object holding exactly `Count` entries (Capacity ==
  // Count) taken over from `Cells` and, for an object, `Names`: the references and
  // containers they hold pass to the new container, and the caller must forget them.
  // Container and storage share one heap block. Raises std::bad_alloc, and then takes
  // over nothing.
  static std::unique_ptr<TJsonBaseObject> MakeFilled(bool is_object, const TJsonDataValue* cells,
                                                     const char16_t* const* names,
                                                     std::int32_t count);
  // Appends `Count` entries taken over as in MakeFilled; the capacity grows to exactly the
  // new count when it is too small. Raises std::bad_alloc, and then takes over nothing.
  void AppendFilled(const TJsonDataValue* cells, const char16_t* const* names, std::int32_t count);

 protected:
  explicit TJsonBaseObject(bool is_object) noexcept : FIsObject(is_object) {}

  // Resizes the storage to exactly FCapacity entries, keeping entries below FCount.
  virtual void ApplyCapacity() = 0;
  // Grows the capacity by GrowDelta (at least by one entry). Raises std::bad_alloc when
  // the count would pass the 32-bit range or memory runs out.
  void GrowStorage();
  // Releases entries FCount-1 down to `keep` (and everything they own), then FCount is
  // `keep`. Needs no memory and no recursion.
  void ReleaseEntriesFrom(std::int32_t keep) noexcept {
    if (FCount > keep) ReleaseEntriesWalk(keep);
  }
  void ReleaseEntriesWalk(std::int32_t keep) noexcept;
  static bool ReleaseIfFlat(TJsonBaseObject* container, TJsonStringReleases& releases) noexcept;
  static void DestroyEmpty(TJsonBaseObject* container, TJsonStringReleases& releases) noexcept;
  // Fills this empty container (FCount 0, FCapacity >= source.FCount, same class) with a
  // deep copy of `source`, walking nested containers with an explicit stack. On an error
  // the entries copied so far stay (as valid entries) for the caller to release.
  void CopyEntriesFrom(const TJsonBaseObject& source);

  TJsonDataValue* FItems = nullptr;
  std::int32_t FCapacity = 0;
  std::int32_t FCount = 0;
  // The storage lies in the container's own block (MakeFilled): it is never freed or
  // resized on its own; ApplyCapacity moves the entries to a separate block instead.
  bool FEmbeddedStorage = false;
  // ContainerKind() == jdtObject, for walks that avoid the virtual call.
  const bool FIsObject;
  // The container's own block comes from the block pool. Stays with the block: never
  // swapped with another container's storage.
  bool FPooledBlock = false;

  friend struct TJsonDataValue;
};

// Range-for over an enumerator (MoveNext, GetCurrent), keeping the enumerator's rules:
// `for (auto value : container)` steps with MoveNext and reads GetCurrent; the end is a
// sentinel (nullptr).
template <class TEnumerator>
class TJsonEnumerationIterator {
 public:
  explicit TJsonEnumerationIterator(TEnumerator enumerator) : FEnumerator(enumerator) {
    FValid = FEnumerator.MoveNext();
  }
  auto operator*() { return FEnumerator.GetCurrent(); }
  TJsonEnumerationIterator& operator++() {
    FValid = FEnumerator.MoveNext();
    return *this;
  }
  bool operator!=(std::nullptr_t) const noexcept { return FValid; }

 private:
  TEnumerator FEnumerator;
  bool FValid;
};

}  // namespace quillmere::json
