// The document model's errors. Every one derives from quillmere::Exception.
//
// EJsonException is the base of the model's own errors; EJsonCastException is raised
// for a read between kinds that the conversion rules forbid ("Cannot cast %s into %s")
// and for variant type codes the model cannot hold ("VarType %d is not supported").
// The errors of the platform that pass through the model (EListError for a bad index,
// EConvertError for bad number or date text, EInvalidCast for a container of the wrong
// class) are declared in platform/exception.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/exception.h"

namespace quillmere::json {

class EJsonException : public Exception {
 public:
  using Exception::Exception;
};

class EJsonCastException : public EJsonException {
 public:
  using EJsonException::EJsonException;
};

// Raise EListError "List index out of bounds (%d)" with `index`.
[[noreturn]] void RaiseListIndexError(std::int32_t index);
// Raise EListError "List capacity out of bounds (%d)" / "List count out of bounds (%d)".
[[noreturn]] void RaiseListCapacityError(std::int32_t capacity);
[[noreturn]] void RaiseListCountError(std::int32_t count);
// Raise EConvertError "'%s' is not a valid floating point value" with `text`.
[[noreturn]] void RaiseInvalidFloat(std::u16string_view text);
// Raise EJsonCastException "VarType %d is not supported" with `code`.
[[noreturn]] void RaiseUnsupportedVarType(std::uint32_t code);
// Raise EInvalidCast "Invalid class typecast".
[[noreturn]] void RaiseInvalidClassTypecast();

}  // namespace quillmere::json
