/*
 * Maps a whole file read-only and hands out its bytes. One of three bodies is chosen at compile
 * time: POSIX open/fstat/mmap, Windows stat/open/CreateFileMapping/MapViewOfFile, or a constructor
 * that always throws. Each constructor either leaves FData and FSize describing a live view,
 * leaves both empty for a zero-length file, or throws EInOutError through Fail before any view
 * exists. Release is the one place a view is given back, and the destructor and move assignment go
 * through it. The move operations empty the source, so a view is unmapped by only one object.
 */
#include "platform/mapped_file.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/exception.h"
#include "platform/utf.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define QUILLMERE_MAPPED_FILE_POSIX 1
#else
#define QUILLMERE_MAPPED_FILE_POSIX 0
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <system_error>

#include "platform/file_path.h"
#endif

namespace quillmere::platform {

namespace {

// Builds the message as: what "path". The C library's text for `error` is appended only when it is
// nonzero, so checks that have no errno (wrong file type, size) pass 0.
[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  std::string message = std::string(what) + " \"" + path + "\"";
  if (error != 0) message += std::string(": ") + std::strerror(error);
  throw EInOutError(utf::Utf8ToUtf16(message));
}

#if QUILLMERE_MAPPED_FILE_POSIX || defined(_WIN32)
// Closes the C library's descriptor on every way out of the constructor; the mapping
// outlives it.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) noexcept : FFd(fd) {}
  // The descriptor is closed when this goes out of scope, including when Fail throws. A negative
  // value (a failed open) is never closed.
  ~TDescriptor() {
#ifdef _WIN32
    if (FFd >= 0) ::_close(FFd);
#else
    if (FFd >= 0) ::close(FFd);
#endif
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const noexcept {
    return FFd;
  }

 private:
  int FFd;
};
#endif

}  // namespace

#if QUILLMERE_MAPPED_FILE_POSIX

TMappedFile::TMappedFile(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from passing into programs that this process starts by exec
  // before the scope ends.
  const TDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) Fail("Cannot open file", path, errno);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) Fail("Cannot read the size of file", path, errno);
  if (!S_ISREG(info.st_mode)) Fail("Cannot map what is not a regular file:", path, 0);
  // A zero-length mmap is refused by the system, so an empty file keeps the null, zero-size state
  // and Bytes() is an empty span.
  if (info.st_size == 0) return;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // This check can only fail where size_t is narrower than 64 bits, for example a 5 GiB file on a
  // 32-bit build.
  if (size > std::numeric_limits<std::size_t>::max()) Fail("File too large to map", path, 0);
  // The private read-only view stays valid after the descriptor is closed at the end of this
  // constructor.
  void* const data =
      ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd.Get(), 0);
  if (data == MAP_FAILED) Fail("Cannot map file", path, errno);
  FData = static_cast<const std::uint8_t*>(data);
  FSize = static_cast<std::size_t>(size);
}

void TMappedFile::Release() noexcept {
  if (FData != nullptr) {
    ::munmap(const_cast<std::uint8_t*>(FData), FSize);
  }
  FData = nullptr;
  FSize = 0;
}

void TMappedFile::AdviseSequential() const noexcept {
  if (FData != nullptr) {
    ::madvise(const_cast<std::uint8_t*>(FData), FSize, MADV_SEQUENTIAL);
  }
}

void TMappedFile::AdviseRandom() const noexcept {
  if (FData != nullptr) {
    ::madvise(const_cast<std::uint8_t*>(FData), FSize, MADV_NORMAL);
  }
}

#elif defined(_WIN32)

namespace {

// The same message with the system's text for a Windows error code.
[[noreturn]] void FailWithCode(const char* what, const std::string& path, unsigned long error) {
  throw EInOutError(utf::Utf8ToUtf16(std::string(what) + " \"" + path + "\": " +
                                     std::system_category().message(static_cast<int>(error))));
}

}  // namespace

// The name goes to the system as UTF-16. The checks and their errors are those of the POSIX
// form (the C library's errno texts); the view is a mapping object's, which may be closed
// once the view is made.
TMappedFile::TMappedFile(const std::string& path) {
  const std::filesystem::path name = PathFromUtf8(path);
  struct _stat64 info {};
  // The file type is checked by name before opening, so a directory is refused with the same
  // message as on POSIX.
  if (::_wstat64(name.c_str(), &info) != 0) Fail("Cannot open file", path, errno);
  if ((info.st_mode & _S_IFMT) != _S_IFREG) {
    Fail("Cannot map what is not a regular file:", path, 0);
  }
  const TDescriptor fd(::_wopen(name.c_str(), _O_RDONLY | _O_BINARY));
  if (fd.Get() < 0) Fail("Cannot open file", path, errno);
  const __int64 size = ::_filelengthi64(fd.Get());
  if (size < 0) Fail("Cannot read the size of file", path, errno);
  if (size == 0) return;
  if (static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max()) {
    Fail("File too large to map", path, 0);
  }
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd.Get()));
  const HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) FailWithCode("Cannot map file", path, ::GetLastError());
  const void* const data = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  // The error code is read before CloseHandle, which may replace the thread's last error. Closing
  // the mapping object does not end the view.
  const unsigned long error = ::GetLastError();
  ::CloseHandle(mapping);
  if (data == nullptr) FailWithCode("Cannot map file", path, error);
  FData = static_cast<const std::uint8_t*>(data);
  FSize = static_cast<std::size_t>(size);
}

void TMappedFile::Release() noexcept {
  if (FData != nullptr) ::UnmapViewOfFile(FData);
  FData = nullptr;
  FSize = 0;
}

// Windows reads ahead of a mapped view on its own; there is no advice to give.
void TMappedFile::AdviseSequential() const noexcept {}
void TMappedFile::AdviseRandom() const noexcept {}

#else

TMappedFile::TMappedFile(const std::string& path) {
  Fail("Mapping files is not supported on this system:", path, 0);
}

void TMappedFile::Release() noexcept {}
void TMappedFile::AdviseSequential() const noexcept {}
void TMappedFile::AdviseRandom() const noexcept {}

#endif

TMappedFile::~TMappedFile() {
  Release();
}

// The source is left null and zero, so its destructor unmaps nothing.
TMappedFile::TMappedFile(TMappedFile&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)) {}

TMappedFile& TMappedFile::operator=(TMappedFile&& other) noexcept {
  // A self-move is skipped, because Release would otherwise unmap the very view that is about to
  // be taken over.
  if (this != &other) {
    Release();
    FData = std::exchange(other.FData, nullptr);
    FSize = std::exchange(other.FSize, 0);
  }
  return *this;
}

}  // namespace quillmere::platform
