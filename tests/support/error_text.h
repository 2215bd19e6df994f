// The message of the error an action raises, for tables of expected messages.
#pragma once

#include <functional>
#include <string>

#include "platform/exception.h"

namespace quillmere::testing {

// The UTF-8 message of the quillmere::Exception that `action` raises, or "no error".
// Other exceptions pass through and fail the test.
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace quillmere::testing
