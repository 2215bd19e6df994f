#include "model/string_intern.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <utility>

namespace quillmere::json {

namespace {
constexpr std::int32_t kCapacities[] = {17, 37, 59, 83, 127, 353, 739, 1597, 2221};

// The 64-bit halves of a 128-bit product, folded.
inline std::uint64_t Fold(std::uint64_t a, std::uint64_t b) noexcept {
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

inline std::uint64_t Load64(const unsigned char* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

struct TNameKey {
  std::uint64_t K[4];
};

// Four odd 64-bit words drawn once per process. Without them nobody can tell which names
// share a bucket; the clock and an address stand in where no random device answers.
TNameKey MakeNameKey() noexcept {
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  seed ^= reinterpret_cast<std::uintptr_t>(&seed);
  try {
    std::random_device device;
    seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    // The clock and the address remain.
  }
  TNameKey key{};
  for (std::uint64_t& k : key.K) {
    // splitmix64 steps spread the seed over the four words.
    seed += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    k = (z ^ (z >> 31)) | 1;
  }
  return key;
}

// A name of the document being read: its block comes from the pool, as the reader's
// strings do (they die together).
TJsonString PooledName(std::u16string_view name) {
  TJsonStringBuffer buffer(name.size(), TJsonStringSource::Pool);
  std::char_traits<char16_t>::copy(buffer.Data(), name.data(), name.size());
  return buffer.Finish(name.size());
}

const TNameKey& NameKey() noexcept {
  static const TNameKey key = MakeNameKey();
  return key;
}
}  // namespace

std::int32_t TStringIntern::NextCapacity(std::int32_t capacity) noexcept {
  constexpr std::int32_t kSteps = sizeof(kCapacities) / sizeof(kCapacities[0]);
  for (std::int32_t i = 0; i + 1 < kSteps; ++i) {
    if (kCapacities[i] == capacity) return kCapacities[i + 1];
  }
  return 2 * capacity + 1;
}

void TStringIntern::SetCapacity(std::int32_t capacity) {
  FCapacity = capacity;
  // Reserved, not constructed: pages of entries never used are never touched.
  FStrings.reserve(static_cast<std::size_t>(capacity));
  const std::size_t buckets = std::bit_ceil(static_cast<std::size_t>(std::max(capacity, 2)));
  FBucketShift = 64 - std::countr_zero(buckets);
  FBuckets.assign(buckets, -1);
}

void TStringIntern::Init() {
  FCount = 0;
  FFullLookups = FFullHits = FSkipLookups = 0;
  FStrings.clear();
  SetCapacity(kCapacities[0]);
}

void TStringIntern::Done() noexcept {
  FStrings.clear();
  FStrings.shrink_to_fit();
  FBuckets.clear();
  FBuckets.shrink_to_fit();
  FCount = 0;
  FCapacity = 0;
  FBucketShift = 64;
  FFullLookups = FFullHits = FSkipLookups = 0;
}

std::uint32_t TStringIntern::HashOf(std::u16string_view name) noexcept {
  std::uint32_t h = static_cast<std::uint32_t>(name.size());
  const char16_t* p = name.data();
  const std::size_t n = name.size();
  std::size_t i = 0;
  // Whole groups without a zero unit, four units per step.
  for (; i + 4 <= n; i += 4) {
    const char16_t a = p[i], b = p[i + 1], c = p[i + 2], d = p[i + 3];
    if (a == 0 || b == 0 || c == 0 || d == 0) break;
    h = std::rotl(h + a + b + c + d, 6);
  }
  // The last partial group, or the group with the zero unit that ends the walk.
  for (int in_group = 0; i < n && p[i] != 0; ++i) {
    h += p[i];
    if (++in_group == 4) {
      h = std::rotl(h, 6);
      in_group = 0;
    }
  }
  return h;
}

std::uint64_t TStringIntern::KeyedHashOf(std::u16string_view name) noexcept {
  const TNameKey& key = NameKey();
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  std::size_t n = name.size() * sizeof(char16_t);
  std::uint64_t h = key.K[0] ^ n;
  for (; n > 16; n -= 16, p += 16) h = Fold(Load64(p) ^ key.K[1], Load64(p + 8) ^ h);
  // The last 1 to 16 bytes (all of a short name): two words, overlapping or zero-filled.
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (n >= 8) {
    a = Load64(p);
    b = Load64(p + n - 8);
  } else if (n != 0) {
    // (An empty view may have no data at all: memcpy must not be given its null.)
    std::memcpy(&a, p, n);
  }
  h = Fold(a ^ key.K[2], b ^ h);
  return Fold(h ^ key.K[3], h ^ key.K[1]);
}

std::int32_t TStringIntern::Lookup(std::uint64_t hash, std::u16string_view name) const noexcept {
  if (FCount == 0) return -1;
  std::int32_t walked = 0;
  for (std::int32_t i = FBuckets[BucketOf(hash)]; i != -1; ++walked) {
    const TJsonStringEntry& entry = FStrings[static_cast<std::size_t>(i)];
    if (entry.Hash == hash && static_cast<std::size_t>(entry.Length) == name.size() &&
        (name.empty() ||
         std::memcmp(entry.Name.Data(), name.data(), name.size() * sizeof(char16_t)) == 0)) {
      return i;
    }
    i = entry.Next;
  }
  return walked >= kMaxChain || FCount >= kMaxNames ? kChainFull : -1;
}

void TStringIntern::Store(std::uint64_t hash, const TJsonString& name) {
  if (FCount == FCapacity) Enlarge();
  const std::size_t bucket = BucketOf(hash);
  TJsonStringEntry& entry = FStrings.emplace_back();
  entry.Hash = hash;
  entry.Length = static_cast<std::int32_t>(name.Length());
  entry.Name = name;
  entry.Next = FBuckets[bucket];
  FBuckets[bucket] = FCount;
  ++FCount;
}

void TStringIntern::Enlarge() {
  SetCapacity(NextCapacity(FCapacity));
  for (std::int32_t i = 0; i < FCount; ++i) {
    TJsonStringEntry& entry = FStrings[static_cast<std::size_t>(i)];
    const std::size_t bucket = BucketOf(entry.Hash);
    entry.Next = FBuckets[bucket];
    FBuckets[bucket] = i;
  }
}

std::int32_t TStringIntern::LongestChain() const noexcept {
  std::int32_t longest = 0;
  for (std::int32_t first : FBuckets) {
    std::int32_t length = 0;
    for (std::int32_t i = first; i != -1; i = FStrings[static_cast<std::size_t>(i)].Next) ++length;
    longest = std::max(longest, length);
  }
  return longest;
}

void TStringIntern::Intern(TJsonString& s, TJsonString& prop_name) {
  prop_name = TJsonString();
  if (s.Empty()) return;
  const std::uint64_t hash = KeyedHashOf(s.View());
  const std::int32_t found = Lookup(hash, s.View());
  if (found < 0) {
    prop_name = std::move(s);
    if (found == -1) Store(hash, prop_name);
  } else {
    prop_name = FStrings[static_cast<std::size_t>(found)].Name;
    s = TJsonString();
  }
}

void TStringIntern::CountFullLookup(bool found) noexcept {
  ++FFullLookups;
  if (found) ++FFullHits;
  if (FFullLookups < kFullWindow) return;
  if (FFullHits * 8 < FFullLookups) FSkipLookups = kFullSkip;
  FFullLookups = 0;
  FFullHits = 0;
}

TJsonString TStringIntern::InternView(std::u16string_view name, bool* held) {
  if (held != nullptr) *held = false;
  if (name.empty()) return TJsonString();
  if (FCount >= kMaxNames && FSkipLookups > 0) {
    --FSkipLookups;
    return PooledName(name);
  }
  const std::uint64_t hash = KeyedHashOf(name);
  const std::int32_t found = Lookup(hash, name);
  if (FCount >= kMaxNames) CountFullLookup(found >= 0);
  if (found == kChainFull) return PooledName(name);
  if (held != nullptr) *held = true;
  if (found >= 0) return FStrings[static_cast<std::size_t>(found)].Name;
  TJsonString pooled = PooledName(name);
  Store(hash, pooled);
  return pooled;
}

}  // namespace quillmere::json
