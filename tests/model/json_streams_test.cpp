#include "model/json_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_object.h"
#include "model/json_parallel.h"
#include "model/json_reader.h"
#include "platform/encoding.h"
#include "platform/file_path.h"
#include "platform/out_of_memory.h"
#include "platform/stream.h"
#include "platform/string_list.h"
#include "platform/utf.h"

namespace quillmere::json {
namespace {

void Fill(TMemoryStream& stream, const std::vector<std::uint8_t>& bytes) {
  stream.Write(bytes.data(), bytes.size());
  stream.SetPosition(0);
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> Utf16(std::u16string_view text, bool big_endian) {
  std::vector<std::uint8_t> out;
  for (const char16_t unit : text) {
    const auto hi = static_cast<std::uint8_t>(unit >> 8), lo = static_cast<std::uint8_t>(unit);
    out.push_back(big_endian ? hi : lo);
    out.push_back(big_endian ? lo : hi);
  }
  return out;
}

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Compact text of ParseFromStream, "none", or "!" and the message.
std::string ParseStream(const std::vector<std::uint8_t>& bytes,
                        const TEncoding* encoding = nullptr) {
  TMemoryStream stream;
  Fill(stream, bytes);
  try {
    auto doc = TJsonBaseObject::ParseFromStream(stream, encoding);
    EXPECT_EQ(stream.Position(), stream.Size());
    return doc == nullptr ? "none" : doc->ToJSON().ToUtf8();
  } catch (const Exception& e) {
    return std::string("!") + e.what();
  }
}

// ---------------------------------------------------------------------------------------
// Reading streams: byte-order marks
// ---------------------------------------------------------------------------------------

TEST(JsonStreams, DetectsTheByteOrderMark) {
  EXPECT_EQ(ParseStream(Bytes("\xEF\xBB\xBF[1]")), "[1]");
  EXPECT_EQ(ParseStream(Concat({0xFF, 0xFE}, Utf16(u"{\"\u00e9\":1}", false))), "{\"\xC3\xA9\":1}");
  EXPECT_EQ(ParseStream(Concat({0xFE, 0xFF}, Utf16(u"[\"\u4e2d\"]", true))), "[\"\xE4\xB8\xAD\"]");
  EXPECT_EQ(ParseStream({0xFF, 0xFE, 0, 0, '{', 0, '}', 0}), "!File encoding is not supported");
  EXPECT_EQ(ParseStream({0, 0, 0xFE, 0xFF}), "!File encoding is not supported");
  EXPECT_EQ(ParseStream(Bytes("\xEF\xBB")), "!Expected \"{\" but found invalid symbol (1, 2)");
  EXPECT_EQ(ParseStream(Bytes("\xEF\xBB{}")), "!Expected \"{\" but found invalid symbol (1, 2)");
  EXPECT_EQ(ParseStream(Bytes("")), "none");
  EXPECT_EQ(ParseStream(Bytes(" \n ")), "none");
  // An encoding given by the caller: nothing is detected or skipped.
  EXPECT_EQ(ParseStream(Bytes("\xEF\xBB\xBF{}"), TEncoding::UTF8()),
            "!Expected \"{\" but found invalid symbol (1, 2)");
  EXPECT_EQ(ParseStream(Utf16(u"[2]", true), TEncoding::BigEndianUnicode()), "[2]");
}

TEST(JsonStreams, ReadsFromThePositionOfAnyStream) {
  // A stream that is not a memory stream is read into a block of its own.
  class ChunkStream final : public TStream {
   public:
    explicit ChunkStream(std::string text) : text_(std::move(text)) {}
    std::size_t Read(void* buffer, std::size_t count) override {
      const std::size_t n = std::min<std::size_t>({count, 3, text_.size() - pos_});
      std::memcpy(buffer, text_.data() + pos_, n);
      pos_ += n;
      return n;
    }
    void Write(const void*, std::size_t) override {}
    std::int64_t Position() const override { return static_cast<std::int64_t>(pos_); }
    void SetPosition(std::int64_t p) override { pos_ = static_cast<std::size_t>(p); }
    std::int64_t Size() const override { return static_cast<std::int64_t>(text_.size()); }
    void SetSize(std::int64_t) override {}

   private:
    std::string text_;
    std::size_t pos_ = 0;
  };
  ChunkStream stream("xx\xEF\xBB\xBF{\"a\":[1,2,3]}");
  stream.SetPosition(2);
  EXPECT_EQ(TJsonBaseObject::ParseFromStream(stream)->ToJSON().ToUtf8(), "{\"a\":[1,2,3]}");
  EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(JsonStreams, LoadRefillsAndFailsOnEmptyText) {
  TJsonObject obj;
  TMemoryStream stream;
  Fill(stream, Bytes("{\"a\":1}"));
  obj.LoadFromStream(stream);
  EXPECT_EQ(obj.ToJSON().ToUtf8(), "{\"a\":1}");
  TMemoryStream empty;
  try {
    obj.LoadFromStream(empty);
    FAIL();
  } catch (const EJsonParserException& e) {
    EXPECT_STREQ(e.what(), "Unexpected end of file where \"{\" was expected (1, 1)");
  }
  EXPECT_EQ(obj.Count(), 0);
  // UTF-16 at an odd address is copied, not viewed in place.
  TMemoryStream odd;
  Fill(odd, Concat({'x', 0xFF, 0xFE}, Utf16(u"{\"b\":2}", false)));
  odd.SetPosition(1);
  obj.LoadFromStream(odd);
  EXPECT_EQ(obj.ToJSON().ToUtf8(), "{\"b\":2}");
}

// ---------------------------------------------------------------------------------------
// Byte arrays and UTF-8 text
// ---------------------------------------------------------------------------------------

TEST(JsonStreams, ParsesByteRanges) {
  const TBytes bytes = Bytes("xx[1, 2]yy");
  EXPECT_EQ(TJsonBaseObject::Parse(bytes, nullptr, 2, 6)->ToJSON().ToUtf8(), "[1,2]");
  EXPECT_EQ(TJsonBaseObject::Parse(bytes, nullptr, 10, -1), nullptr);
  EXPECT_EQ(TJsonBaseObject::Parse(bytes, nullptr, 5, 6), nullptr);
  EXPECT_EQ(TJsonBaseObject::Parse(bytes, nullptr, -1, 2), nullptr);
  EXPECT_EQ(TJsonBaseObject::Parse(bytes, nullptr, 0, 0), nullptr);
  // UTF-16 little-endian: an odd last byte is ignored; a mark is not skipped.
  TBytes le = Utf16(u"[3]", false);
  le.push_back('!');
  EXPECT_EQ(TJsonBaseObject::Parse(le, TEncoding::Unicode())->ToJSON().ToUtf8(), "[3]");
  EXPECT_THROW(
      TJsonBaseObject::Parse(Concat({0xFF, 0xFE}, Utf16(u"[]", false)), TEncoding::Unicode()),
      EJsonParserException);
  EXPECT_EQ(
      TJsonBaseObject::Parse(Utf16(u"[4]", true), TEncoding::BigEndianUnicode())->ToJSON().ToUtf8(),
      "[4]");
}

TEST(JsonStreams, ToUtf8JsonHasNoMark) {
  TJsonObject obj;
  EXPECT_EQ(obj.ToUtf8JSON(true), "{}");
  EXPECT_EQ(obj.ToUtf8JSON(false), "{}\n");
  obj.SetString(TJsonString(u"\u00e9"), TJsonString(u"\U0001F600"));
  EXPECT_EQ(obj.ToUtf8JSON(), "{\"\xC3\xA9\":\"\xF0\x9F\x98\x80\"}");
  TBytes bytes;
  obj.ToUtf8JSON(bytes, true);
  EXPECT_EQ(bytes, Bytes("{\"\xC3\xA9\":\"\xF0\x9F\x98\x80\"}"));
}

TEST(JsonStreams, MemoryStreamsGrowByDoubling) {
  TJsonUTF8StringStream stream;
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_TRUE(stream.DataString().empty());
  stream.Write("abc", 3);
  EXPECT_EQ(stream.DataString().size(), 3u);
  stream.Write("d", 1);
  EXPECT_EQ(stream.DataString().size(), 6u);  // max(2 x 3, 4)
  EXPECT_EQ(stream.Size(), 4);
  EXPECT_EQ(stream.TakeDataString(), "abcd");
  TJsonBytesStream bytes;
  bytes.Write("xyz", 3);
  bytes.SetCapacity(0);
  EXPECT_TRUE(bytes.Bytes().empty());
  EXPECT_EQ(bytes.Size(), 0);
}

// ---------------------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------------------

std::vector<std::uint8_t> Saved(const TJsonBaseObject& doc, bool compact, const TEncoding* encoding,
                                bool without_bom) {
  TMemoryStream stream;
  doc.SaveToStream(stream, compact, encoding, without_bom);
  return {stream.Memory(), stream.Memory() + stream.Size()};
}

TEST(JsonStreams, SavesWithTheMarkRules) {
  auto doc = TJsonBaseObject::ParseUtf8("{\"a\":[1]}");
  EXPECT_EQ(Saved(*doc, true, nullptr, false), Bytes("\xEF\xBB\xBF{\"a\":[1]}"));
  EXPECT_EQ(Saved(*doc, true, nullptr, true), Bytes("{\"a\":[1]}"));
  EXPECT_EQ(Saved(*doc, true, TEncoding::UTF8(), true), Bytes("{\"a\":[1]}"));
  EXPECT_EQ(Saved(*doc, true, TEncoding::Unicode(), true),
            Concat({0xFF, 0xFE}, Utf16(u"{\"a\":[1]}", false)));
  EXPECT_EQ(Saved(*doc, false, TEncoding::BigEndianUnicode(), false),
            Concat({0xFE, 0xFF}, Utf16(u"{\n\t\"a\": [\n\t\t1\n\t]\n}\n", true)));
}

class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("quillmere-streams-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const char* name) const {
    return platform::PathToUtf8(path_ / platform::PathFromUtf8(name));
  }
  std::filesystem::path Path() const { return path_; }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path_),
                                                  std::filesystem::directory_iterator()));
  }

 private:
  std::filesystem::path path_;
};

TEST(JsonStreams, FilesRoundTripInEveryEncoding) {
  TempDir dir;
  auto doc = TJsonBaseObject::ParseUtf8(
      "{\"text\":\"\xC3\xA9\\u4e2d\\t\",\"n\":[1,-2.5,18446744073709551615,null,true,{}]}");
  const std::string file = dir.File("doc.json");
  for (const TEncoding* encoding : {static_cast<const TEncoding*>(nullptr), TEncoding::UTF8(),
                                    TEncoding::Unicode(), TEncoding::BigEndianUnicode()}) {
    for (const bool without_bom : {false, true}) {
      for (const bool compact : {false, true}) {
        doc->SaveToFile(file, compact, encoding, without_bom);
        auto again = TJsonBaseObject::ParseFromFile(file);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->ToJSON(), doc->ToJSON());
        TJsonObject loaded;
        loaded.LoadFromFile(file);
        EXPECT_EQ(loaded.ToJSON(), doc->ToJSON());
      }
    }
  }
  EXPECT_EQ(dir.Entries(), 1u);  // no temporary file left behind
}

// File names are UTF-8 on every system; on Windows they reach it as UTF-16, never through
// the ANSI code page, which has neither "é" and "日本" together. A second save replaces
// the first file (renaming over an existing file), and the folder lists the name intact.
TEST(JsonStreams, NonAsciiFileNamesRoundTrip) {
  TempDir dir;
  const char* name =
      "donn\xC3\xA9"
      "es-\xE6\x97\xA5\xE6\x9C\xAC.json";
  const std::string file = dir.File(name);
  TJsonBaseObject::ParseUtf8("[1]")->SaveToFile(file);
  TJsonBaseObject::ParseUtf8("{\"\xC3\xA9\":[2]}")->SaveToFile(file);
  EXPECT_EQ(TJsonBaseObject::ParseFromFile(file)->ToJSON().ToUtf8(), "{\"\xC3\xA9\":[2]}");
  TJsonObject loaded;
  loaded.LoadFromFile(file);
  EXPECT_EQ(loaded.ToJSON().ToUtf8(), "{\"\xC3\xA9\":[2]}");
  ASSERT_EQ(dir.Entries(), 1u);
  EXPECT_EQ(
      platform::PathToUtf8(std::filesystem::directory_iterator(dir.Path())->path().filename()),
      name);
}

TEST(JsonStreams, FailedSaveKeepsThePreviousFile) {
  TempDir dir;
  const std::string file = dir.File("keep.json");
  TJsonBaseObject::ParseUtf8("[1]")->SaveToFile(file);
  // A target that cannot be replaced: a directory of that name in the way.
  const std::string blocked = dir.File("blocked");
  std::filesystem::create_directories(std::filesystem::path(blocked) / "inside");
  EXPECT_THROW(TJsonBaseObject::ParseUtf8("[2]")->SaveToFile(blocked), EStreamError);
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  // A folder that does not exist: nothing is created, the error names the file.
  EXPECT_THROW(TJsonBaseObject::ParseUtf8("[2]")->SaveToFile(dir.File("missing/x.json")),
               EFCreateError);
  EXPECT_EQ(TJsonBaseObject::ParseFromFile(file)->ToJSON().ToUtf8(), "[1]");
  EXPECT_EQ(dir.Entries(), 2u);
  EXPECT_THROW(TJsonBaseObject::ParseFromFile(dir.File("absent.json")), EFOpenError);
}

// A pipe or device is written where it is: renaming a new file over it would put a plain
// file in its place. A full device reports the system's reason.
TEST(JsonStreams, SaveWritesAPipeOrDeviceDirectly) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and /dev/full are POSIX only";
#else
  TempDir dir;
  const std::string fifo = dir.File("pipe.json");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open for reading and writing, so that opening it for the save does not wait for a
  // reader; the text fits the pipe's buffer.
  const int pipe_end = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipe_end, 0);
  TJsonBaseObject::ParseUtf8("[1,2]")->SaveToFile(fifo);
  char buffer[64];
  const ssize_t n = read(pipe_end, buffer, sizeof buffer);
  close(pipe_end);
  // Asserted: the save to /dev/full below would replace the system's device otherwise.
  ASSERT_TRUE(std::filesystem::is_fifo(fifo));
  ASSERT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "[1,2]");

  // Failing when the file is closed (a small text) and while writing (a large one).
  for (const std::size_t count : {std::size_t{1}, std::size_t{200000}}) {
    TJsonArray doc;
    for (std::size_t i = 0; i < count; ++i) doc.Add(std::int32_t{12345});
    try {
      doc.SaveToFile("/dev/full");
      ADD_FAILURE() << count << ": no error";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), u"Stream write error. No space left on device") << count;
    }
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
#endif
}

// A pipe reports no size: its bytes are read to the end, marks detected as for a file.
TEST(JsonStreams, ParseFromFileReadsAPipe) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/fd is POSIX only";
#else
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* json;
  } rows[] = {
      {Bytes("[1, \"pipe\"]"), "[1,\"pipe\"]"},
      {Bytes("\xEF\xBB\xBF{\"a\":2}"), "{\"a\":2}"},
      {Utf16(u"\uFEFF[3]", false), "[3]"},
      // More than one read of the pipe.
      {Bytes("[" + std::string(100000, ' ') + "4]"), "[4]"},
  };
  for (const auto& row : rows) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
      EXPECT_EQ(write(ends[1], row.bytes.data(), row.bytes.size()),
                static_cast<ssize_t>(row.bytes.size()));
      close(ends[1]);
    });
    const auto json = TJsonBaseObject::ParseFromFile("/dev/fd/" + std::to_string(ends[0]));
    writer.join();
    close(ends[0]);
    ASSERT_NE(json, nullptr) << row.json;
    EXPECT_EQ(json->ToJSON().ToUtf8(), row.json);
  }
#endif
}

TEST(JsonStreams, SaveKeepsPermissionsAndLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX mode bits have no Windows meaning, and MinGW's library makes no "
                  "symbolic links";
#endif
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string file = dir.File("mode.json");
  TJsonBaseObject::ParseUtf8("[1]")->SaveToFile(file);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  const std::string link = dir.File("link.json");
  fs::create_symlink(file, link);
  TJsonBaseObject::ParseUtf8("[2]")->SaveToFile(link);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(TJsonBaseObject::ParseFromFile(file)->ToJSON().ToUtf8(), "[2]");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// ---------------------------------------------------------------------------------------
// Deep nesting: parse, write and destroy a million levels on a thread with a 1 MB stack
// ---------------------------------------------------------------------------------------

// Runs `body` on a thread whose stack is 1 MB, and rethrows what it raised.
void OnSmallStack(const std::function<void()>& body) {
  struct Call {
    const std::function<void()>* body;
    std::exception_ptr error;
  } call{&body, nullptr};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 1 << 20), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  auto* c = static_cast<Call*>(arg);
                  try {
                    (*c->body)();
                  } catch (...) {
                    c->error = std::current_exception();
                  }
                  return nullptr;
                },
                &call),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  if (call.error) std::rethrow_exception(call.error);
}

TEST(JsonStreams, MillionLevelsOfNestingOnASmallStack) {
  constexpr int kDepth = 1000000;
  std::string arrays(kDepth, '[');
  arrays.append(kDepth, ']');
  std::string objects;
  for (int i = 0; i < kDepth; ++i) objects += "{\"a\":";
  objects += "1";
  objects.append(kDepth, '}');
  OnSmallStack([&] {
    for (const std::string* text : {&arrays, &objects}) {
      auto doc = TJsonBaseObject::ParseUtf8(*text);
      EXPECT_EQ(doc->ToUtf8JSON(true), *text);
      doc.reset();
      const std::u16string units = utf::Utf8ToUtf16(*text);
      doc = TJsonBaseObject::Parse(std::u16string_view(units));
      EXPECT_EQ(doc->ToJSON(true).View(), units);
      // Clone and a failed refill release deep content without recursion as well.
      auto copy = doc->Clone();
      EXPECT_THROW(copy->FromUtf8JSON(text->substr(0, text->size() - 1)), EJsonParserException);
    }
  });
}

TEST(JsonStreams, IndentedOutputOfDeepDocuments) {
  constexpr int kDepth = 3000;
  std::string text(kDepth, '[');
  text.append(kDepth, ']');
  OnSmallStack([&] {
    auto doc = TJsonBaseObject::ParseUtf8(text);
    TStringList lines;
    doc->SaveToLines(lines);
    ASSERT_EQ(lines.Count(), 2 * kDepth - 1);
    EXPECT_EQ(lines.Strings(kDepth - 1), std::u16string(kDepth - 1, u'\t') + u"[]");
    EXPECT_EQ(TJsonBaseObject::Parse(doc->ToJSON(false).View())->ToJSON(true).ToUtf8(), text);
  });
}

// Nesting depth d puts about d * d IndentChars into the indented text: past
// TextOutputLimit of the rest of the text every indented writer stops with "Out of memory"
// (depth 12,000 would take 144 million units of tabs) instead of exhausting the machine.
TEST(JsonStreams, IndentationBeyondTheOutputLimitIsOutOfMemory) {
  constexpr int kDepth = 12000;
  std::string text(kDepth, '[');
  text.append(kDepth, ']');
  const auto doc = TJsonBaseObject::ParseUtf8(text);
  try {
    doc->ToJSON(false);
    ADD_FAILURE() << "no error";
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Out of memory");
  }
  TStringList lines;
  EXPECT_THROW(doc->SaveToLines(lines), EOutOfMemory);
  TMemoryStream stream;
  EXPECT_THROW(doc->SaveToStream(stream, false), EOutOfMemory);
  EXPECT_EQ(doc->ToUtf8JSON(true), text);
}

// Lengths past 2^31 - 1 units are refused before any unit is read; the range is reserved
// address space that is never touched.
TEST(JsonStreams, TextsTooLongToParseAreRefused) {
  constexpr std::size_t kUnits = (std::size_t{1} << 32) + 1;
#ifdef _WIN32
  void* space = VirtualAlloc(nullptr, kUnits * sizeof(char16_t), MEM_RESERVE, PAGE_READONLY);
  ASSERT_NE(space, nullptr);
#else
  void* space = mmap(nullptr, kUnits * sizeof(char16_t), PROT_READ,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(space, MAP_FAILED);
#endif
  const std::u16string_view units(static_cast<const char16_t*>(space), kUnits);
  const std::string_view bytes(static_cast<const char*>(space), kUnits);
  const std::vector<std::function<void()>> calls = {
      [&] { TJsonBaseObject::Parse(units); },
      [&] { TJsonArray().FromJSON(units); },
      [&] { TJsonBaseObject::ParseUtf8(bytes); },
      [&] { TJsonObject().FromUtf8JSON(bytes); },
      [&] { ParseInParallel(units); },
      [&] { ParseUtf8InParallel(bytes); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    try {
      calls[i]();
      ADD_FAILURE() << "no error from call " << i;
    } catch (const EJsonException& e) {
      EXPECT_STREQ(e.what(), "Text too long to parse") << i;
    }
  }
#ifdef _WIN32
  VirtualFree(space, 0, MEM_RELEASE);
#else
  munmap(space, kUnits * sizeof(char16_t));
#endif
}

}  // namespace
}  // namespace quillmere::json
