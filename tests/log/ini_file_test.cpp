#include "log/ini_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <optional>

#include "log/log_test_support.h"
#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::log {
namespace {

namespace fs = std::filesystem;

struct IntegerRow {
  const char16_t* text;
  std::optional<std::int32_t> value;
};

TEST(ParseIniInteger, DecimalAndHexOrNothing) {
  const IntegerRow rows[] = {
      {u"0", 0},
      {u"1", 1},
      {u" 42 ", 42},
      {u"-7", -7},
      {u"+7", 7},
      {u"2147483647", 2147483647},
      {u"-2147483648", INT32_MIN},
      {u"2147483648", std::nullopt},  // out of range counts as "not an integer"
      {u"99999999999999999999", std::nullopt},
      {u"0x10", 16},
      {u"0XfF", 255},
      {u"0xFFFFFFFF", -1},  // eight hex digits are the integer's bits
      {u"0x100000000", std::nullopt},
      {u"0x", std::nullopt},
      {u"0xg", std::nullopt},
      {u"", std::nullopt},
      {u"-", std::nullopt},
      {u"1.0", std::nullopt},
      {u"true", std::nullopt},
      {u"1 2", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ParseIniInteger(row.text), row.value) << utf::Utf16ToUtf8(row.text);
  }
}

TEST(IniFile, SectionsKeysCommentsAndLineEnds) {
  const TIniFile ini = TIniFile::Parse(
      "\xEF\xBB\xBF"
      "top=outside\n"
      "; comment=1\r\n"
      "# also=1\r"
      "[ Q4LOG ]\n"
      "  Name =  spaced value  \n"
      "novalue\n"
      "empty=\n"
      "eq=a=b\n"
      "utf=\xC3\xA9\n"
      "[second]\n"
      "name=other\n");
  EXPECT_EQ(ini.Value(u"", u"top"), u"outside");
  EXPECT_EQ(ini.Value(u"q4log", u"NAME"), u"spaced value");
  EXPECT_EQ(ini.Value(u"Q4LOG", u"comment"), std::nullopt);
  EXPECT_EQ(ini.Value(u"Q4LOG", u"also"), std::nullopt);
  EXPECT_EQ(ini.Value(u"Q4LOG", u"novalue"), std::nullopt);
  EXPECT_EQ(ini.Value(u"Q4LOG", u"empty"), u"");
  EXPECT_EQ(ini.Value(u"Q4LOG", u"eq"), u"a=b");
  EXPECT_EQ(ini.Value(u"Q4LOG", u"utf"), u"\u00E9");
  EXPECT_EQ(ini.Value(u"second", u"name"), u"other");
  EXPECT_EQ(ini.ReadString(u"second", u"missing", u"dflt"), u"dflt");
  EXPECT_EQ(ini.ReadInteger(u"Q4LOG", u"name", 5), 5);
  EXPECT_TRUE(ini.ReadBool(u"Q4LOG", u"missing", true));
  EXPECT_FALSE(ini.ReadBool(u"Q4LOG", u"empty", false));
}

TEST(IniFile, MissingFileRaisesWithThePath) {
  try {
    TIniFile::Load(u"/nonexistent-quillmere/Debug.ini");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message().rfind(u"Cannot open file \"/nonexistent-quillmere/Debug.ini\". ", 0), 0u);
  }
}

// ---- Reading files ----

#ifndef _WIN32
using testing::ExitStatusWithin;
#endif
using testing::TempHome;
using testing::WriteFile;

struct FileRow {
  const char* name;
  void (*make)(const fs::path& path);
  const char* reason;  // of "Cannot read file "<path>". <reason>", or null when it loads
};

// A file of exactly `size` bytes whose last line is "[Q4LOG]" and "Key=1".
void WriteIniOfSize(const fs::path& path, std::size_t size) {
  const std::string tail = "\n[Q4LOG]\nKey=1\n";
  WriteFile(path, std::string(size - tail.size(), ';') + tail);
}

// Each load runs in a child process with a deadline and a memory bound: a reader that waited
// for a writer on the FIFO or read /dev/zero to its end would fail the row, not hang the test.
TEST(IniFile, LoadReadsOnlyRegularFilesOfBoundedSize) {
  const FileRow rows[] = {
#ifndef _WIN32
      // POSIX only: Windows has no FIFOs in its file system and no /dev/zero.
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "Not a regular file"},
      {"link_to_dev_zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "Not a regular file"},
#endif
      {"directory", [](const fs::path& p) { fs::create_directory(p); }, "Not a regular file"},
      {"one_byte_too_large",
       [](const fs::path& p) { WriteIniOfSize(p, TIniFile::kMaxFileBytes + 1); }, "File too large"},
      {"largest", [](const fs::path& p) { WriteIniOfSize(p, TIniFile::kMaxFileBytes); }, nullptr},
#ifndef _WIN32
      // MinGW's library makes no symbolic links.
      {"link_to_a_file",
       [](const fs::path& p) {
         WriteFile(p.parent_path() / "target.ini", "[Q4LOG]\nKey=1\n");
         fs::create_symlink("target.ini", p);
       },
       nullptr},
#endif
  };
  for (const FileRow& row : rows) {
    SCOPED_TRACE(row.name);
    TempHome home;
    const fs::path path = home.Path() / "Debug.ini";
    row.make(path);
    const std::u16string path16 = utf::Utf8ToUtf16(platform::PathToUtf8(path));
    const std::u16string expected =
        row.reason ? u"Cannot read file \"" + path16 + u"\". " + utf::Utf8ToUtf16(row.reason) : u"";
    // 0: the expected outcome; 1: loaded although it should raise; 2: another message;
    // 3: raised although it should load; 4: loaded without the key.
    const auto load = [&] {
      try {
        const TIniFile ini = TIniFile::Load(path16);
        if (row.reason) return 1;
        return ini.ReadInteger(u"Q4LOG", u"Key", 0) == 1 ? 0 : 4;
      } catch (const EInOutError& e) {
        if (!row.reason) return 3;
        return e.Message() == expected ? 0 : 2;
      }
    };
#ifdef _WIN32
    // Without the FIFO and device rows nothing can block: the load runs here.
    const std::optional<int> status = load();
#else
    const auto status = ExitStatusWithin(load);
#endif
    EXPECT_EQ(status, 0);
  }
}

}  // namespace
}  // namespace quillmere::log
