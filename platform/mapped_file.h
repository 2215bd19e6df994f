// A whole file mapped read-only into memory.
//
// TMappedFile maps a regular file of any size (64-bit lengths) with MAP_PRIVATE and unmaps
// it when it goes. The bytes are those of the file when it was mapped as long as nobody
// writes it meanwhile; a file cut short under a mapping ends the process with SIGBUS on
// the first read past its new end, which a caller that cannot rule this out must avoid by
// reading a copy. An empty file maps to an empty span (no mapping is made).
//
// Errors: EInOutError naming the file and the system's reason ("Cannot open file "x": No
// such file or directory", "... is not a regular file", "Cannot map file ...").
//
// Thread safety: the bytes may be read from any number of threads; the advice calls and
// the move operations are for the owner's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quillmere::platform {

class TMappedFile {
 public:
  // Maps the file at `path` (UTF-8 on POSIX systems).
  explicit TMappedFile(const std::string& path);
  ~TMappedFile();
  TMappedFile(TMappedFile&& other) noexcept;
  TMappedFile& operator=(TMappedFile&& other) noexcept;
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  std::span<const std::uint8_t> Bytes() const noexcept { return {FData, FSize}; }
  std::uint64_t Size() const noexcept { return FSize; }

  // Tells the system that the bytes will be read from start to end (read ahead, drop
  // behind), or at random again. Advice only: failures are ignored.
  void AdviseSequential() const noexcept;
  void AdviseRandom() const noexcept;

 private:
  void Release() noexcept;

  const std::uint8_t* FData = nullptr;
  std::size_t FSize = 0;
};

}  // namespace quillmere::platform
