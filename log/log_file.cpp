#include "log/log_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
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

#ifdef _WIN32

namespace {

// The system's text for the error code `code` of GetLastError, without its line end.
std::u16string WindowsErrorText(DWORD code) {
  std::string text = std::system_category().message(static_cast<int>(code));
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return utf::Utf8ToUtf16(text);
}

[[noreturn]] void RaiseLastError(std::u16string_view what, const std::u16string& path) {
  RaiseFileError(what, path, WindowsErrorText(GetLastError()));
}

std::wstring WidePath(const std::u16string& path) {
  return std::wstring(path.begin(), path.end());
}

// Closes a handle when it goes out of scope.
class THandle {
 public:
  explicit THandle(HANDLE handle) noexcept : FHandle(handle) {}
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  ~THandle() { CloseHandle(FHandle); }

 private:
  HANDLE FHandle;
};

// Why the open file `handle` is not a regular file to read or write, or nothing.
std::u16string_view NotRegularReason(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return u"Not a regular file";
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return u"Not a regular file";
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return u"Too many levels of symbolic links";
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return u"Not a regular file";
  return {};
}

}  // namespace

TAppendFile::TAppendFile(const std::u16string& path) : FPath(path) {
  // FILE_APPEND_DATA alone: every write goes to the end. FILE_FLAG_OPEN_REPARSE_POINT: a
  // link planted in a shared log folder must not redirect the writes.
  HANDLE handle =
      CreateFileW(WidePath(path).c_str(), FILE_APPEND_DATA,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) RaiseLastError(u"Cannot open file", FPath);
  const std::u16string_view refused = NotRegularReason(handle);
  if (!refused.empty()) {
    CloseHandle(handle);
    RaiseFileError(u"Cannot open file", FPath, refused);
  }
  FHandle = handle;
}

TAppendFile::TAppendFile(TAppendFile&& other) noexcept
    : FPath(std::move(other.FPath)), FHandle(std::exchange(other.FHandle, nullptr)) {}

TAppendFile& TAppendFile::operator=(TAppendFile&& other) noexcept {
  if (this != &other) {
    if (FHandle != nullptr) CloseHandle(FHandle);
    FPath = std::move(other.FPath);
    FHandle = std::exchange(other.FHandle, nullptr);
  }
  return *this;
}

TAppendFile::~TAppendFile() {
  if (FHandle != nullptr) CloseHandle(FHandle);
}

void TAppendFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(FHandle, bytes.data(), chunk, &written, nullptr)) {
      RaiseLastError(u"Cannot write to file", FPath);
    }
    bytes.remove_prefix(written);
  }
}

std::string ReadRegularFile(const std::u16string& path, std::size_t max_bytes) {
  // FILE_FLAG_BACKUP_SEMANTICS opens a directory too, which is then refused by its kind.
  HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) RaiseLastError(u"Cannot open file", path);
  const THandle file(handle);
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    RaiseFileError(u"Cannot read file", path, u"Not a regular file");
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) RaiseLastError(u"Cannot read file", path);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    RaiseFileError(u"Cannot read file", path, u"Not a regular file");
  }
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > max_bytes) RaiseFileError(u"Cannot read file", path, EFBIG);
  std::string content;
  content.reserve(static_cast<std::size_t>(size));
  char buffer[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &n, nullptr)) {
      RaiseLastError(u"Cannot read file", path);
    }
    if (n == 0) break;
    // The file may have grown since it was measured.
    if (n > max_bytes - content.size()) RaiseFileError(u"Cannot read file", path, EFBIG);
    content.append(buffer, n);
  }
  return content;
}

#else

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

#endif

void AppendToFile(const std::u16string& path, std::string_view bytes) {
  TAppendFile file(path);
  file.Append(bytes);
}

}  // namespace quillmere::log
