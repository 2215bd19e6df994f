#include "platform/exception.h"

#include <utility>

#include "platform/utf.h"

namespace quillmere {

Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(utf::Utf16ToUtf8(message_)) {}

}  // namespace quillmere
