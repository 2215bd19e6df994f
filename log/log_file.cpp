#include "log/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::log {

void RaiseFileError(std::u16string_view what, const std::u16string& path,
                    std::u16string_view reason) {
  std::u16string message(what);
  message += u" \"";
  message += path;
  message += u"\". ";
  message += reason;
  throw EInOutError(message);
}

void RaiseFileError(std::u16string_view what, const std::u16string& path, int code) {
  RaiseFileError(what, path,
                 utf::Utf8ToUtf16(std::error_code(code, std::generic_category()).message()));
}

namespace {

// Closes a descriptor when it goes out of scope.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) noexcept : FFd(fd) {}
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  ~TDescriptor() { ::close(FFd); }

 private:
  int FFd;
};

}  // namespace

TAppendFile::TAppendFile(const std::u16string& path) : FPath(path) {
  const std::string native = utf::Utf16ToUtf8(path);
  // O_NOFOLLOW: a link planted in a shared log folder must not redirect the writes.
  // O_NONBLOCK: opening a FIFO must not wait for a reader; it has no effect on the writes
  // to a regular file.
  do {
    FFd = ::open(native.c_str(),
                 O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                 0600);
  } while (FFd < 0 && errno == EINTR);
  if (FFd < 0) RaiseFileError(u"Cannot open file", FPath, errno);
  // A FIFO or device in the log folder is no log file: the destructor does not run when the
  // constructor raises, so the descriptor is closed here.
  struct stat info {};
  const bool stated = ::fstat(FFd, &info) == 0;
  const int code = errno;
  if (!stated || !S_ISREG(info.st_mode)) {
    ::close(std::exchange(FFd, -1));
    if (!stated) RaiseFileError(u"Cannot open file", FPath, code);
    RaiseFileError(u"Cannot open file", FPath, u"Not a regular file");
  }
}

TAppendFile::TAppendFile(TAppendFile&& other) noexcept
    : FPath(std::move(other.FPath)), FFd(std::exchange(other.FFd, -1)) {}

TAppendFile& TAppendFile::operator=(TAppendFile&& other) noexcept {
  if (this != &other) {
    if (FFd >= 0) ::close(FFd);
    FPath = std::move(other.FPath);
    FFd = std::exchange(other.FFd, -1);
  }
  return *this;
}

TAppendFile::~TAppendFile() {
  if (FFd >= 0) ::close(FFd);
}

void TAppendFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(FFd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(u"Cannot write to file", FPath, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void AppendToFile(const std::u16string& path, std::string_view bytes) {
  TAppendFile file(path);
  file.Append(bytes);
}

std::string ReadRegularFile(const std::u16string& path, std::size_t max_bytes) {
  const std::string native = utf::Utf16ToUtf8(path);
  int fd;
  do {
    fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseFileError(u"Cannot open file", path, errno);
  const TDescriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) RaiseFileError(u"Cannot read file", path, errno);
  if (!S_ISREG(info.st_mode)) RaiseFileError(u"Cannot read file", path, u"Not a regular file");
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
    RaiseFileError(u"Cannot read file", path, EFBIG);
  }
  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(u"Cannot read file", path, errno);
    }
    // The file may have grown since fstat.
    if (static_cast<std::size_t>(n) > max_bytes - content.size()) {
      RaiseFileError(u"Cannot read file", path, EFBIG);
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

}  // namespace quillmere::log
