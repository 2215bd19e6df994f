// The root of every error the Quillmere libraries raise.
//
// Messages are UTF-16 text like every other string of the system; what() gives the
// same message as UTF-8 for callers that only speak std::exception. Each library
// derives its own classes from Exception, so a caller that catches Exception
// (the viewer's error report, the command-line tool) reports any of them.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace quillmere {

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  explicit Exception(std::u16string_view message) : Exception(std::u16string(message)) {}
  explicit Exception(const char16_t* message) : Exception(std::u16string(message)) {}

  // The message as UTF-16 text.
  const std::u16string& Message() const noexcept { return FMessage; }
  // The message as UTF-8; valid as long as the exception lives.
  const char* what() const noexcept override { return FUtf8.c_str(); }

 private:
  std::u16string FMessage;
  std::string FUtf8;
};

// An index outside a list's bounds: "List index out of bounds (%d)".
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// A text that does not convert to the requested type, or date-time parts out of range.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A value of one class taken for another: "Invalid class typecast".
class EInvalidCast : public Exception {
 public:
  using Exception::Exception;
};

// An operation that a class does not support, named in the message ("TBytes overload").
class ENotImplemented : public Exception {
 public:
  using Exception::Exception;
};

// Files, streams and encodings.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace quillmere
