// Shared helpers of the fuzz targets.
//
// Every target defines LLVMFuzzerTestOneInput. A target accepts the errors its reader
// documents (quillmere::Exception and its descendants) and lets everything else escape:
// libFuzzer reports an escaping exception, an abort or a sanitizer report as a finding.
// A broken invariant (a round trip that changes the text, chunked reading that differs
// from reading in one piece) ends in FuzzFail, which prints both sides and aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/exception.h"

namespace quillmere::fuzz {

// Prints `what` with the two texts that should have been equal, and aborts.
[[noreturn]] void FuzzFail(std::string_view what, std::u16string_view expected,
                           std::u16string_view actual);

inline void FuzzExpectEqual(std::string_view what, std::u16string_view expected,
                            std::u16string_view actual) {
  if (expected != actual) FuzzFail(what, expected, actual);
}

// The input decoded as UTF-8 (malformed sequences become U+FFFD).
std::u16string Utf8Text(const std::uint8_t* data, std::size_t size);

// The input taken as little-endian UTF-16 units; an odd last byte is dropped.
std::u16string Utf16Units(const std::uint8_t* data, std::size_t size);

// Whether serialized text holds a number that the document reader cannot read back as
// written, so that round trips skip it:
// - a non-finite float, written bare as NAN, INF or -INF (not JSON: the reader takes NAN
//   and INF as strings and rejects -INF); a string holding these letters is skipped too,
//   which only loses a check;
// - an exponent below -308 (a subnormal float such as 1E-309): the reader saturates
//   exponents at 308, so 1E-309 reads back as 1E-308.
inline bool OutsideReadableRange(std::u16string_view json) {
  if (json.find(u"INF") != std::u16string_view::npos ||
      json.find(u"NAN") != std::u16string_view::npos) {
    return true;
  }
  for (std::size_t at = json.find(u"E-"); at != std::u16string_view::npos;
       at = json.find(u"E-", at + 2)) {
    int exponent = 0;
    for (std::size_t i = at + 2; i < json.size() && json[i] >= u'0' && json[i] <= u'9'; ++i) {
      exponent = exponent * 10 + (json[i] - u'0');
      if (exponent > 308) return true;
    }
  }
  return false;
}

// The outcome of one call: the text it returned, or "!" and the message of the error it
// raised, so that two outcomes compare as one string.
template <typename Call>
std::u16string Outcome(Call&& call) {
  try {
    return call();
  } catch (const Exception& e) {
    return u"!" + e.Message();
  }
}

// The compact text of a parsed document, or "none" for no document (blank text).
template <typename Document>
std::u16string CompactOrNone(const std::unique_ptr<Document>& parsed) {
  return parsed ? parsed->ToJSON(true).ToU16String() : u"none";
}

}  // namespace quillmere::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
