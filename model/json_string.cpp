#include "model/json_string.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/utf.h"

namespace quillmere::json {

namespace {

using detail::TJsonStringHeader;

constexpr std::size_t kMaxLength =
    static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

TJsonStringHeader* HeaderOf(const char16_t* units) noexcept {
  // The header sits right before the units in the same block (heap or literal storage).
  return reinterpret_cast<TJsonStringHeader*>(
      const_cast<char*>(reinterpret_cast<const char*>(units)) - sizeof(TJsonStringHeader));
}

// The length field for `length` units in a block of the given kind.
std::int32_t LengthField(std::size_t length, bool pooled) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(length) |
                                   (pooled ? detail::kPooledLength : 0u));
}

bool IsPooled(const char16_t* units) noexcept {
  return HeaderOf(units)->Length < 0;
}

// A block for `length` units plus the terminating zero, with a count of 1. The caller
// writes the units and the zero.
char16_t* AllocateBlock(std::size_t length, TJsonStringSource source) {
  // Text beyond the 32-bit length is treated like any allocation that cannot be served.
  if (length > kMaxLength) throw std::bad_alloc();
  const std::size_t size = sizeof(TJsonStringHeader) + (length + 1) * sizeof(char16_t);
  void* block = source == TJsonStringSource::Pool ? pool::TryAllocate(size) : nullptr;
  const bool pooled = block != nullptr;
  if (!pooled) block = std::malloc(size);
  if (block == nullptr) throw std::bad_alloc();
  new (block) TJsonStringHeader(1, LengthField(length, pooled));
  return reinterpret_cast<char16_t*>(static_cast<char*>(block) + sizeof(TJsonStringHeader));
}

}  // namespace

void TJsonString::FreeBlock(const char16_t* units) noexcept {
  TJsonStringHeader* header = HeaderOf(units);
  const bool pooled = IsPooled(header);
  header->~TJsonStringHeader();
  if (pooled) {
    pool::Free(header);
  } else {
    std::free(header);
  }
}

TJsonString::TJsonString(std::u16string_view text) {
  if (text.empty()) return;
  char16_t* units = AllocateBlock(text.size(), TJsonStringSource::Heap);
  std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
  units[text.size()] = 0;
  FUnits = units;
}

std::size_t TJsonString::Length() const noexcept {
  return RawLength(FUnits);
}

bool TJsonString::IsLiteral() const noexcept {
  return FUnits != nullptr && HeaderOf(FUnits)->RefCount.load(std::memory_order_relaxed) < 0;
}

std::int32_t TJsonString::RefCount() const noexcept {
  return FUnits == nullptr ? 0 : HeaderOf(FUnits)->RefCount.load(std::memory_order_relaxed);
}

std::string TJsonString::ToUtf8() const {
  return utf::Utf16ToUtf8(View());
}

TJsonString TJsonString::FromAscii(std::string_view ascii) {
  TJsonStringBuffer buffer(ascii.size());
  char16_t* out = buffer.Data();
  for (const char c : ascii) *out++ = static_cast<unsigned char>(c);
  return buffer.Finish(ascii.size());
}

TJsonString TJsonString::FromUtf8(std::string_view utf8) {
  std::size_t ascii = 0;
  while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
  if (ascii == utf8.size()) return FromAscii(utf8);
  // UTF-16 never needs more units than UTF-8 has bytes, so one block of that size holds
  // the text; Finish moves it when the text turned out much shorter.
  TJsonStringBuffer buffer(utf8.size());
  char16_t* out = buffer.Data();
  for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<unsigned char>(utf8[i]);
  const std::size_t rest = utf::DecodeUtf8(utf8.substr(ascii), out + ascii);
  return buffer.Finish(ascii + rest);
}

TJsonStringBuffer::TJsonStringBuffer(std::size_t capacity, TJsonStringSource source)
    : FCapacity(capacity) {
  if (capacity > 0) FUnits = AllocateBlock(capacity, source);
}

TJsonStringBuffer::~TJsonStringBuffer() {
  if (FUnits != nullptr) TJsonString::FreeBlock(FUnits);
}

TJsonString TJsonStringBuffer::Finish(std::size_t length) {
  if (length > FCapacity) throw std::length_error("TJsonStringBuffer: length over capacity");
  char16_t* units = FUnits;
  FUnits = nullptr;
  FCapacity = 0;
  if (length == 0) {
    if (units != nullptr) TJsonString::FreeBlock(units);
    return TJsonString();
  }
  const std::size_t allocated = TJsonString::RawLength(units);
  if (allocated - length > 32 && allocated - length > allocated / 4) {
    char16_t* smaller = nullptr;
    try {
      smaller = AllocateBlock(length,
                              IsPooled(units) ? TJsonStringSource::Pool : TJsonStringSource::Heap);
    } catch (...) {
      TJsonString::FreeBlock(units);
      throw;
    }
    std::memcpy(smaller, units, length * sizeof(char16_t));
    TJsonString::FreeBlock(units);
    units = smaller;
  }
  HeaderOf(units)->Length = LengthField(length, IsPooled(units));
  units[length] = 0;
  return TJsonString::AdoptRaw(units);
}

}  // namespace quillmere::json
