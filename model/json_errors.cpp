#include "model/json_errors.h"

#include <string>

#include "platform/utf.h"

namespace quillmere::json {

void RaiseListIndexError(std::int32_t index) {
  throw EListError(u"List index out of bounds (" + utf::AsciiToUtf16(std::to_string(index)) + u")");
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
