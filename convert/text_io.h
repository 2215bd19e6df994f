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

}  // namespace quillmere::convert
