// TStringIntern: the member-name table of one parse.
//
// Every member name a reader meets goes through Intern, so that equal names in one
// document share one stored string (the names of a large array of similar objects are
// stored once each). The table is open hashing over two arrays of equal size: the entries
// in insertion order and the buckets, each holding the index of the first entry of its
// chain (-1 for an empty bucket). The capacity runs through a fixed sequence of primes
// (17, 37, 59, 83, 127, 353, 739, 1597, 2221, then 2c + 1).
//
// The table holds one reference to each name; the names stored in the document keep
// their own. Single-threaded, like the reader that owns it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/json_string.h"

namespace quillmere::json {

class TStringIntern {
 public:
  struct TJsonStringEntry {
    std::int32_t Next = -1;  // next entry of the same bucket, -1 at the end of the chain
    std::int32_t Hash = 0;
    std::int32_t Length = 0;  // of Name, compared before the units
    TJsonString Name;
  };

  TStringIntern() { Init(); }

  // An empty table of capacity 17.
  void Init();
  // Releases the names and both arrays (capacity 0 afterwards; Init starts again).
  void Done() noexcept;

  // Sets `PropName` to the interned form of `S` and leaves `S` empty. The empty name is
  // not stored. A name seen before gives a new reference to the stored string; a new name
  // is moved from `S` into `PropName` and stored.
  void Intern(TJsonString& S, TJsonString& PropName);
  // The same for a name not yet held in a string: the stored string when the name was seen
  // before (no allocation), else a new string that is stored. Empty for the empty name.
  TJsonString InternView(std::u16string_view Name);

  // The name hash: length plus the code units, rotated left by 6 bits after every group of
  // four units; stops at the first zero unit. "abc" gives 297, "abcd" 25472.
  static std::uint32_t HashOf(std::u16string_view Name) noexcept;

  std::int32_t Count() const noexcept { return FCount; }
  std::int32_t Capacity() const noexcept { return FCapacity; }
  // The capacity that follows `capacity` when the table is full.
  static std::int32_t NextCapacity(std::int32_t capacity) noexcept;

 private:
  std::int32_t Lookup(std::int32_t Hash, std::u16string_view Name) const noexcept;
  void Store(std::int32_t Hash, const TJsonString& Name);
  void Enlarge();
  // (Hash AND 0x7FFFFFFF) mod FCapacity, by multiplications with the precomputed inverse
  // of the capacity instead of a division (exact for 32-bit operands).
  std::int32_t BucketOf(std::int32_t Hash) const noexcept {
    __extension__ using Wide = unsigned __int128;
    const std::uint32_t h = static_cast<std::uint32_t>(Hash) & 0x7FFFFFFFu;
    const std::uint64_t low = FCapacityInverse * h;
    return static_cast<std::int32_t>(
        (static_cast<Wide>(low) * static_cast<std::uint32_t>(FCapacity)) >> 64);
  }
  void SetCapacity(std::int32_t capacity) noexcept {
    FCapacity = capacity;
    FCapacityInverse = ~std::uint64_t{0} / static_cast<std::uint32_t>(capacity) + 1;
  }

  std::vector<TJsonStringEntry> FStrings;
  std::vector<std::int32_t> FBuckets;
  std::int32_t FCapacity = 0;
  std::uint64_t FCapacityInverse = 0;
  std::int32_t FCount = 0;
};

}  // namespace quillmere::json
