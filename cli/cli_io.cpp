#include "cli/cli_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include <QByteArray>

#include "app/core/import_file.h"
#include "app/core/qt_text.h"
#include "model/json_parallel.h"
#include "platform/encoding.h"
#include "platform/utf.h"

namespace quillmere::cli {

namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 20;
constexpr std::size_t kOutputBlock = platform::kLargeBlock;
// A UTF-16 unit takes at most three UTF-8 bytes (a surrogate pair four for two units).
constexpr std::size_t kMaxBytesPerUnit = 3;

// Standard input as a read-only stream of unknown size.
class TStandardInput final : public TStream {
 public:
  std::size_t Read(void* buffer, std::size_t count) override {
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, buffer, count);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw EReadError(StreamErrorText(u"Stream read error", errno));
    }
  }
  void Write(const void*, std::size_t) override { throw EWriteError(u"Stream write error"); }
  std::int64_t Position() const override { return 0; }
  void SetPosition(std::int64_t) override { throw EStreamError(u"Stream seek error"); }
  std::int64_t Size() const override { return -1; }
  void SetSize(std::int64_t) override { throw EStreamError(u"Stream seek error"); }
};

// Copies `source` to its end into `into`. `expected` (the size when the source knows it,
// else 0 or less) sizes the block once, so a regular file is read without regrowth.
void ReadAll(TStream& source, std::int64_t expected, TMemoryStream& into) {
  const auto start = static_cast<std::size_t>(into.Position());
  if (expected > 0) into.SetCapacity(start + static_cast<std::size_t>(expected) + 1);
  std::size_t end = start;
  for (;;) {
    const std::size_t room = into.Capacity() > end ? into.Capacity() - end : kReadChunk;
    into.SetPosition(static_cast<std::int64_t>(end));
    std::uint8_t* target = into.ReserveWrite(room);
    const std::size_t n = source.Read(target, room);
    end += n;
    into.SetSize(static_cast<std::int64_t>(end));
    if (n == 0) break;
  }
  into.SetPosition(0);
}

}  // namespace

void ReadInput(const std::string& file, TMemoryStream& into) {
  if (file == "-") {
    TStandardInput input;
    ReadAll(input, 0, into);
    return;
  }
  TFileStream input(file, TFileStream::fmOpenRead);
  ReadAll(input, input.Size(), into);
}

std::string_view TInputFile::Utf8Text() const noexcept {
  return utf::WithoutUtf8ByteOrderMark(Bytes());
}

std::unique_ptr<json::TJsonBaseObject> ParseInputDocument(const std::string& file) {
  TMemoryStream input;
  ReadInput(file, input);
  return ParseInputBytes(input);
}

std::unique_ptr<json::TJsonBaseObject> ParseInputBytes(TMemoryStream& input) {
  std::string_view bytes(reinterpret_cast<const char*>(input.Memory()),
                         static_cast<std::size_t>(input.Size()));
  // Byte-order marks of UTF-16 and UTF-32 are left to the stream reader, which decodes
  // the one and refuses the other; so is a text too long for the parser's lengths.
  const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
                     bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4));
  bytes = utf::WithoutUtf8ByteOrderMark(bytes);
  if (!utf16 &&
      bytes.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    // A large document is read by two threads (and its blocks come from chunks written
    // ahead on the second one once it is done).
    return json::ParseUtf8InParallel(bytes);
  }
  return json::TJsonBaseObject::ParseFromStream(input);
}

namespace {

// UTF-8 from a stream a block at a time, decoded as TUtf8Reader decodes all of it at once:
// each block is cut after its last complete sequence (utf::CompleteUtf8Prefix) and the
// rest carried to the next; a leading byte-order mark is skipped.
class TUtf8BlockReader final : public convert::TTextReader {
 public:
  explicit TUtf8BlockReader(TStream& source) : FSource(source), FBlock(kReadChunk) {}

  std::size_t Read(char16_t* buffer, std::size_t count) override {
    for (;;) {
      if (const std::size_t n = FDecoder.Read(buffer, count)) return n;
      if (!Refill()) return 0;
    }
  }

 private:
  // Hands the decoder the next complete run of bytes; false at the end of the source.
  bool Refill() {
    const std::size_t kept = FEnd - FDecoded;
    std::copy(FBlock.data() + FDecoded, FBlock.data() + FEnd, FBlock.data());
    FEnd = kept;
    FDecoded = 0;
    for (;;) {
      if (!FAtEnd) {
        const std::size_t n = FSource.Read(FBlock.data() + FEnd, FBlock.size() - FEnd);
        FAtEnd = n == 0;
        FEnd += n;
      }
      std::string_view bytes(FBlock.data(), FEnd);
      if (FFirst) {
        // The mark is looked for once three bytes (or the whole source) are there.
        if (bytes.size() < 3 && !FAtEnd) continue;
        FFirst = false;
        FDecoded = bytes.size() - utf::WithoutUtf8ByteOrderMark(bytes).size();
        bytes.remove_prefix(FDecoded);
      }
      if (bytes.empty() && FAtEnd) return false;
      const std::size_t take = FAtEnd ? bytes.size() : utf::CompleteUtf8Prefix(bytes);
      if (take == 0) continue;  // an unfinished sequence alone: read on
      FDecoder = convert::TUtf8Reader(bytes.substr(0, take));
      FDecoded += take;
      return true;
    }
  }

  TStream& FSource;
  std::vector<char> FBlock;
  std::size_t FEnd = 0;      // bytes read into the block
  std::size_t FDecoded = 0;  // of them, those handed to the decoder
  bool FAtEnd = false;
  bool FFirst = true;
  convert::TUtf8Reader FDecoder{std::string_view()};
};

}  // namespace

TStreamedInput::TStreamedInput(const std::string& file) : FFile(file) {
  std::error_code ec;
  if (file != "-" && std::filesystem::is_regular_file(file, ec)) {
    FStream = std::make_unique<TFileStream>(file, TFileStream::fmOpenRead);
    FLength = static_cast<std::size_t>(std::max<std::int64_t>(FStream->Size(), 0));
    return;
  }
  FWhole = std::make_unique<TInputFile>(file);
  FLength = utf::Utf16LengthOfUtf8(FWhole->Utf8Text());
}

std::unique_ptr<convert::TTextReader> TStreamedInput::Text() {
  if (!FStream) return std::make_unique<convert::TUtf8Reader>(FWhole->Utf8Text());
  FStream->SetPosition(0);
  return std::make_unique<TUtf8BlockReader>(*FStream);
}

std::string_view TStreamedInput::Bytes() {
  if (!FWhole) FWhole = std::make_unique<TInputFile>(FFile);
  return FWhole->Bytes();
}

QString DecodeInputBytes(std::string_view bytes) {
  // A view of the bytes: decoded without a copy.
  return app::DecodeImportedBytes(
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// The file is not mapped: a file cut short while it is read would end the process with
// SIGBUS; read, it ends where it was cut.
QString ReadInputText(const std::string& file) {
  const TInputFile input(file);
  return DecodeInputBytes(input.Bytes());
}

std::size_t TStandardOutput::Read(void*, std::size_t) {
  throw EReadError(u"Stream read error");
}

void TStandardOutput::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  FLastByte = bytes[count - 1];
  FWritten += static_cast<std::int64_t>(count);
  if (FMode == TMode::Writing || FMode == TMode::Staging) {
    if (FUsed + count > kOutputBlock) EndBlock();
    if (count >= kOutputBlock) {
      WriteOut(bytes, count);
      return;
    }
  }
  // Held blocks are filled to the brim.
  while (count > 0) {
    const std::size_t n = std::min(count, kOutputBlock - FUsed);
    std::copy(bytes, bytes + n, Block() + FUsed);
    FUsed += n;
    bytes += n;
    count -= n;
    if (FUsed == kOutputBlock) EndBlock();
  }
}

void TStandardOutput::Flush() {
  EndBlock();
}

void TStandardOutput::EndBlock() {
  switch (FMode) {
    case TMode::Writing:
    case TMode::Staging:
      WriteOut(FBlock.get(), FUsed);
      break;
    case TMode::Holding:
      if (FUsed == 0) break;
      FHeldBytes += FUsed;
      FHeld.emplace_back(std::move(FBlock), FUsed);
      if (FHeldBytes > FBudget) {
        FHeld.clear();
        FHeldBytes = 0;
        FMode = TMode::Dropped;
      }
      break;
    case TMode::Dropped:
      break;
  }
  FUsed = 0;
}

TStandardOutput::~TStandardOutput() {
  if (FMode == TMode::Staging) CutStaged();
}

namespace {

// Where the next write to standard output lands when that is the end of a regular file,
// to which the file can be cut back; -1 otherwise: a terminal, a pipe, a device, a file
// opened to append (another writer may add to it meanwhile), or a place before a file's
// end (the bytes after it would be lost).
std::int64_t StagingOffset() noexcept {
  struct stat status {};
  if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0 || (flags & O_APPEND) != 0) return -1;
  const off_t offset = ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
  return offset < 0 || offset != status.st_size ? -1 : static_cast<std::int64_t>(offset);
}

}  // namespace

void TStandardOutput::Hold(std::size_t budget) {
  Discard();
  Flush();  // what was written before goes out
  const std::int64_t staging_offset = StagingOffset();
  FMode = staging_offset >= 0 ? TMode::Staging : TMode::Holding;
  FStagedFrom = staging_offset;
  FBudget = budget;
  FWrittenBeforeHold = FWritten;
  FLastByteBeforeHold = FLastByte;
}

void TStandardOutput::CutStaged() noexcept {
  // Nothing can be reported from here (the destructor, or a result being replaced): a
  // failure leaves the file as long as what was written.
  if (::ftruncate(STDOUT_FILENO, static_cast<off_t>(FStagedFrom)) == 0) {
    ::lseek(STDOUT_FILENO, static_cast<off_t>(FStagedFrom), SEEK_SET);
  }
}

void TStandardOutput::Release() {
  if (FMode == TMode::Staging) {
    Flush();
    FMode = TMode::Writing;
  } else if (FMode == TMode::Holding) {
    for (const auto& [block, size] : FHeld) WriteOut(block.get(), size);
    FHeld.clear();
    FHeldBytes = 0;
    FMode = TMode::Writing;
  } else {
    Discard();
  }
}

void TStandardOutput::Discard() {
  if (FMode == TMode::Writing) return;
  if (FMode == TMode::Staging) CutStaged();
  FHeld.clear();
  FHeldBytes = 0;
  FUsed = 0;
  FWritten = FWrittenBeforeHold;
  FLastByte = FLastByteBeforeHold;
  FMode = TMode::Writing;
}

std::uint8_t* TStandardOutput::Block() {
  if (!FBlock) FBlock = platform::AllocateLargeBlock(kOutputBlock);
  return FBlock.get();
}

void TStandardOutput::WriteOut(const std::uint8_t* bytes, std::size_t count) {
  if (FColouriser) {
    FColoured.clear();
    FColouriser->Colour({reinterpret_cast<const char*>(bytes), count}, FColoured);
    WriteToDescriptor(reinterpret_cast<const std::uint8_t*>(FColoured.data()), FColoured.size());
    return;
  }
  WriteToDescriptor(bytes, count);
}

void TStandardOutput::FinishColour() {
  Flush();
  if (!FColouriser) return;
  FColoured.clear();
  FColouriser->Finish(FColoured);
  WriteToDescriptor(reinterpret_cast<const std::uint8_t*>(FColoured.data()), FColoured.size());
}

void TStandardOutput::WriteToDescriptor(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EWriteError(StreamErrorText(u"Stream write error", errno));
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
}

void TStandardOutput::SetPosition(std::int64_t) {
  throw EStreamError(u"Stream seek error");
}

void TStandardOutput::SetSize(std::int64_t) {
  throw EStreamError(u"Stream seek error");
}

void TStandardOutput::WriteText(std::u16string_view text) {
  const TEncoding& utf8 = *TEncoding::UTF8();
  // Encoded straight into the block, as many units at a time as surely fit.
  while (!text.empty()) {
    std::size_t room = (kOutputBlock - FUsed) / kMaxBytesPerUnit;
    if (room < 2) {
      Flush();
      room = kOutputBlock / kMaxBytesPerUnit;
    }
    std::size_t units = std::min(text.size(), room);
    // A surrogate pair is encoded whole: never end a block between its two halves.
    if (units < text.size() && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) --units;
    std::uint8_t* target = Block() + FUsed;
    const std::size_t bytes = utf8.GetBytes(text.substr(0, units), target);
    if (bytes > 0) {
      FLastByte = target[bytes - 1];
      FWritten += static_cast<std::int64_t>(bytes);
      FUsed += bytes;
    }
    text.remove_prefix(units);
  }
}

void TStandardOutput::WriteText(const QString& text) {
  WriteText(app::U16View(text));
}

void TStandardOutput::FinishTextForTerminal() {
  if (FWritten > 0 && FLastByte != '\n' && ::isatty(STDOUT_FILENO) == 1) Write("\n", 1);
  Flush();
}

}  // namespace quillmere::cli
