// Byte streams: the stream interface, a file stream and a growable memory stream.
//
// A stream has a position and a size in bytes; reading and writing start at the position
// and move it. Errors are exceptions deriving from EInOutError:
//   EFOpenError   "Cannot open file "<name>". <reason>"
//   EFCreateError "Cannot create file "<name>". <reason>"
//   EReadError    "Stream read error"   (ReadBuffer got fewer bytes than asked)
//   EWriteError   "Stream write error"  (a write failed or wrote fewer bytes)
// where the system failed a read or write, its reason follows: "Stream write error. No
// space left on device" (StreamErrorText). Streams are single-threaded objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/exception.h"

namespace quillmere {

class EStreamError : public EInOutError {
 public:
  using EInOutError::EInOutError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// `what` and, when `error` (an errno value) is not 0, ". " and the system's text for it.
std::u16string StreamErrorText(std::u16string_view what, int error);

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Reads up to `count` bytes at the position; returns the number read (0 at the end).
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes `count` bytes at the position; raises EWriteError when that fails.
  virtual void Write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Position() const = 0;
  virtual void SetPosition(std::int64_t position) = 0;
  virtual std::int64_t Size() const = 0;
  // Truncates or extends the stream; the position stays unless it lies beyond the end.
  virtual void SetSize(std::int64_t size) = 0;

  // Reads exactly `count` bytes or raises EReadError.
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count) { Write(buffer, count); }
};

// A file opened for reading or created (truncated) for writing. Standard C++ offers no
// share modes, so "other writers denied" is not enforced; writers that must not disturb
// readers write a new file and rename it over the old one (see SaveToFile).
class TFileStream final : public TStream {
 public:
  // fmCreateNew creates a file that must not exist yet (EFCreateError otherwise).
  enum TMode { fmOpenRead, fmCreate, fmCreateNew };
  // Raises EFOpenError (fmOpenRead) or EFCreateError (the others), naming `ReportName`
  // when given, else `FileName`.
  TFileStream(const std::string& file_name, TMode mode, const std::string* report_name = nullptr);
  ~TFileStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  std::int64_t Position() const override;
  void SetPosition(std::int64_t position) override;
  std::int64_t Size() const override;
  void SetSize(std::int64_t size) override;
  // Flushes and closes the file, raising EWriteError (with the system's reason) when
  // buffered data cannot be written. The destructor closes silently.
  void Close();

 private:
  std::FILE* FFile = nullptr;
};

// A stream over one growable block of memory. Memory() is valid until the next write,
// SetSize or SetCapacity. Derived classes choose where the block lives by overriding
// Realloc; the block of this class comes from malloc.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  std::int64_t Position() const override { return FPosition; }
  void SetPosition(std::int64_t position) override;
  std::int64_t Size() const override { return FSize; }
  void SetSize(std::int64_t size) override;

  std::uint8_t* Memory() const noexcept { return FMemory; }
  // Makes room for `count` bytes at the position, moves the size (if it grows) and the
  // position past them, and returns where they go. The caller must write all of them
  // before anything else uses the stream (they are not cleared).
  std::uint8_t* ReserveWrite(std::size_t count);
  std::size_t Capacity() const noexcept { return FCapacity; }
  // Resizes the block to `capacity` bytes or more, as Realloc decides (the size is cut when
  // it exceeds the new capacity).
  void SetCapacity(std::size_t capacity);
  // Whether the block holds plain allocated storage that may be viewed as other types
  // (UTF-16 units); false for blocks that live inside typed objects such as strings.
  virtual bool IsUntypedStorage() const noexcept { return true; }

 protected:
  // Resizes the block for a capacity of at least `NewCapacity` bytes and returns it (null
  // for 0); may set `NewCapacity` higher. Raises std::bad_alloc. Content below the old
  // capacity is kept.
  virtual std::uint8_t* Realloc(std::size_t& new_capacity);
  // Lets a derived destructor release its block while the object is still whole.
  void ReleaseMemory() noexcept;

 private:
  std::uint8_t* FMemory = nullptr;
  std::size_t FCapacity = 0;
  std::int64_t FSize = 0;
  std::int64_t FPosition = 0;
};

}  // namespace quillmere
