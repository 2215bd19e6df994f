#include "platform/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

#include "platform/file_path.h"
#include "platform/utf.h"

namespace quillmere {

namespace {

std::u16string FileError(const char16_t* what, const std::string& name, int error) {
  return StreamErrorText(std::u16string(what) + u" \"" + utf::Utf8ToUtf16(name) + u"\"", error);
}

// `error` is the errno of the failed call; 0 when the call gave none.
[[noreturn]] void RaiseWriteError(int error) {
  throw EWriteError(StreamErrorText(u"Stream write error", error));
}

// Opens `file_name` (UTF-8) in binary `mode`: "rb", "wb", or "wbx" (created, and failing
// when the file exists). Null with errno set on failure.
std::FILE* OpenFile(const std::string& file_name, const char* mode) {
#ifdef _WIN32
  // The name as UTF-16. The C library of MinGW (msvcrt) ignores the "x" of fopen, so the
  // exclusive creation goes through _wopen with _O_EXCL.
  const std::filesystem::path path = platform::PathFromUtf8(file_name);
  if (std::string_view(mode) != "wbx") {
    return ::_wfopen(path.c_str(), std::string_view(mode) == "rb" ? L"rb" : L"wb");
  }
  const int fd =
      ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = ::_fdopen(fd, "wb");
  if (file == nullptr) ::_close(fd);
  return file;
#else
  return std::fopen(file_name.c_str(), mode);
#endif
}

// The position of `file` in bytes, and moving it: 64-bit on every system (long is 32 bits on
// Windows). -1 / non-zero on failure, as ftell and fseek.
std::int64_t FileTell(std::FILE* file) {
#ifdef _WIN32
  return ::_ftelli64(file);
#else
  return static_cast<std::int64_t>(std::ftell(file));
#endif
}

int FileSeek(std::FILE* file, std::int64_t offset, int origin) {
#ifdef _WIN32
  return ::_fseeki64(file, offset, origin);
#else
  return std::fseek(file, static_cast<long>(offset), origin);
#endif
}

}  // namespace

std::u16string StreamErrorText(std::u16string_view what, int error) {
  std::u16string text(what);
  if (error != 0) text += u". " + utf::Utf8ToUtf16(std::generic_category().message(error));
  return text;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t n = Read(out + done, count - done);
    if (n == 0) throw EReadError(u"Stream read error");
    done += n;
  }
}

// =======================================================================================
// File stream
// =======================================================================================

TFileStream::TFileStream(const std::string& file_name, TMode mode, const std::string* report_name) {
  const std::string& shown = report_name != nullptr ? *report_name : file_name;
  errno = 0;
  static constexpr const char* kModes[] = {"rb", "wb", "wbx"};
  FFile = OpenFile(file_name, kModes[mode]);
  if (FFile == nullptr) {
    const int error = errno != 0 ? errno : ENOENT;
    if (mode == fmOpenRead) throw EFOpenError(FileError(u"Cannot open file", shown, error));
    throw EFCreateError(FileError(u"Cannot create file", shown, error));
  }
  // A directory opens on some systems; reading it fails later, so refuse it at once.
  std::error_code ec;
  if (mode == fmOpenRead && std::filesystem::is_directory(platform::PathFromUtf8(file_name), ec)) {
    std::fclose(FFile);
    FFile = nullptr;
    throw EFOpenError(FileError(u"Cannot open file", shown, EISDIR));
  }
}

TFileStream::~TFileStream() {
  if (FFile != nullptr) std::fclose(FFile);
}

void TFileStream::Close() {
  if (FFile == nullptr) return;
  std::FILE* file = FFile;
  FFile = nullptr;
  // Data still buffered is written here: a full disk shows first at this point.
  errno = 0;
  const bool flushed = std::fflush(file) == 0;
  int error = flushed ? 0 : errno;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  if (!closed && error == 0) error = errno;
  if (!flushed || !closed) RaiseWriteError(error);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  if (count == 0) return 0;
  errno = 0;
  const std::size_t n = std::fread(buffer, 1, count, FFile);
  if (n == 0 && std::ferror(FFile)) {
    throw EReadError(StreamErrorText(u"Stream read error", errno));
  }
  return n;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  if (FFile == nullptr) RaiseWriteError(0);
  errno = 0;
  if (std::fwrite(buffer, 1, count, FFile) != count) RaiseWriteError(errno);
}

std::int64_t TFileStream::Position() const {
  return FileTell(FFile);
}

void TFileStream::SetPosition(std::int64_t position) {
  if (FileSeek(FFile, position, SEEK_SET) != 0) {
    throw EStreamError(u"Stream seek error");
  }
}

std::int64_t TFileStream::Size() const {
  const std::int64_t here = FileTell(FFile);
  FileSeek(FFile, 0, SEEK_END);
  const std::int64_t size = FileTell(FFile);
  FileSeek(FFile, here, SEEK_SET);
  return size;
}

void TFileStream::SetSize(std::int64_t size) {
  // Standard C++ cannot truncate an open file; only growing by writing zeros is possible.
  const std::int64_t here = Position();
  const std::int64_t current = Size();
  if (size < current) throw EStreamError(u"Stream size cannot shrink");
  SetPosition(current);
  static constexpr std::uint8_t kZeros[4096] = {};
  for (std::int64_t left = size - current; left > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof(kZeros)));
    Write(kZeros, n);
    left -= static_cast<std::int64_t>(n);
  }
  SetPosition(here);
}

// =======================================================================================
// Memory stream
// =======================================================================================

TMemoryStream::~TMemoryStream() {
  std::free(FMemory);
}

void TMemoryStream::ReleaseMemory() noexcept {
  FMemory = nullptr;
  FCapacity = 0;
  FSize = 0;
  FPosition = 0;
}

std::uint8_t* TMemoryStream::Realloc(std::size_t& new_capacity) {
  if (new_capacity == 0) {
    std::free(FMemory);
    return nullptr;
  }
  if (new_capacity > FCapacity) {
    // Grow in 8 KiB steps, and at least by half, so that byte-wise writes stay cheap.
    new_capacity = std::max(new_capacity, FCapacity + FCapacity / 2);
    new_capacity = (new_capacity + 8191) & ~static_cast<std::size_t>(8191);
  }
  void* block = std::realloc(FMemory, new_capacity);
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(block);
}

void TMemoryStream::SetCapacity(std::size_t capacity) {
  std::size_t granted = capacity;
  FMemory = Realloc(granted);
  FCapacity = FMemory == nullptr ? 0 : granted;
  if (static_cast<std::size_t>(FSize) > FCapacity) FSize = static_cast<std::int64_t>(FCapacity);
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (FPosition >= FSize || count == 0) return 0;
  const std::size_t n = std::min(count, static_cast<std::size_t>(FSize - FPosition));
  std::memcpy(buffer, FMemory + FPosition, n);
  FPosition += static_cast<std::int64_t>(n);
  return n;
}

std::uint8_t* TMemoryStream::ReserveWrite(std::size_t count) {
  const std::size_t end = static_cast<std::size_t>(FPosition) + count;
  if (end > FCapacity) SetCapacity(end);
  if (FPosition > FSize)
    std::memset(FMemory + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
  std::uint8_t* target = FMemory + FPosition;
  if (static_cast<std::int64_t>(end) > FSize) FSize = static_cast<std::int64_t>(end);
  FPosition = static_cast<std::int64_t>(end);
  return target;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  std::memcpy(ReserveWrite(count), buffer, count);
}

void TMemoryStream::SetPosition(std::int64_t position) {
  if (position < 0) throw EStreamError(u"Stream seek error");
  FPosition = position;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw EStreamError(u"Stream size out of range");
  const auto wanted = static_cast<std::size_t>(size);
  if (wanted > FCapacity) SetCapacity(wanted);
  if (size > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(size - FSize));
  FSize = size;
  if (FPosition > FSize) FPosition = FSize;
}

}  // namespace quillmere
