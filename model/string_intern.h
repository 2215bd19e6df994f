// TStringIntern: the member-name table of one parse.
//
// Every member name a reader meets goes through Intern, so that equal names in one
// document share one stored string (the names of a large array of similar objects are
// stored once each). The entries sit in one array in insertion order; its capacity runs
// through a fixed sequence of primes (17, 37, 59, 83, 127, 353, 739, 1597, 2221, then
// 2c + 1). The buckets, a power of two at least as many as the entries, each hold the
// index of the first entry of its chain (-1 for an empty bucket).
//
// Bucket and chain are chosen by a hash of the whole name keyed with a secret of the
// process (`HashOf`, the table's published name hash, gathers names of one length and
// letters into a few thousand values, and is easy to collide on purpose). A chain that
// still grows long, which a name crafted without the secret cannot bring about, is not
// walked any further: a name that would make it longer is returned without being stored,
// so that a lookup never costs more than kMaxChain comparisons of hashes.
//
// The table stops storing at kMaxNames names: names are shared because records repeat
// them, and a document with more distinct names than that (an object keyed by a million
// identifiers) gains nothing from a table that large, whose every lookup would miss the
// processor's caches. Later names are still found when stored before.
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
    std::int32_t Next = -1;   // next entry of the same bucket, -1 at the end of the chain
    std::int32_t Length = 0;  // of Name, compared before the units
    std::uint64_t Hash = 0;   // KeyedHashOf(Name)
    TJsonString Name;
  };

  // The longest chain a lookup walks; a name meeting a chain this long is not stored.
  static constexpr std::int32_t kMaxChain = 24;
  // The most names the table stores.
  static constexpr std::int32_t kMaxNames = 1 << 14;
  // Lookups in a full table over which the share of names found is judged, and the names
  // that skip the lookup after a window with too few.
  static constexpr std::int32_t kFullWindow = 1 << 10;
  static constexpr std::int32_t kFullSkip = 15 << 10;

  TStringIntern() { Init(); }

  // An empty table of capacity 17.
  void Init();
  // Releases the names and both arrays (capacity 0 afterwards; Init starts again).
  void Done() noexcept;

  // Sets `PropName` to the interned form of `S` and leaves `S` empty. The empty name is
  // not stored. A name seen before gives a new reference to the stored string; a new name
  // is moved from `S` into `PropName` and stored.
  void Intern(TJsonString& s, TJsonString& prop_name);
  // The same for a name not yet held in a string: the stored string when the name was seen
  // before (no allocation), else a new string that is stored. Empty for the empty name.
  // `Held`, when given, tells whether the table holds the result (it does not for the
  // empty name, and for a new name when the table or the name's chain is full).
  // Once the table is full, a run of names that are not in it (fewer than one in eight
  // found, over kFullWindow lookups) makes the next kFullSkip names skip the lookup: they
  // come back as new strings, not held. A document of ever new names then pays for few
  // lookups that cannot succeed, and one whose names repeat keeps sharing them.
  TJsonString InternView(std::u16string_view name, bool* held = nullptr);

  // The name hash: length plus the code units, rotated left by 6 bits after every group of
  // four units; stops at the first zero unit. "abc" gives 297, "abcd" 25472.
  static std::uint32_t HashOf(std::u16string_view name) noexcept;
  // The hash the table files names under: every unit of the name, mixed with the
  // process's secret key.
  static std::uint64_t KeyedHashOf(std::u16string_view name) noexcept;

  std::int32_t Count() const noexcept { return FCount; }
  std::int32_t Capacity() const noexcept { return FCapacity; }
  // The capacity that follows `capacity` when the table is full.
  static std::int32_t NextCapacity(std::int32_t capacity) noexcept;
  // The number of entries in the longest chain (for tests and diagnostics: a walk over
  // every bucket).
  std::int32_t LongestChain() const noexcept;

 private:
  static constexpr std::int32_t kChainFull = -2;

  // The entry's index, -1 when the name is not in the table, kChainFull when it is not and
  // cannot be stored (its chain is already kMaxChain entries long, or the table holds
  // kMaxNames names).
  std::int32_t Lookup(std::uint64_t hash, std::u16string_view name) const noexcept;
  void Store(std::uint64_t hash, const TJsonString& name);
  void Enlarge();
  std::size_t BucketOf(std::uint64_t hash) const noexcept {
    return static_cast<std::size_t>(hash >> FBucketShift);
  }
  void SetCapacity(std::int32_t capacity);
  // Counts a lookup in the full table; starts skipping after a window of few found.
  void CountFullLookup(bool found) noexcept;

  std::vector<TJsonStringEntry> FStrings;
  std::vector<std::int32_t> FBuckets;
  std::int32_t FCapacity = 0;
  std::int32_t FCount = 0;
  int FBucketShift = 64;          // 64 - log2 of the number of buckets
  std::int32_t FFullLookups = 0;  // in the current window of a full table
  std::int32_t FFullHits = 0;
  std::int32_t FSkipLookups = 0;  // names still to skip the lookup
};

}  // namespace quillmere::json
