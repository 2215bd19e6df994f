#include "model/string_intern.h"

#include <bit>
#include <cstring>
#include <string>
#include <utility>

namespace quillmere::json {

namespace {
constexpr std::int32_t kCapacities[] = {17, 37, 59, 83, 127, 353, 739, 1597, 2221};
}

std::int32_t TStringIntern::NextCapacity(std::int32_t capacity) noexcept {
  constexpr std::int32_t kSteps = sizeof(kCapacities) / sizeof(kCapacities[0]);
  for (std::int32_t i = 0; i + 1 < kSteps; ++i) {
    if (kCapacities[i] == capacity) return kCapacities[i + 1];
  }
  return 2 * capacity + 1;
}

void TStringIntern::Init() {
  FCount = 0;
  SetCapacity(kCapacities[0]);
  FStrings.clear();
  FStrings.resize(static_cast<std::size_t>(FCapacity));
  FBuckets.assign(static_cast<std::size_t>(FCapacity), -1);
}

void TStringIntern::Done() noexcept {
  FStrings.clear();
  FStrings.shrink_to_fit();
  FBuckets.clear();
  FBuckets.shrink_to_fit();
  FCount = 0;
  FCapacity = 0;
}

std::uint32_t TStringIntern::HashOf(std::u16string_view Name) noexcept {
  std::uint32_t h = static_cast<std::uint32_t>(Name.size());
  const char16_t* p = Name.data();
  const std::size_t n = Name.size();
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

std::int32_t TStringIntern::Lookup(std::int32_t Hash, std::u16string_view Name) const noexcept {
  if (FCount == 0) return -1;
  for (std::int32_t i = FBuckets[static_cast<std::size_t>(BucketOf(Hash))]; i != -1;) {
    const TJsonStringEntry& entry = FStrings[static_cast<std::size_t>(i)];
    if (entry.Hash == Hash && static_cast<std::size_t>(entry.Length) == Name.size() &&
        std::memcmp(entry.Name.Data(), Name.data(), Name.size() * sizeof(char16_t)) == 0) {
      return i;
    }
    i = entry.Next;
  }
  return -1;
}

void TStringIntern::Store(std::int32_t Hash, const TJsonString& Name) {
  if (FCount == FCapacity) Enlarge();
  const std::int32_t bucket = BucketOf(Hash);
  TJsonStringEntry& entry = FStrings[static_cast<std::size_t>(FCount)];
  entry.Hash = Hash;
  entry.Length = static_cast<std::int32_t>(Name.Length());
  entry.Name = Name;
  entry.Next = FBuckets[static_cast<std::size_t>(bucket)];
  FBuckets[static_cast<std::size_t>(bucket)] = FCount;
  ++FCount;
}

void TStringIntern::Enlarge() {
  const std::int32_t capacity = NextCapacity(FCapacity);
  FStrings.resize(static_cast<std::size_t>(capacity));
  FBuckets.assign(static_cast<std::size_t>(capacity), -1);
  SetCapacity(capacity);
  for (std::int32_t i = 0; i < FCount; ++i) {
    TJsonStringEntry& entry = FStrings[static_cast<std::size_t>(i)];
    const std::int32_t bucket = BucketOf(entry.Hash);
    entry.Next = FBuckets[static_cast<std::size_t>(bucket)];
    FBuckets[static_cast<std::size_t>(bucket)] = i;
  }
}

void TStringIntern::Intern(TJsonString& S, TJsonString& PropName) {
  PropName = TJsonString();
  if (S.Empty()) return;
  const auto hash = static_cast<std::int32_t>(HashOf(S.View()));
  const std::int32_t found = Lookup(hash, S.View());
  if (found == -1) {
    PropName = std::move(S);
    Store(hash, PropName);
  } else {
    PropName = FStrings[static_cast<std::size_t>(found)].Name;
    S = TJsonString();
  }
}

TJsonString TStringIntern::InternView(std::u16string_view Name) {
  if (Name.empty()) return TJsonString();
  const auto hash = static_cast<std::int32_t>(HashOf(Name));
  const std::int32_t found = Lookup(hash, Name);
  if (found != -1) return FStrings[static_cast<std::size_t>(found)].Name;
  TJsonString name(Name);
  Store(hash, name);
  return name;
}

}  // namespace quillmere::json
