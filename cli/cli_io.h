// Standard input and output of quillmere-cli.
//
// Input is read whole into memory; output goes to standard output as it is produced, in
// blocks, so that a large result is never held a second time as UTF-8. Both are used by
// one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <QString>

#include "model/json_base.h"
#include "platform/stream.h"

namespace quillmere::cli {

// Reads the whole of `file` ("-" for standard input) into `into`, at its position, and
// leaves the position at 0. The file is opened once; files that cannot tell their size
// (pipes, FIFOs, terminals) are read to their end all the same, and a file that shrinks
// or grows meanwhile is read to where it ends. Raises EFOpenError "Cannot open file "<file>".
// <reason>" and EReadError "Stream read error. <reason>".
void ReadInput(const std::string& file, TMemoryStream& into);

// The whole of `file` decoded as UTF-8 text, a leading byte-order mark skipped, exactly as
// the viewer imports a file. The bytes are released before this returns. Errors as
// ReadInput.
QString ReadInputText(const std::string& file);

// The document model of the bytes of `file` ("-" for standard input), as
// TJsonBaseObject::ParseFromStream reads them (byte-order marks decide the encoding); null
// for blank input. Text in UTF-8 is parsed from the bytes read, without a second copy. The
// bytes are released before this returns. Errors as ReadInput and the parser's.
std::unique_ptr<json::TJsonBaseObject> ParseInputDocument(const std::string& file);

// TConverters::JsonReformat of ReadInputText's text, in UTF-8: the bytes decoded chunk by
// chunk as the reformatter reads them, so that neither the input nor the result is ever held as
// UTF-16 text. Errors as ReadInput and JsonReformat's.
std::string ReformatInput(const std::string& file, bool indented);

// Standard output as a write-only stream, gathered into blocks of 1 MiB before they go to
// the file descriptor (a block that size or larger goes straight through). Flush writes
// what is gathered; the destructor drops it, so a result cut short by an error is never
// completed. A failed write raises EWriteError "Stream write error. <reason>" (the
// system's, such as "No space left on device"); seeking raises EStreamError.
class TStandardOutput final : public TStream {
 public:
  TStandardOutput() = default;

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  std::int64_t Position() const override { return FWritten; }
  void SetPosition(std::int64_t position) override;
  std::int64_t Size() const override { return FWritten; }
  void SetSize(std::int64_t size) override;

  // UTF-16 text as UTF-8 (lone surrogates in their three-byte form, as every writer of
  // the libraries does), encoded and written a block at a time.
  void WriteText(std::u16string_view text);
  void WriteText(const QString& text);
  void WriteBytes(std::span<const std::uint8_t> bytes) { Write(bytes.data(), bytes.size()); }

  // Ends a text result for a person reading it: one line feed when standard output is a
  // terminal and something was written that does not end in one. Nothing otherwise, so
  // the bytes in a pipe or file are exactly the result. Then flushes.
  void FinishTextForTerminal();
  // Writes out what is gathered.
  void Flush();

 private:
  void WriteOut(const std::uint8_t* bytes, std::size_t count);

  std::int64_t FWritten = 0;
  std::uint8_t FLastByte = 0;
  // The block gathered for the next write, allocated when first used.
  std::uint8_t* Block();

  std::unique_ptr<std::uint8_t[]> FBlock;
  std::size_t FUsed = 0;
};

}  // namespace quillmere::cli
