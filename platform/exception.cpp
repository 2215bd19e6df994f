/*
 * Keeps the UTF-16 message together with a UTF-8 copy of it for what().
 */
#include "platform/exception.h"

#include <utility>

#include "platform/utf.h"

namespace quillmere {

Exception::Exception(std::u16string message)
    : FMessage(std::move(message)), FUtf8(utf::Utf16ToUtf8(FMessage)) {}

}  // namespace quillmere
