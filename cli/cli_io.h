// Standard input and output of quillmere-cli.
//
// Input is read whole into memory, or, for the conversions that read a file once from start
// to end, a block at a time (TStreamedInput); output goes to standard output as it is produced, in
// blocks, so that a large result is never held a second time as UTF-8, or is held in
// blocks until it is complete (TStandardOutput::Hold). Both are used by one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

#include "cli/json_colour.h"
#include "convert/text_io.h"
#include "model/json_base.h"
#include "platform/large_pages.h"
#include "platform/stream.h"

namespace quillmere::cli {

// Reads the whole of `file` ("-" for standard input) into `into`, at its position, and
// leaves the position at 0. The file is opened once; files that cannot tell their size
// (pipes, FIFOs, terminals) are read to their end all the same, and a file that shrinks
// or grows meanwhile is read to where it ends. Raises EFOpenError "Cannot open file "<file>".
// <reason>" and EReadError "Stream read error. <reason>".
void ReadInput(const std::string& file, TMemoryStream& into);

// The whole of `file` read into memory by ReadInput, for conversions that read its bytes
// (and may read them twice) rather than its decoded text.
class TInputFile {
 public:
  explicit TInputFile(const std::string& file) { ReadInput(file, FBytes); }

  std::size_t Size() const noexcept { return static_cast<std::size_t>(FBytes.Size()); }
  std::string_view Bytes() const noexcept {
    return {reinterpret_cast<const char*>(FBytes.Memory()), Size()};
  }
  // The bytes as the viewer imports them: UTF-8, a leading byte-order mark skipped.
  std::string_view Utf8Text() const noexcept;

 private:
  TMemoryStream FBytes;
};

// The text of `file` for the conversions that read it once from start to end. A regular
// file is read a block at a time, so that its bytes are never held whole (nor page-faulted
// into fresh memory); standard input, pipes and FIFOs, which cannot be read twice, are read
// whole first (TInputFile). Errors as ReadInput.
class TStreamedInput {
 public:
  explicit TStreamedInput(const std::string& file);

  // A bound of the text's length in UTF-16 units for the converters' output limits: its
  // size in bytes for a file read in blocks (never less than its units), the exact count
  // for input read whole.
  std::size_t Length() const noexcept { return FLength; }
  // A reader of the text from its beginning (a leading UTF-8 byte-order mark skipped),
  // giving exactly what TUtf8Reader gives over the whole bytes. Each call starts again
  // from the beginning; an earlier reader must not be used after it.
  std::unique_ptr<convert::TTextReader> Text();
  // The whole bytes, read into memory on the first call (for the rare text that has to be
  // decoded whole).
  std::string_view Bytes();

 private:
  std::string FFile;
  std::unique_ptr<TFileStream> FStream;  // a regular file, read in blocks
  std::unique_ptr<TInputFile> FWhole;    // input held whole
  std::size_t FLength = 0;
};

// `bytes` decoded as UTF-8 text, a leading byte-order mark skipped, exactly as the viewer
// imports a file.
QString DecodeInputBytes(std::string_view bytes);

// The whole of `file` decoded as DecodeInputBytes does. The bytes are released before this
// returns. Errors as ReadInput.
QString ReadInputText(const std::string& file);

// The document model of the bytes of `file` ("-" for standard input), as
// TJsonBaseObject::ParseFromStream reads them (byte-order marks decide the encoding); null
// for blank input. Text in UTF-8 is parsed from the bytes read, without a second copy. The
// bytes are released before this returns. Errors as ReadInput and the parser's.
std::unique_ptr<json::TJsonBaseObject> ParseInputDocument(const std::string& file);
// The same for bytes ReadInput has read into `input` (at position 0).
std::unique_ptr<json::TJsonBaseObject> ParseInputBytes(TMemoryStream& input);

// Standard output as a write-only stream, gathered into blocks of 2 MiB before they go to
// the file descriptor (a block that size or larger goes straight through). Flush writes
// what is gathered; the destructor drops it, so a result cut short by an error is never
// completed. A failed write raises EWriteError "Stream write error. <reason>" (the
// system's, such as "No space left on device"); seeking raises EStreamError.
//
// While held (Hold), nothing goes to the file descriptor: the blocks are kept until
// Release writes them, or, once they pass a budget, dropped, and from then on what is
// written is only counted; the caller then writes the result again after Release. When
// standard output is the end of a regular file (not opened to append), a held result is
// written to it as it comes instead, and cut off again (the file truncated to where the result
// began) by Discard or by the destructor if it was not released: the file ends the same
// either way, and a result of any size costs no memory.
class TStandardOutput final : public TStream {
 public:
  TStandardOutput() = default;
  TStandardOutput(const TStandardOutput&) = delete;
  TStandardOutput& operator=(const TStandardOutput&) = delete;
  ~TStandardOutput() override;

  // Holds what is written from now on, up to `budget` bytes (see above). Anything held
  // before is dropped.
  void Hold(std::size_t budget);
  // True when what was held passed the budget and was dropped.
  bool Dropped() const noexcept { return FMode == TMode::Dropped; }
  // Writes out what is held (nothing after a drop: the byte count and last byte are then
  // those from before Hold) and goes back to writing as the text comes.
  void Release();
  // Drops what is held and goes back to writing as the text comes, as Release after a
  // drop does.
  void Discard();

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

  // Colours what goes to the file descriptor from now on as JSON (TJsonColouriser). Without
  // it the bytes go out untouched, with no cost beyond one test per block.
  void ColourJson() { FColouriser = std::make_unique<TJsonColouriser>(); }
  // Flushes, and writes out what the colouriser still holds: the end of the output.
  void FinishColour();

 private:
  // Staging: held, but written to a regular file as it comes (see above).
  enum class TMode : std::uint8_t { Writing, Holding, Dropped, Staging };

  // Truncates standard output back to where the staged result began.
  void CutStaged() noexcept;

  void WriteOut(const std::uint8_t* bytes, std::size_t count);
  void WriteToDescriptor(const std::uint8_t* bytes, std::size_t count);
  // The gathered block is full or must go: written, held or dropped by the mode.
  void EndBlock();

  std::int64_t FWritten = 0;
  std::uint8_t FLastByte = 0;
  // The block gathered for the next write, allocated when first used.
  std::uint8_t* Block();

  platform::TLargeBlock FBlock;
  std::size_t FUsed = 0;

  TMode FMode = TMode::Writing;
  std::vector<std::pair<platform::TLargeBlock, std::size_t>> FHeld;
  std::size_t FHeldBytes = 0;
  std::size_t FBudget = 0;
  std::int64_t FWrittenBeforeHold = 0;
  std::uint8_t FLastByteBeforeHold = 0;
  std::int64_t FStagedFrom = 0;  // the file's offset where a staged result began

  std::unique_ptr<TJsonColouriser> FColouriser;
  std::string FColoured;  // a block with its colours
};

// UTF-16 text handed to standard output as UTF-8 (TStandardOutput::WriteText), a surrogate
// pair split between two writes encoded whole: the sink of the converters' sink forms.
// Finish writes a high surrogate still waiting for its pair.
class TOutputText final : public convert::TPairJoiningWriter {
 public:
  explicit TOutputText(TStandardOutput& out) : FOut(out) {}

 protected:
  void WriteWhole(std::u16string_view text) override { FOut.WriteText(text); }

 private:
  TStandardOutput& FOut;
};

}  // namespace quillmere::cli
