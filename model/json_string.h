// TJsonString: the immutable, reference-counted UTF-16 string of the document model.
//
// A TJsonString is one pointer wide: it points at the first UTF-16 unit of a block that
// holds, in one allocation, a header (reference count and length) followed by the units
// and a terminating zero unit. The empty string is the null pointer. Copying a string adds
// a reference; nothing ever copies the characters once the string exists, so storing,
// reading and deep-copying text is a pointer copy.
//
// Literal strings (namespace quillmere::json::literals): `u"name"_jl` gives a TJsonString over
// storage that the program keeps for its whole run (one static object per distinct text). Such a
// string is not counted and never freed, and the address of its units identifies it; the lookup
// cache of TJsonObject relies on exactly that (IsLiteral). Strings made at run time are never
// literal, whatever their text.
//
// Blocks come from the heap, or from the block pool (platform/block_pool.h) for the strings
// the readers make, which mostly die with their document; the length field's top bit
// tells which.
//
// Thread safety: the count is atomic, so copies of one string may live on several threads;
// each TJsonString variable itself is used by one thread at a time.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/block_pool.h"

namespace quillmere::json {

class TJsonString;
class TJsonStringBuffer;

namespace detail {

// The header in front of the units. A negative count marks a literal; the length's top bit
// (kPooledLength) a block of the block pool.
struct TJsonStringHeader {
  std::atomic<std::int32_t> RefCount;
  std::int32_t Length;
  constexpr TJsonStringHeader(std::int32_t ref_count, std::int32_t length)
      : RefCount(ref_count), Length(length) {}
};
static_assert(sizeof(TJsonStringHeader) == 8);
inline constexpr std::int32_t kLiteralRefCount = -1;
inline constexpr std::uint32_t kPooledLength = 0x80000000u;

// The text of a literal as a structural type, so it can be a template argument.
template <std::size_t N>
struct TJsonLiteralText {
  char16_t Units[N] = {};
  constexpr TJsonLiteralText(const char16_t (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) Units[i] = text[i];
  }
};

// The permanent storage of one literal: header and units laid out as in a heap block.
template <std::size_t N>
struct TJsonLiteralStorage {
  TJsonStringHeader Header;
  char16_t Units[N];
  constexpr explicit TJsonLiteralStorage(const TJsonLiteralText<N>& text)
      : Header(kLiteralRefCount, static_cast<std::int32_t>(N - 1)), Units{} {
    for (std::size_t i = 0; i < N; ++i) Units[i] = text.Units[i];
  }
};

template <TJsonLiteralText Text>
inline constexpr TJsonLiteralStorage<sizeof(Text.Units) / sizeof(char16_t)> kLiteral{Text};

}  // namespace detail

class TJsonString {
 public:
  // The empty string (the null pointer).
  constexpr TJsonString() noexcept = default;
  // Copies the units of `text` into a new string (no allocation for empty text).
  TJsonString(std::u16string_view text);
  TJsonString(const std::u16string& text) : TJsonString(std::u16string_view(text)) {}
  // A null pointer gives the empty string.
  TJsonString(const char16_t* text)
      : TJsonString(text == nullptr ? std::u16string_view() : std::u16string_view(text)) {}

  TJsonString(const TJsonString& other) noexcept : FUnits(other.FUnits) { AddRef(FUnits); }
  TJsonString(TJsonString&& other) noexcept : FUnits(other.FUnits) { other.FUnits = nullptr; }
  TJsonString& operator=(const TJsonString& other) noexcept {
    AddRef(other.FUnits);
    Release(FUnits);
    FUnits = other.FUnits;
    return *this;
  }
  TJsonString& operator=(TJsonString&& other) noexcept {
    if (this != &other) {
      Release(FUnits);
      FUnits = other.FUnits;
      other.FUnits = nullptr;
    }
    return *this;
  }
  ~TJsonString() { Release(FUnits); }

  // Decodes UTF-8 (malformed sequences become U+FFFD, as platform/utf.h says). Pure ASCII
  // text takes a fast path: one allocation of the exact size and a widening copy.
  static TJsonString FromUtf8(std::string_view utf8);
  // ASCII text (program texts such as numbers); bytes above 0x7F are taken as Latin-1.
  static TJsonString FromAscii(std::string_view ascii);

  // The units, valid while this string (or a copy of it) lives; null-terminated.
  // Data() is null for the empty string.
  const char16_t* Data() const noexcept { return FUnits; }
  std::size_t Length() const noexcept;
  bool Empty() const noexcept { return FUnits == nullptr; }
  std::u16string_view View() const noexcept { return {FUnits, Length()}; }
  operator std::u16string_view() const noexcept { return View(); }
  std::u16string ToU16String() const { return std::u16string(View()); }
  std::string ToUtf8() const;

  // Whether this is a literal (`_jl`) string, whose unit address is permanent.
  bool IsLiteral() const noexcept;
  // Whether both refer to the same storage (not just equal text).
  bool SameStorage(const TJsonString& other) const noexcept { return FUnits == other.FUnits; }
  // Current number of references (1 for a string nobody shares); literals give -1.
  std::int32_t RefCount() const noexcept;

  friend bool operator==(const TJsonString& a, const TJsonString& b) noexcept {
    return a.FUnits == b.FUnits || a.View() == b.View();
  }
  friend bool operator==(const TJsonString& a, std::u16string_view b) noexcept {
    return a.View() == b;
  }
  friend bool operator==(const TJsonString& a, const char16_t* b) noexcept {
    return a.View() == std::u16string_view(b);
  }

  // --- Storage code only (cells and name arrays keep strings as raw unit pointers) ---
  // Gives up this string's reference as a raw pointer (null for the empty string).
  const char16_t* ReleaseRaw() noexcept {
    const char16_t* p = FUnits;
    FUnits = nullptr;
    return p;
  }
  // Takes over one reference held as a raw pointer.
  static TJsonString AdoptRaw(const char16_t* units) noexcept {
    return TJsonString(TAdoptTag{}, units);
  }
  // A new reference to a string held as a raw pointer.
  static TJsonString ShareRaw(const char16_t* units) noexcept {
    AddRef(units);
    return TJsonString(TAdoptTag{}, units);
  }
  // Counting is inline: literals (count -1) are skipped, and a string whose count is 1 is
  // freed without an atomic read-modify-write, since no other reference can exist then.
  static void AddRef(const char16_t* units) noexcept {
    if (units == nullptr) return;
    auto& count = HeaderOf(units)->RefCount;
    if (count.load(std::memory_order_relaxed) < 0) return;
    count.fetch_add(1, std::memory_order_relaxed);
  }
  // Adds `count` references at once (none for literals).
  static void AddRefs(const char16_t* units, std::int32_t count) noexcept {
    if (units == nullptr) return;
    auto& refs = HeaderOf(units)->RefCount;
    if (refs.load(std::memory_order_relaxed) < 0) return;
    refs.fetch_add(count, std::memory_order_relaxed);
  }
  static void Release(const char16_t* units) noexcept {
    if (units == nullptr) return;
    auto& count = HeaderOf(units)->RefCount;
    const std::int32_t seen = count.load(std::memory_order_acquire);
    if (seen < 0) return;
    if (seen == 1 || count.fetch_sub(1, std::memory_order_acq_rel) == 1) FreeBlock(units);
  }
  static std::size_t RawLength(const char16_t* units) noexcept {
    return units == nullptr
               ? 0
               : static_cast<std::size_t>(static_cast<std::uint32_t>(HeaderOf(units)->Length) &
                                          ~detail::kPooledLength);
  }

 private:
  static detail::TJsonStringHeader* HeaderOf(const char16_t* units) noexcept {
    // The header sits right before the units in the same block (heap or literal storage).
    return reinterpret_cast<detail::TJsonStringHeader*>(
        const_cast<char*>(reinterpret_cast<const char*>(units)) -
        sizeof(detail::TJsonStringHeader));
  }
  static bool IsPooled(const detail::TJsonStringHeader* header) noexcept {
    return header->Length < 0;
  }
  static void FreeBlock(const char16_t* units) noexcept;

  friend class TJsonStringBuffer;
  friend class TJsonStringReleases;

  struct TAdoptTag {};
  constexpr TJsonString(TAdoptTag, const char16_t* units) noexcept : FUnits(units) {}

  const char16_t* FUnits = nullptr;
};

static_assert(sizeof(TJsonString) == sizeof(void*));

// Releases many references for less, for walks that release a whole document: the
// references to one shared string (a member name of many objects) given back during the
// walk are counted off it at once when its slot is needed for another string or when the
// walk ends, instead of one atomic operation each; pool blocks go back in batches.
// A delayed count only keeps a string alive a little longer, so this is safe whoever
// else holds references.
class TJsonStringReleases {
 public:
  TJsonStringReleases() = default;
  TJsonStringReleases(const TJsonStringReleases&) = delete;
  TJsonStringReleases& operator=(const TJsonStringReleases&) = delete;
  ~TJsonStringReleases() {
    for (TSlot& slot : FSlots) Settle(slot);
  }

  void Release(const char16_t* units) noexcept {
    if (units == nullptr) return;
    detail::TJsonStringHeader* header = TJsonString::HeaderOf(units);
    const std::int32_t seen = header->RefCount.load(std::memory_order_acquire);
    if (seen < 0) return;
    // The count includes the references held back here, so 1 means this is the last.
    if (seen == 1) {
      Free(header);
      return;
    }
    TSlot& slot = FSlots[(reinterpret_cast<std::uintptr_t>(units) >> 3) % kSlots];
    if (slot.Units != units) {
      Settle(slot);
      slot.Units = units;
    }
    ++slot.Pending;
  }

  // The batch that pool blocks of the walk go back through.
  pool::TFreeBatch& Blocks() noexcept { return FBlocks; }

 private:
  struct TSlot {
    const char16_t* Units = nullptr;
    std::int32_t Pending = 0;
  };
  static constexpr std::size_t kSlots = 61;

  void Settle(TSlot& slot) noexcept {
    if (slot.Pending == 0) return;
    detail::TJsonStringHeader* header = TJsonString::HeaderOf(slot.Units);
    if (header->RefCount.fetch_sub(slot.Pending, std::memory_order_acq_rel) == slot.Pending) {
      Free(header);
    }
    slot.Pending = 0;
  }
  void Free(detail::TJsonStringHeader* header) noexcept {
    if (TJsonString::IsPooled(header)) {
      header->~TJsonStringHeader();
      FBlocks.Free(header);
    } else {
      TJsonString::FreeBlock(reinterpret_cast<const char16_t*>(header + 1));
    }
  }

  pool::TFreeBatch FBlocks;  // declared first: settling the slots may free blocks
  TSlot FSlots[kSlots];
};

// Where the block of a new string comes from.
enum class TJsonStringSource : std::uint8_t {
  Heap,
  Pool,  // for text that dies with the document it is read into
};

// A string under construction: one allocation for at most `capacity` units that the caller
// fills through Data(), then Finish turns it into a TJsonString of the length actually
// written. This is the way to build a string of known (or bounded) length without a copy.
// A buffer that is never finished frees its block.
class TJsonStringBuffer {
 public:
  explicit TJsonStringBuffer(std::size_t capacity,
                             TJsonStringSource source = TJsonStringSource::Heap);
  TJsonStringBuffer(const TJsonStringBuffer&) = delete;
  TJsonStringBuffer& operator=(const TJsonStringBuffer&) = delete;
  ~TJsonStringBuffer();

  // Room for Capacity() units; null while the capacity is 0.
  char16_t* Data() noexcept { return FUnits; }
  std::size_t Capacity() const noexcept { return FCapacity; }
  // The first `length` units (length <= Capacity()) as a string; the buffer is empty after.
  // When far fewer units than allocated were written the text moves to a smaller block.
  TJsonString Finish(std::size_t length);

 private:
  char16_t* FUnits = nullptr;
  std::size_t FCapacity = 0;
};

inline namespace literals {

// A literal string: u"name"_jl. See the comment at the top of this file.
template <detail::TJsonLiteralText Text>
TJsonString operator""_jl() noexcept {
  if constexpr (sizeof(Text.Units) == sizeof(char16_t)) {
    return TJsonString();
  } else {
    // Literals are not counted, so adopting their storage takes no reference.
    return TJsonString::AdoptRaw(detail::kLiteral<Text>.Units);
  }
}

}  // namespace literals

}  // namespace quillmere::json
