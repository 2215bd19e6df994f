#include "log/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log/log_test_support.h"
#include "platform/exception.h"
#include "platform/file_path.h"
#include "platform/utf.h"

namespace quillmere::log {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ReadFile;
using testing::TempHome;

std::u16string Path16(const fs::path& path) {
  return utf::Utf8ToUtf16(platform::PathToUtf8(path));
}

// A name outside ASCII (and outside every ANSI code page of Windows) is one file to append
// to and to read, listed by the system under that name; the bytes go through as they are,
// line ends included.
TEST(LogFile, NonAsciiNamesAndBytesAsTheyAre) {
  TempHome home;
  const char* name =
      "journal-donn\xC3\xA9"
      "es-\xE6\x97\xA5\xE6\x9C\xAC.log";
  const fs::path path = home.Path() / platform::PathFromUtf8(name);
  AppendToFile(Path16(path), "one\n");
  AppendToFile(Path16(path), "two\r\n\x00three"s);
  EXPECT_EQ(ReadRegularFile(Path16(path), 1024), "one\ntwo\r\n\x00three"s);
  EXPECT_EQ(ReadFile(path), "one\ntwo\r\n\x00three"s);
  EXPECT_EQ(testing::ListTree(home.Path()), (std::vector<std::string>{name}));
}

// A log file stays readable, and appendable by another writer, while it is open.
TEST(LogFile, AnOpenLogIsReadAndAppendedToByOthers) {
  TempHome home;
  const std::u16string path = Path16(home.Path() / "run.log");
  TAppendFile first(path);
  first.Append("a\n");
  EXPECT_EQ(ReadRegularFile(path, 1024), "a\n");
  AppendToFile(path, "b\n");
  first.Append("c\n");
  EXPECT_EQ(ReadRegularFile(path, 1024), "a\nb\nc\n");
}

TEST(LogFile, FolderAndMissingFileRaiseWithThePath) {
  TempHome home;
  const std::u16string folder = Path16(home.Path());
  try {
    ReadRegularFile(folder, 1024);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), u"Cannot read file \"" + folder + u"\". Not a regular file");
  }
  const std::u16string missing = Path16(home.Path() / "missing.log");
  try {
    ReadRegularFile(missing, 1024);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message().rfind(u"Cannot open file \"" + missing + u"\". ", 0), 0u);
  }
  EXPECT_THROW(TAppendFile file(folder), EInOutError);
}

}  // namespace
}  // namespace quillmere::log
