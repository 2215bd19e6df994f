#include "log/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::log {

void RaiseFileError(std::u16string_view what, const std::u16string& path, int code) {
  std::u16string message(what);
  message += u" \"";
  message += path;
  message += u"\". ";
  message += utf::Utf8ToUtf16(std::error_code(code, std::generic_category()).message());
  throw EInOutError(message);
}

TAppendFile::TAppendFile(const std::u16string& path) : path_(path) {
  const std::string native = utf::Utf16ToUtf8(path);
  do {
    fd_ = ::open(native.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) RaiseFileError(u"Cannot open file", path_, errno);
}

TAppendFile::TAppendFile(TAppendFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

TAppendFile& TAppendFile::operator=(TAppendFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TAppendFile::~TAppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TAppendFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(u"Cannot write to file", path_, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void AppendToFile(const std::u16string& path, std::string_view bytes) {
  TAppendFile file(path);
  file.Append(bytes);
}

std::string ReadWholeFile(const std::u16string& path) {
  const std::string native = utf::Utf16ToUtf8(path);
  int fd;
  do {
    fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseFileError(u"Cannot open file", path, errno);
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      RaiseFileError(u"Cannot read file", path, code);
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

}  // namespace quillmere::log
