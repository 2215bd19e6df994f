/*
 * Builds the messages of the model's errors and throws them; every function here throws and none
 * returns.
 */
#include "model/json_errors.h"

#include <string>

#include "platform/utf.h"

namespace quillmere::json {

namespace {

// Formats "List <what> out of bounds (<value>)", shared by the index, capacity and count errors,
// with the number written as ASCII decimal.
[[noreturn]] void RaiseListError(std::u16string_view what, std::int32_t value) {
  throw EListError(u"List " + std::u16string(what) + u" out of bounds (" +
                   utf::AsciiToUtf16(std::to_string(value)) + u")");
}

}  // namespace

void RaiseListIndexError(std::int32_t index) {
  RaiseListError(u"index", index);
}
void RaiseListCapacityError(std::int32_t capacity) {
  RaiseListError(u"capacity", capacity);
}
void RaiseListCountError(std::int32_t count) {
  RaiseListError(u"count", count);
}

void RaiseInvalidFloat(std::u16string_view text) {
  throw EConvertError(u"'" + std::u16string(text) + u"' is not a valid floating point value");
}

void RaiseUnsupportedVarType(std::uint32_t code) {
  throw EJsonCastException(u"VarType " + utf::AsciiToUtf16(std::to_string(code)) +
                           u" is not supported");
}

void RaiseInvalidClassTypecast() {
  throw EInvalidCast(u"Invalid class typecast");
}

}  // namespace quillmere::json
