// The file operations of the logger: appending whole entries and reading a small file.
//
// Paths are UTF-16 and reach the system as UTF-8. Every failure raises EInOutError with
// the path and the system's reason: "Cannot open file "%s". %s" when the file cannot be
// opened or created, "Cannot write to file "%s". %s" / "Cannot read file "%s". %s" when a
// transfer fails. Objects here are used by one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::log {

// A regular file opened for appending (created with mode 0600 minus the umask when missing,
// since logs may hold whatever a caller logs); closed by the destructor. A path whose last
// component is a symbolic link is refused ("Cannot open file "%s". Too many levels of
// symbolic links"), and so is a FIFO or device ("... Not a regular file"), without waiting
// for a reader. Each Append is one write(2) loop, so an entry reaches the file
// whole unless the system fails part-way.
// On Windows the file is opened with CreateFileW for appending only, shared for reading,
// writing and deletion (so that others may read the log while it is open), without
// following a reparse point (a symbolic link or junction, refused as above); a file that
// is not on disk (a pipe, a console) is refused as "Not a regular file".
class TAppendFile {
 public:
  explicit TAppendFile(const std::u16string& path);
  TAppendFile(TAppendFile&& other) noexcept;
  TAppendFile& operator=(TAppendFile&& other) noexcept;
  TAppendFile(const TAppendFile&) = delete;
  TAppendFile& operator=(const TAppendFile&) = delete;
  ~TAppendFile();

  void Append(std::string_view bytes);
  const std::u16string& Path() const noexcept { return FPath; }

 private:
  std::u16string FPath;
#ifdef _WIN32
  void* FHandle = nullptr;  // the file's HANDLE
#else
  int FFd = -1;
#endif
};

// Opens `path`, appends `bytes`, closes it.
void AppendToFile(const std::u16string& path, std::string_view bytes);

// The whole content of the regular file at `path`, read without ever blocking: the path is
// opened once, non-blocking, and the open descriptor checked with fstat, so nothing is read
// from a FIFO, a device or a directory (a link to /dev/zero included); these raise "Cannot
// read file "%s". Not a regular file". A file of more than `max_bytes` bytes raises "Cannot
// read file "%s". File too large" and is not read at all.
std::string ReadRegularFile(const std::u16string& path, std::size_t max_bytes);

// EInOutError "<what> "<path>". <reason of errno `code`>".
[[noreturn]] void RaiseFileError(std::u16string_view what, const std::u16string& path, int code);
// EInOutError "<what> "<path>". <reason>".
[[noreturn]] void RaiseFileError(std::u16string_view what, const std::u16string& path,
                                 std::u16string_view reason);

}  // namespace quillmere::log
