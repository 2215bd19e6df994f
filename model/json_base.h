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

#include "model/json_string.h"
#include "model/json_value.h"
#include "platform/datetime.h"

namespace quillmere::json {

class TJsonBaseObject {
 public:
  TJsonBaseObject(const TJsonBaseObject&) = delete;
  TJsonBaseObject& operator=(const TJsonBaseObject&) = delete;
  virtual ~TJsonBaseObject() = default;

  // jdtArray or jdtObject.
  virtual TJsonDataType ContainerKind() const noexcept = 0;

  std::int32_t Count() const noexcept { return FCount; }
  std::int32_t Capacity() const noexcept { return FCapacity; }
  // Releases the entries at or beyond the new capacity (and everything they own), then
  // resizes the storage to exactly that many entries; an object's lookup cache is emptied.
  // A negative value raises EListError "List capacity out of bounds (%d)".
  void SetCapacity(std::int32_t value);

  // A deep copy of this container (TJsonArray or TJsonObject), owned by the caller.
  // An error while copying (out of memory) leaves no half-built copy behind.
  std::unique_ptr<TJsonBaseObject> Clone() const;

  // --- Date-time text ---
  // Reads an ISO 8601 date-time ("2020-01-01T10:30:05.120Z", "...+02:00", a date alone)
  // or an epoch form "/Date(<ms>)/". Text that does not follow the syntax gives 0 or the
  // part read so far; an impossible date or time raises EConvertError "Invalid argument to
  // date encode" / "Invalid argument to time encode". With `ConvertToLocalTime` the UTC
  // result is converted to local time (not for a date alone).
  static TDateTime JSONToDateTime(const TJsonString& Value, bool ConvertToLocalTime = true);
  // A local date-time as text: as UTC ("...Z") with `UseUtcTime`, else local fields with
  // the local zone offset ("+02:00", "-05:00", or "Z" for a zero offset). Raises
  // ELocalTimeInvalid for a local time inside a daylight-saving gap.
  static TJsonString DateTimeToJSON(TDateTime Value, bool UseUtcTime);
  // A UTC date-time as "yyyy-mm-ddThh:nn:ss.<ms>Z", the milliseconds without leading zeros.
  static TJsonString UtcDateTimeToJSON(TDateTime UtcDateTime);

  // The capacity step taken when a full container grows: 4 up to 8 entries, 16 up to 64,
  // then a quarter of the current capacity.
  static std::int32_t GrowDelta(std::int32_t capacity) noexcept {
    return capacity > 64 ? capacity / 4 : (capacity > 8 ? 16 : 4);
  }

 protected:
  TJsonBaseObject() = default;

  // Resizes the storage to exactly FCapacity entries, keeping entries below FCount.
  virtual void ApplyCapacity() = 0;
  // Grows the capacity by GrowDelta (at least by one entry). Raises std::bad_alloc when
  // the count would pass the 32-bit range or memory runs out.
  void GrowStorage();
  // Releases entries FCount-1 down to `keep` (and everything they own), then FCount is
  // `keep`. Needs no memory and no recursion.
  void ReleaseEntriesFrom(std::int32_t keep) noexcept;
  // Fills this empty container (FCount 0, FCapacity >= source.FCount, same class) with a
  // deep copy of `source`, walking nested containers with an explicit stack. On an error
  // the entries copied so far stay (as valid entries) for the caller to release.
  void CopyEntriesFrom(const TJsonBaseObject& source);

  TJsonDataValue* FItems = nullptr;
  std::int32_t FCapacity = 0;
  std::int32_t FCount = 0;

  friend struct TJsonDataValue;
};

// Range-for over an enumerator (MoveNext, GetCurrent), keeping the enumerator's rules:
// `for (auto value : container)` steps with MoveNext and reads GetCurrent; the end is a
// sentinel (nullptr).
template <class TEnumerator>
class TJsonEnumerationIterator {
 public:
  explicit TJsonEnumerationIterator(TEnumerator enumerator) : enumerator_(enumerator) {
    valid_ = enumerator_.MoveNext();
  }
  auto operator*() { return enumerator_.GetCurrent(); }
  TJsonEnumerationIterator& operator++() {
    valid_ = enumerator_.MoveNext();
    return *this;
  }
  bool operator!=(std::nullptr_t) const noexcept { return valid_; }

 private:
  TEnumerator enumerator_;
  bool valid_;
};

}  // namespace quillmere::json
