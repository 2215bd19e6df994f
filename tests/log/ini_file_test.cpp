#include "log/ini_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/exception.h"
#include "platform/utf.h"

namespace quillmere::log {
namespace {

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

}  // namespace
}  // namespace quillmere::log
