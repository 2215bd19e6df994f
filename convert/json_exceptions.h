// The errors of the conversion library.
#pragma once

#include <string>

#include "platform/exception.h"

namespace quillmere::convert {

// Base of the conversion library's own errors.
class EJsonException : public Exception {
 public:
  using Exception::Exception;
};

// Malformed text met by a reader. The message ends with the reader's path, line and
// position: "... Path 'a.b[2]', line 3, position 7.".
class EJsonReaderException : public EJsonException {
 public:
  EJsonReaderException(std::u16string message, std::u16string path, std::int64_t line,
                       std::int64_t position)
      : EJsonException(std::move(message)),
        Path(std::move(path)),
        LineNumber(line),
        LinePosition(position) {}

  std::u16string Path;
  std::int64_t LineNumber;
  std::int64_t LinePosition;
};

// A token that the writer's state does not allow, or a write that cannot be done.
class EJsonWriterException : public EJsonException {
 public:
  using EJsonException::EJsonException;
};

}  // namespace quillmere::convert
