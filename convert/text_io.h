// Text sources and text sinks: the streams that the text reader reads from and the text
// writer writes to. Both move UTF-16 text in chunks.
//
// Sources and sinks are single-threaded objects.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace quillmere::convert {

// A source of UTF-16 text read in chunks.
class TTextReader {
 public:
  virtual ~TTextReader() = default;
  // Copies up to `count` characters into `buffer` and returns how many it copied; 0 means
  // the end of the text (and only then). Raises what the source raises.
  virtual std::size_t Read(char16_t* buffer, std::size_t count) = 0;
  // Releases the source; Read then returns 0.
  virtual void Close() {}
};

// A source over a string. The text is not copied: it must stay valid and unchanged for as
// long as the reader reads it.
class TStringReader : public TTextReader {
 public:
  explicit TStringReader(std::u16string_view text) : FText(text) {}
  std::size_t Read(char16_t* buffer, std::size_t count) override;
  void Close() override { FText = {}; }

 private:
  std::u16string_view FText;
};

// A source over UTF-8 bytes, decoded chunk by chunk as they are read: the text read is
// exactly what utf::DecodeUtf8 makes of all the bytes at once (malformed sequences
// included), however the reads are sized. The bytes are not copied: they must stay valid
// and unchanged for as long as the reader reads them.
class TUtf8Reader : public TTextReader {
 public:
  explicit TUtf8Reader(std::string_view bytes) : FBytes(bytes) {}
  std::size_t Read(char16_t* buffer, std::size_t count) override;
  void Close() override;

 private:
  std::size_t Decode(std::size_t bytes, char16_t* out);

  std::string_view FBytes;
  std::u16string FPending;  // units decoded ahead when a read had too little room
  std::size_t FPendingUsed = 0;
};

// A sink of UTF-16 text.
class TTextWriter {
 public:
  virtual ~TTextWriter() = default;
  // Appends `text`. Raises what the sink raises.
  virtual void Write(std::u16string_view text) = 0;
  virtual void Flush() {}
  virtual void Close() {}
};

// A sink appending to a string it does not own (the string builder of its owner), which
// must outlive it. Appending past `limit` characters raises EOutOfMemory
// (platform/out_of_memory.h) and leaves the string as it was.
class TStringWriter : public TTextWriter {
 public:
  explicit TStringWriter(std::u16string& builder,
                         std::size_t limit = std::numeric_limits<std::size_t>::max())
      : FBuilder(builder), FLimit(limit) {}
  void Write(std::u16string_view text) override;

 private:
  std::u16string& FBuilder;
  std::size_t FLimit;
};

// A sink passing the text on to another, `target`, which must outlive it. Passing more than
// `limit` characters in all raises EOutOfMemory, and the piece that would pass the limit is
// not passed on. Flush is passed on; Close is not (the target is its owner's).
class TLimitedWriter : public TTextWriter {
 public:
  TLimitedWriter(TTextWriter& target, std::size_t limit) : FTarget(target), FLimit(limit) {}
  void Write(std::u16string_view text) override;
  void Flush() override { FTarget.Flush(); }

 private:
  TTextWriter& FTarget;
  std::size_t FLimit;
  std::size_t FUnits = 0;
};

// A base for sinks that encode each piece of text on its own (into UTF-8): the text is
// handed on through WriteWhole in pieces that never end between the two halves of a
// surrogate pair, so that a pair split between two writes is encoded whole. A high
// surrogate at the end of a write waits for the next one, or for Finish.
class TPairJoiningWriter : public TTextWriter {
 public:
  void Write(std::u16string_view text) override;
  // Hands on a high surrogate still waiting for its pair.
  void Finish();

 protected:
  virtual void WriteWhole(std::u16string_view text) = 0;

 private:
  char16_t FHigh = 0;  // a high surrogate waiting, or 0
};

// A sink appending the UTF-8 form of the text (as TEncoding::UTF8 gives it for the whole
// text) to a string it does not own, which must outlive it. Writing past `limit`
// characters (UTF-16 units) raises EOutOfMemory and leaves the string as it was.
class TUtf8StringWriter : public TPairJoiningWriter {
 public:
  explicit TUtf8StringWriter(std::string& builder,
                             std::size_t limit = std::numeric_limits<std::size_t>::max())
      : FBuilder(builder), FLimit(limit) {}
  void Write(std::u16string_view text) override;

 protected:
  void WriteWhole(std::u16string_view text) override;

 private:
  std::string& FBuilder;
  std::size_t FLimit;
  std::size_t FUnits = 0;
};

}  // namespace quillmere::convert
