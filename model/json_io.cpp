// The entry points of TJsonBaseObject that read and write text: strings, UTF-8, byte
// arrays, streams, files and line lists. Reading goes through the readers of
// json_reader.h, writing through the writer of json_writer.h.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_errors.h"
#include "model/json_object.h"
#include "model/json_parse_steps.h"
#include "model/json_reader.h"
#include "model/json_streams.h"
#include "model/json_writer.h"
#include "platform/encoding.h"
#include "platform/file_path.h"
#include "platform/stream.h"
#include "platform/string_list.h"
#include "platform/utf.h"

namespace quillmere::json {

// =======================================================================================
// Parsing text
// =======================================================================================

std::unique_ptr<TJsonBaseObject> TJsonBaseObject::Parse(const char16_t* s, std::int32_t len,
                                                        TJsonReaderProgressRec* progress) {
  len = LengthOf(s, len);
  std::unique_ptr<TJsonBaseObject> result = NewContainerFor(s, len);
  if (result != nullptr) result->FromJSON(s, len, progress);
  return result;
}

std::unique_ptr<TJsonBaseObject> TJsonBaseObject::Parse(std::u16string_view s,
                                                        TJsonReaderProgressRec* progress) {
  return Parse(s.data(), CheckedLength(s.size()), progress);
}

void TJsonBaseObject::FromJSON(const char16_t* s, std::int32_t len,
                               TJsonReaderProgressRec* progress) {
  len = LengthOf(s, len);
  TStringJsonReader reader(s, len, progress);
  RunReader(reader, *this);
}

void TJsonBaseObject::FromJSON(std::u16string_view s, TJsonReaderProgressRec* progress) {
  FromJSON(s.data(), CheckedLength(s.size()), progress);
}

std::unique_ptr<TJsonBaseObject> TJsonBaseObject::ParseUtf8Bytes(const std::uint8_t* s,
                                                                 std::int32_t len,
                                                                 TJsonReaderProgressRec* progress) {
  len = LengthOf(s, len);
  std::unique_ptr<TJsonBaseObject> result = NewContainerFor(s, len);
  if (result != nullptr) result->FromUtf8JSON(s, len, progress);
  return result;
}

std::unique_ptr<TJsonBaseObject> TJsonBaseObject::ParseUtf8(const char* s, std::int32_t len,
                                                            TJsonReaderProgressRec* progress) {
  return ParseUtf8Bytes(reinterpret_cast<const std::uint8_t*>(s), len, progress);
}

std::unique_ptr<TJsonBaseObject> TJsonBaseObject::ParseUtf8(std::string_view s,
                                                            TJsonReaderProgressRec* progress) {
  return ParseUtf8Bytes(reinterpret_cast<const std::uint8_t*>(s.data()), CheckedLength(s.size()),
                        progress);
}

void TJsonBaseObject::FromUtf8JSON(const std::uint8_t* s, std::int32_t len,
                                   TJsonReaderProgressRec* progress) {
  len = LengthOf(s, len);
  TUtf8JsonReader reader(s, len, progress);
  RunReader(reader, *this);
}

void TJsonBaseObject::FromUtf8JSON(const char* s, std::int32_t len,
                                   TJsonReaderProgressRec* progress) {
  FromUtf8JSON(reinterpret_cast<const std::uint8_t*>(s), len, progress);
}

void TJsonBaseObject::FromUtf8JSON(std::string_view s, TJsonReaderProgressRec* progress) {
  FromUtf8JSON(reinterpret_cast<const std::uint8_t*>(s.data()), CheckedLength(s.size()), progress);
}

std::unique_ptr<TJsonBaseObject> TJsonBaseObject::Parse(const TBytes& bytes,
                                                        const TEncoding* encoding,
                                                        std::int32_t byte_index,
                                                        std::int32_t byte_count,
                                                        TJsonReaderProgressRec* progress) {
  const auto length = static_cast<std::int64_t>(bytes.size());
  if (byte_count == -1) byte_count = static_cast<std::int32_t>(length - byte_index);
  if (byte_count <= 0 || byte_index < 0 ||
      static_cast<std::int64_t>(byte_index) + byte_count > length) {
    return nullptr;
  }
  const std::uint8_t* first = bytes.data() + byte_index;
  if (encoding == nullptr || encoding == TEncoding::UTF8()) {
    return ParseUtf8Bytes(first, byte_count, progress);
  }
  // Any other encoding (UTF-16 little-endian included: a byte array gives no alignment to
  // view it as units in place) is decoded to a string first.
  const std::span<const std::uint8_t> encoded(first, static_cast<std::size_t>(byte_count));
  std::u16string text(encoding->GetCharCount(encoded), u'\0');
  text.resize(encoding->GetChars(encoded, text.data()));
  if (encoding == TEncoding::Unicode() && byte_count % 2 != 0) text.pop_back();  // odd byte
  return Parse(std::u16string_view(text), progress);
}

// =======================================================================================
// Streams and files
// =======================================================================================

namespace {

// The bytes of a stream prepared for parsing.
struct TStreamInfo {
  const std::uint8_t* Buffer = nullptr;
  std::ptrdiff_t Size = 0;
  std::unique_ptr<std::uint8_t[]> AllocationBase;  // a block of our own, or null
  bool Untyped = true;                             // may be viewed as UTF-16 units
};

// Reads the stream from its position to its end; a null `Encoding` is settled by the
// byte-order mark, which is then skipped.
// Reads a stream that cannot tell its size or position (a pipe, a terminal) to its end.
std::int64_t ReadToEnd(TStream& stream, std::unique_ptr<std::uint8_t[]>& buffer) {
  std::size_t capacity = 0;
  std::size_t size = 0;
  for (;;) {
    if (size == capacity) {
      const std::size_t grown = capacity == 0 ? 65536 : capacity * 2;
      auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(grown);
      if (size > 0) std::memcpy(bigger.get(), buffer.get(), size);
      buffer = std::move(bigger);
      capacity = grown;
    }
    const std::size_t got = stream.Read(buffer.get() + size, capacity - size);
    if (got == 0) return static_cast<std::int64_t>(size);
    size += got;
  }
}

void ReadStreamBytes(TStream& stream, const TEncoding*& encoding, TStreamInfo& info) {
  const std::int64_t position = stream.Position();
  const std::int64_t end = stream.Size();
  info = TStreamInfo();
  std::int64_t size = end - position;
  const std::uint8_t* data = nullptr;
  if (position < 0 || end < 0) {
    size = ReadToEnd(stream, info.AllocationBase);
    data = info.AllocationBase.get();
  } else if (size > 0) {
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
      data = memory->Memory() + position;
      info.Untyped = memory->IsUntypedStorage();
      stream.SetPosition(position + size);
    } else {
      info.AllocationBase =
          std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
      stream.ReadBuffer(info.AllocationBase.get(), static_cast<std::size_t>(size));
      data = info.AllocationBase.get();
    }
  }
  std::int64_t mark = 0;
  if (encoding == nullptr) {
    encoding = TEncoding::UTF8();
    if (size >= 2) {
      const std::uint8_t* b = data;
      if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        mark = 3;
      } else if (b[0] == 0xFF && b[1] == 0xFE) {
        if (size >= 4 && b[2] == 0 && b[3] == 0) {
          throw EJsonException(u"File encoding is not supported");
        }
        encoding = TEncoding::Unicode();
        mark = 2;
      } else if (b[0] == 0xFE && b[1] == 0xFF) {
        encoding = TEncoding::BigEndianUnicode();
        mark = 2;
      } else if (size >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        throw EJsonException(u"File encoding is not supported");
      }
    }
  }
  info.Buffer = data == nullptr ? nullptr : data + mark;
  info.Size = static_cast<std::ptrdiff_t>(size - mark);
}

// Decodes bytes of any other encoding to a string; the platform's encoding error when
// there are bytes but no text comes out.
std::u16string DecodeOther(const TEncoding& encoding, const TStreamInfo& info) {
  const std::span<const std::uint8_t> bytes(info.Buffer, static_cast<std::size_t>(info.Size));
  std::u16string text(encoding.GetCharCount(bytes), u'\0');
  if (text.empty() && info.Size > 0) TEncoding::RaiseNoMapping();
  text.resize(encoding.GetChars(bytes, text.data()));
  return text;
}

// The units of UTF-16 little-endian bytes: viewed in place when the storage allows it
// (aligned, untyped, little-endian host), else copied into `copy`.
std::u16string_view Utf16Units(const TStreamInfo& info, std::u16string& copy) {
  const auto units = static_cast<std::size_t>(info.Size / 2);
  if constexpr (std::endian::native == std::endian::little) {
    if (info.Untyped && reinterpret_cast<std::uintptr_t>(info.Buffer) % alignof(char16_t) == 0) {
      return {reinterpret_cast<const char16_t*>(info.Buffer), units};
    }
  }
  copy.resize(units);
  for (std::size_t i = 0; i < units; ++i) {
    copy[i] = static_cast<char16_t>(info.Buffer[2 * i] | (info.Buffer[2 * i + 1] << 8));
  }
  return copy;
}

}  // namespace

std::unique_ptr<TJsonBaseObject> TJsonBaseObject::ParseFromStream(
    TStream& stream, const TEncoding* encoding, bool /*Utf8WithoutBOM*/,
    TJsonReaderProgressRec* progress) {
  TStreamInfo info;
  ReadStreamBytes(stream, encoding, info);
  if (encoding == TEncoding::UTF8()) {
    return ParseUtf8Bytes(info.Buffer, CheckedLength(static_cast<std::size_t>(info.Size)),
                          progress);
  }
  if (encoding == TEncoding::Unicode()) {
    std::u16string copy;
    const std::u16string_view units = Utf16Units(info, copy);
    return Parse(units.data(), CheckedLength(units.size()), progress);
  }
  std::u16string text = DecodeOther(*encoding, info);
  info.AllocationBase.reset();
  return Parse(text.data(), CheckedLength(text.size()), progress);
}

void TJsonBaseObject::LoadFromStream(TStream& stream, const TEncoding* encoding,
                                     bool /*Utf8WithoutBOM*/, TJsonReaderProgressRec* progress) {
  TStreamInfo info;
  ReadStreamBytes(stream, encoding, info);
  if (encoding == TEncoding::UTF8()) {
    // A null pointer with length 0 is no text; the reader still needs a valid empty range.
    static constexpr std::uint8_t kEmpty = 0;
    FromUtf8JSON(info.Buffer == nullptr ? &kEmpty : info.Buffer,
                 CheckedLength(static_cast<std::size_t>(info.Size)), progress);
    return;
  }
  std::u16string copy;
  std::u16string_view units;
  if (encoding == TEncoding::Unicode()) {
    units = Utf16Units(info, copy);
  } else {
    copy = DecodeOther(*encoding, info);
    info.AllocationBase.reset();
    units = copy;
  }
  static constexpr char16_t kEmptyText = 0;
  FromJSON(units.data() == nullptr ? &kEmptyText : units.data(), CheckedLength(units.size()),
           progress);
}

std::unique_ptr<TJsonBaseObject> TJsonBaseObject::ParseFromFile(const std::string& file_name,
                                                                bool utf8_without_bom,
                                                                TJsonReaderProgressRec* progress) {
  TFileStream stream(file_name, TFileStream::fmOpenRead);
  return ParseFromStream(stream, nullptr, utf8_without_bom, progress);
}

void TJsonBaseObject::LoadFromFile(const std::string& file_name, bool utf8_without_bom,
                                   TJsonReaderProgressRec* progress) {
  TFileStream stream(file_name, TFileStream::fmOpenRead);
  LoadFromStream(stream, nullptr, utf8_without_bom, progress);
}

// =======================================================================================
// Writing
// =======================================================================================

void TJsonBaseObject::SaveToStream(TStream& stream, bool compact, const TEncoding* encoding,
                                   bool utf8_without_bom) const {
  const bool utf8 = encoding == nullptr || encoding == TEncoding::UTF8();
  if (!utf8_without_bom || !utf8) {
    if (encoding == nullptr) encoding = TEncoding::UTF8();
    const std::span<const std::uint8_t> mark = encoding->GetPreamble();
    if (!mark.empty()) stream.WriteBuffer(mark.data(), mark.size());
  } else {
    encoding = TEncoding::UTF8();
  }
  TJsonOutputWriter writer;
  writer.Start(compact, &stream, encoding, nullptr);
  try {
    WriteTo(writer);
  } catch (...) {
    try {
      writer.Finish();
    } catch (...) {
      // The first error is the one to report.
    }
    throw;
  }
  writer.Finish();
}

void TJsonBaseObject::SaveToFile(const std::string& file_name, bool compact,
                                 const TEncoding* encoding, bool utf8_without_bom) const {
  // The text goes to a new file in the same folder first, so that the rename that replaces
  // the target stays within one file system and is atomic; a failure before it leaves the
  // previous file as it was. A symbolic link is followed, so the file it names is replaced
  // and the link stays.
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target = fs::weakly_canonical(platform::PathFromUtf8(file_name), ec);
  if (ec) target = platform::PathFromUtf8(file_name);
  const fs::file_status existing = fs::status(target, ec);
  if (!ec && fs::exists(existing) && !fs::is_regular_file(existing) &&
      !fs::is_directory(existing)) {
    // A device, pipe or socket is no file that a new one could replace: renaming over it
    // would put a plain file in its place. The text goes into it directly.
    TFileStream stream(file_name, TFileStream::fmCreate);
    SaveToStream(stream, compact, encoding, utf8_without_bom);
    stream.Close();
    return;
  }
  std::random_device entropy;
  fs::path temporary;
  std::unique_ptr<TFileStream> stream;
  for (int attempt = 0; stream == nullptr; ++attempt) {
    temporary = target;
    temporary += ".tmp" + std::to_string(entropy());
    try {
      // Created exclusively: a file of that name that happens to exist is never touched.
      stream = std::make_unique<TFileStream>(platform::PathToUtf8(temporary),
                                             TFileStream::fmCreateNew, &file_name);
    } catch (const EFCreateError&) {
      if (attempt >= 8 || !fs::exists(temporary, ec)) throw;
    }
  }
  try {
    SaveToStream(*stream, compact, encoding, utf8_without_bom);
    stream->Close();
    // The new file keeps the permissions of the one it replaces.
    const fs::file_status previous = fs::status(target, ec);
    if (!ec && fs::is_regular_file(previous)) {
      fs::permissions(temporary, previous.permissions(), fs::perm_options::replace, ec);
    }
    fs::rename(temporary, target, ec);
    if (ec) {
      throw EFCreateError(u"Cannot create file \"" + utf::Utf8ToUtf16(file_name) + u"\". " +
                          utf::Utf8ToUtf16(ec.message()));
    }
  } catch (...) {
    stream.reset();
    fs::remove(temporary, ec);
    throw;
  }
}

void TJsonBaseObject::SaveToLines(TStringList& lines) const {
  TJsonOutputWriter writer;
  writer.Start(false, nullptr, nullptr, &lines);
  try {
    WriteTo(writer);
  } catch (...) {
    writer.FinishLines();
    throw;
  }
  writer.FinishLines();
}

std::string TJsonBaseObject::ToUtf8JSON(bool compact) const {
  if (compact) return WriteCompactUtf8(*this);
  TJsonUTF8StringStream stream;
  SaveToStream(stream, compact, nullptr, true);
  return stream.TakeDataString();
}

void TJsonBaseObject::ToUtf8JSON(TBytes& bytes, bool compact) const {
  TJsonBytesStream stream;
  SaveToStream(stream, compact, nullptr, true);
  bytes = stream.TakeBytes();
}

// =======================================================================================
// The two memory streams
// =======================================================================================

std::uint8_t* TJsonUTF8StringStream::Realloc(std::size_t& new_capacity) {
  if (new_capacity == Capacity()) return Memory();
  if (new_capacity == 0) {
    std::string().swap(FDataString);
    return nullptr;
  }
  new_capacity = std::max(2 * FDataString.size(), new_capacity);
  FDataString.resize(new_capacity);
  return reinterpret_cast<std::uint8_t*>(FDataString.data());
}

std::string TJsonUTF8StringStream::TakeDataString() {
  FDataString.resize(static_cast<std::size_t>(Size()));
  ReleaseMemory();
  return std::move(FDataString);
}

std::uint8_t* TJsonBytesStream::Realloc(std::size_t& new_capacity) {
  if (new_capacity == Capacity()) return Memory();
  if (new_capacity == 0) {
    TBytes().swap(FBytes);
    return nullptr;
  }
  new_capacity = std::max(2 * FBytes.size(), new_capacity);
  FBytes.resize(new_capacity);
  return FBytes.data();
}

TBytes TJsonBytesStream::TakeBytes() {
  FBytes.resize(static_cast<std::size_t>(Size()));
  ReleaseMemory();
  return std::move(FBytes);
}

}  // namespace quillmere::json
