/*
 * Sources and sinks of UTF-16 text: a string reader that slices a view, a UTF-8 reader that
 * decodes only what each Read can take, and sinks that check their unit limit before changing
 * anything. The UTF-8 string sink builds on the pair-joining base, which holds back a trailing
 * high surrogate so that a split pair is encoded as one code point.
 */
#include "convert/text_io.h"

#include <algorithm>
#include <cstring>

#include "platform/encoding.h"
#include "platform/out_of_memory.h"
#include "platform/utf.h"

namespace quillmere::convert {

std::size_t TStringReader::Read(char16_t* buffer, std::size_t count) {
  const std::size_t n = std::min(count, FText.size());
  // Skipped when nothing is taken, since an empty view's data pointer may be null.
  if (n != 0) std::memcpy(buffer, FText.data(), n * sizeof(char16_t));
  FText.remove_prefix(n);
  return n;
}

void TStringWriter::Write(std::u16string_view text) {
  // The room left is the limit minus the size, clamped at zero; with limit 10, size 8 and 3 units,
  // it throws before appending.
  if (text.size() > FLimit - std::min(FLimit, FBuilder.size())) throw EOutOfMemory();
  FBuilder.append(text);
}

void TLimitedWriter::Write(std::u16string_view text) {
  if (text.size() > FLimit - std::min(FLimit, FUnits)) throw EOutOfMemory();
  FUnits += text.size();
  FTarget.Write(text);
}

std::size_t TUtf8Reader::Read(char16_t* buffer, std::size_t count) {
  if (FPendingUsed == FPending.size()) {
    // Never more units than bytes: `count` bytes decode into `buffer` directly.
    if (FBytes.size() <= count) return Decode(FBytes.size(), buffer);
    if (const std::size_t take = utf::CompleteUtf8Prefix(FBytes.substr(0, count))) {
      return Decode(take, buffer);
    }
    // Room for fewer units than the next sequence may take: a few decoded aside first.
    const std::size_t take =
        FBytes.size() <= 8 ? FBytes.size() : utf::CompleteUtf8Prefix(FBytes.substr(0, 8));
    // Sized for one unit per byte, the most the bytes can yield, then cut to the units actually
    // decoded.
    FPending.resize(take);
    FPending.resize(Decode(take, FPending.data()));
    FPendingUsed = 0;
  }
  const std::size_t n = std::min(count, FPending.size() - FPendingUsed);
  std::copy_n(FPending.data() + FPendingUsed, n, buffer);
  FPendingUsed += n;
  return n;
}

void TUtf8Reader::Close() {
  FBytes = {};
  FPending.clear();
  FPendingUsed = 0;
}

std::size_t TUtf8Reader::Decode(std::size_t bytes, char16_t* out) {
  const std::size_t units = utf::DecodeUtf8(FBytes.substr(0, bytes), out);
  FBytes.remove_prefix(bytes);
  return units;
}

namespace {

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

void TPairJoiningWriter::Write(std::u16string_view text) {
  if (text.empty()) return;
  // A high surrogate held back by the previous write joins this write's first unit when that unit
  // is a low surrogate; otherwise it goes out alone and the text stays whole.
  if (FHigh != 0) {
    const char16_t pair[2] = {FHigh, text.front()};
    FHigh = 0;
    // With its low surrogate, or alone when none follows.
    const std::size_t joined = pair[1] >= 0xDC00 && pair[1] <= 0xDFFF ? 2 : 1;
    WriteWhole({pair, joined});
    text.remove_prefix(joined - 1);
  }
  // Held back until the next Write or Finish.
  if (!text.empty() && IsHighSurrogate(text.back())) {
    FHigh = text.back();
    text.remove_suffix(1);
  }
  if (!text.empty()) WriteWhole(text);
}

void TPairJoiningWriter::Finish() {
  if (FHigh == 0) return;
  const char16_t high = FHigh;
  FHigh = 0;
  WriteWhole({&high, 1});
}

void TUtf8StringWriter::Write(std::u16string_view text) {
  if (text.size() > FLimit - std::min(FLimit, FUnits)) throw EOutOfMemory();
  FUnits += text.size();
  TPairJoiningWriter::Write(text);
}

void TUtf8StringWriter::WriteWhole(std::u16string_view text) {
  // Encoded in place: room for the longest form first (three bytes per unit), then cut.
  const std::size_t old = FBuilder.size();
  FBuilder.resize(old + 3 * text.size());
  const std::size_t bytes =
      TEncoding::UTF8()->GetBytes(text, reinterpret_cast<std::uint8_t*>(FBuilder.data() + old));
  // Cut back to the byte count that GetBytes reports.
  FBuilder.resize(old + bytes);
}

}  // namespace quillmere::convert
