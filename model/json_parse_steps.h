// The steps of a parse on the calling thread that the entry points of TJsonBaseObject
// (json_io.cpp) and the two-thread parse (json_parallel.cpp) share. Internal to model/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_errors.h"
#include "model/json_object.h"

namespace quillmere::json {

// Text of more than 2^31 - 1 units cannot be parsed (lengths are int32).
inline std::int32_t CheckedLength(std::size_t units) {
  if (units > 0x7FFFFFFF) throw EJsonException(u"Text too long to parse");
  return static_cast<std::int32_t>(units);
}

template <class Unit>
std::int32_t LengthOf(const Unit* s, std::int32_t len) {
  if (s == nullptr) return 0;
  if (len >= 0) return len;
  std::int32_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// Runs `reader` over `Data`, reporting the end to the progress callback in every case.
template <class Reader>
void RunReader(Reader& reader, TJsonBaseObject& data) {
  try {
    reader.Parse(data);
  } catch (...) {
    try {
      reader.ReportFinished();
    } catch (...) {
      // The parse error is the one to report.
    }
    throw;
  }
  reader.ReportFinished();
}

// The container for a text whose first unit above U+0020 is at `first` (null: none).
template <class Unit>
std::unique_ptr<TJsonBaseObject> NewContainerFor(const Unit* s, std::int32_t len) {
  for (std::int32_t i = 0; i < len; ++i) {
    if (s[i] > 32) {
      if (s[i] == '[') return std::make_unique<TJsonArray>();
      return std::make_unique<TJsonObject>();
    }
  }
  return nullptr;
}

}  // namespace quillmere::json
