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

namespace quillmere::platform {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  std::string message = std::string(what) + " \"" + path + "\"";
  if (error != 0) message += std::string(": ") + std::strerror(error);
  throw EInOutError(utf::Utf8ToUtf16(message));
}

}  // namespace

#if QUILLMERE_MAPPED_FILE_POSIX

namespace {

// Closes the descriptor on every way out of the constructor; the mapping outlives it.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) noexcept : FFd(fd) {}
  ~TDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const noexcept { return FFd; }

 private:
  int FFd;
};

}  // namespace

TMappedFile::TMappedFile(const std::string& path) {
  const TDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) Fail("Cannot open file", path, errno);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) Fail("Cannot read the size of file", path, errno);
  if (!S_ISREG(info.st_mode)) Fail("Cannot map what is not a regular file:", path, 0);
  if (info.st_size == 0) return;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > std::numeric_limits<std::size_t>::max()) Fail("File too large to map", path, 0);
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

TMappedFile::TMappedFile(TMappedFile&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)) {}

TMappedFile& TMappedFile::operator=(TMappedFile&& other) noexcept {
  if (this != &other) {
    Release();
    FData = std::exchange(other.FData, nullptr);
    FSize = std::exchange(other.FSize, 0);
  }
  return *this;
}

}  // namespace quillmere::platform
