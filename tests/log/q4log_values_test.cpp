/*
 * Checks how typed values become debug-log text and system-log messages. It covers integers,
 * floats, booleans, enumerations by name, records field by field, variants, arrays, string lists
 * and data sets. Values go through TQ4log::d and r and through TLogHelper::d. The fixture owns a
 * logger with the debug log on and a recording sink in place of the system log. Entries splits the
 * debug file back into title-and-text pieces for comparison.
 */
#include "log/q4log.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "log/log_helper.h"
#include "log/log_test_support.h"
#include "platform/data_table.h"
#include "platform/string_list.h"

namespace quillmere::log {
namespace {

using namespace quillmere::log::testing;
using Lines = std::vector<std::u16string>;

// A logger with the debug log on in a private home, the system log recorded.
class TypedEntryTest : public ::testing::Test {
 protected:
  // The run log stays off; only RunLogVariant switches it on, using the path set here.
  TypedEntryTest() {
    logger_.SetEnableDebugLog(true);
    logger_.SetRunLogPath(home_.Home() + u"Runlogs");
  }
  // Tests that switch the system log on leave it on, so the destructor switches it off for later
  // tests.
  ~TypedEntryTest() override { SetSystemLogEnabled(false); }

  // The entries of <home><sub>/<name>.log, each without its stamp: "Title\ntext".
  std::vector<std::string> Entries(const std::string& name, const std::string& sub = "") {
    const std::string content = ReadFile(home_.Path() / sub / (name + ".log"));
    std::vector<std::string> entries;
    const std::string star = "[\xE2\x98\x85";
    std::size_t at = content.find(star);
    while (at != std::string::npos) {
      const std::size_t next = content.find(star, at + 1);
      // Stamp "[★yyyy-MM-dd hh:mm:ss] " is 25 bytes; the entry ends with a line feed.
      const std::string entry =
          content.substr(at + 25, (next == std::string::npos ? content.size() : next) - at - 25);
      // The 25 skipped bytes are the bracket, 3 prefix bytes, 19 of date and time, the closing
      // bracket and a space. The character dropped here is the line feed that closes the entry.
      entries.push_back(entry.substr(0, entry.size() - 1));
      at = next;
    }
    return entries;
  }

  TempHome home_;
  TQ4log logger_{home_.Home()};
  std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
  TScopedSystemLogSink scope_{sink_};
};

enum class Level { Low, High };

TEST_F(TypedEntryTest, NumbersBooleansAndStrings) {
  logger_.d(u"v", u"i32", std::int32_t{-42});
  // 2^53 + 1 has no exact double, so the exact digits show the value is formatted as an integer.
  logger_.d(u"v", u"i64", std::int64_t{9007199254740993});
  logger_.d(u"v", u"float", 2.5);
  // Doubles print with up to 15 significant digits and no trailing zeros, as 2.5 shows.
  logger_.d(u"v", u"third", 1.0 / 3.0);
  logger_.d(u"v", u"yes", true);
  logger_.d(u"v", u"no", false);
  // A string literal is logged as text, not converted to a boolean.
  logger_.d(u"v", u"literal", u"not a bool");
  EXPECT_EQ(Entries("v"),
            (std::vector<std::string>{"i32\n-42", "i64\n9007199254740993", "float\n2.5",
                                      "third\n0.333333333333333", "yes\nTrue", "no\nFalse",
                                      "literal\nnot a bool"}));
}

// Every way a float reaches a log: a debug entry, a record field, a system-log message.
TEST_F(TypedEntryTest, NotANumberAndInfinitiesAsInJsonText) {
  SetSystemLogEnabled(true);
  struct Floats {
    double nan = std::numeric_limits<double>::quiet_NaN();
    double up = std::numeric_limits<double>::infinity();
    double down = -std::numeric_limits<double>::infinity();
  } floats;
  TRecordTypeInfo info(u"TFloats");
  info.Field(u"nan", &Floats::nan).Field(u"up", &Floats::up).Field(u"down", &Floats::down);
  logger_.d(u"f", u"nan", floats.nan);
  logger_.d(u"f", u"up", floats.up);
  logger_.d(u"f", u"down", floats.down);
  logger_.d(u"f", u"rec", info, &floats);
  EXPECT_EQ(Entries("f"), (std::vector<std::string>{"nan\nNaN", "up\nInfinity", "down\n-Infinity",
                                                    "rec\n\n\n\nnan:NaN\nup:Infinity\n"
                                                    "down:-Infinity\n"}));
  const Lines sent = sink_->Lines();
  ASSERT_EQ(sent.size(), 3u + 3u);  // a line per field of the record
  EXPECT_EQ(sent[0], u"Q4UI f->nan NaN");
  EXPECT_EQ(sent[1], u"Q4UI f->up Infinity");
  EXPECT_EQ(sent[2], u"Q4UI f->down -Infinity");
  EXPECT_EQ(sent[3], u"Q4UI f->rec <==>nan:NaN");
  // Without a file name the helper sends only the prefix and the value; with one, the name comes
  // before the value.
  TLogHelper::d(u"F", floats.down);
  TLogHelper::d(floats.up);
  EXPECT_EQ(sink_->Lines().back(), u"Q4UI Infinity");
  EXPECT_EQ(sink_->Lines().end()[-2], u"Q4UI F -Infinity");
}

TEST_F(TypedEntryTest, EnumerationsByName) {
  const TEnumTypeInfo info(u"TLevel", {u"lvLow", u"lvHigh"});
  // Value 1 selects the second name, lvHigh.
  logger_.d(u"e", u"ok", info, static_cast<std::int64_t>(Level::High), u"sub");
  logger_.d(u"e", u"bad", info, 7, u"sub");  // logged without its sub-directory
  EXPECT_EQ(Entries("e", "sub"), (std::vector<std::string>{"ok\nlvHigh"}));
  EXPECT_EQ(Entries("e"), (std::vector<std::string>{"bad\nlog Enumeration Error"}));
}

TEST_F(TypedEntryTest, RecordsVariantsArraysAndObjects) {
  struct AB {
    std::int32_t a = 1, b = 2;
  } ab;
  TRecordTypeInfo info(u"TAB");
  info.Field(u"a", &AB::a).Field(u"b", &AB::b);
  logger_.d(u"o", u"rec", info, &ab);
  logger_.d(u"o", u"var",
            TVariant::FromArray(1, {TVariant::FromString(u"x"), TVariant::FromString(u"y")}));
  logger_.d(u"o", u"int variant", TVariant::FromInt32(3));  // logs nothing
  logger_.d(u"o", u"arr", std::vector<std::u16string>{u"a", u"b"});
  // An empty array writes a placeholder text instead of an empty entry.
  logger_.d(u"o", u"empty", std::vector<std::u16string>{});
  TStringList list{u"a", u"b"};
  logger_.d(u"o", u"list", &list);
  logger_.d(u"o", u"none", static_cast<TObject*>(nullptr));
  EXPECT_EQ(Entries("o"), (std::vector<std::string>{"rec\n\n\na:1\nb:2\n", "var\n[1]=>x\t[2]=>y\t",
                                                    "arr\n,a,b", "empty\n(TArray is empty)",
                                                    "list\na\nb\n", "none\nObject is UnKnown"}));
  // A null record pointer makes d() throw, whereas TLogHelper::d turns it into an error message.
  EXPECT_THROW(logger_.d(u"o", u"null", info, nullptr), EInvalidPointer);
}

TEST_F(TypedEntryTest, ObjectsAndArraysNeedTheDebugLog) {
  logger_.SetEnableDebugLog(false);
  SetSystemLogEnabled(true);
  TStringList list{u"a"};
  TMemTable table({u"f"});
  table.AppendRow(u"1");
  // Opened on its one row; Eof staying false below shows the logger never walked the table.
  table.Open();
  logger_.d(u"o", u"list", &list);
  logger_.d(u"o", u"table", &table);
  logger_.d(u"o", u"arr", std::vector<std::u16string>{u"a"});
  EXPECT_FALSE(table.Eof());   // not even read
  logger_.d(u"o", u"num", 5);  // other kinds still reach the system log
  EXPECT_EQ(sink_->Lines(), (Lines{u"Q4UI o->num 5"}));
  EXPECT_FALSE(fs::exists(home_.Path() / "o.log"));
}

TEST_F(TypedEntryTest, RunLogVariant) {
  logger_.SetEnableRunLog(true);
  logger_.r(u"run", TVariant::FromString(u"text"), ltWarning);
  logger_.r(u"run", TVariant::FromDouble(1.5));  // queues nothing
  logger_.WriteLogItems();
  const std::string content = ReadFile(home_.Path() / "Runlogs" / "run.log");
  // 23 stamp characters plus "  Warning  text\n", which is 2 + 7 + 2 + 4 + 1 = 16 bytes, so only
  // the string variant was queued.
  ASSERT_EQ(content.size(), 23u + 16u) << content;
  EXPECT_EQ(content.substr(23), "  Warning  text\n");
}

TEST_F(TypedEntryTest, HelperRecordEnumAndVariantMessages) {
  SetSystemLogEnabled(true);
  struct AB {
    std::int32_t a = 1, b = 2;
  } ab;
  TRecordTypeInfo info(u"TAB");
  info.Field(u"a", &AB::a).Field(u"b", &AB::b);
  TLogHelper::d(u"R", info, &ab);
  // A null record pointer yields one error line instead of throwing.
  TLogHelper::d(u"N", info, nullptr);
  const TEnumTypeInfo levels(u"TLevel", {u"lvLow", u"lvHigh"});
  TLogHelper::d(u"E", levels, 1);
  TLogHelper::d(u"V", TVariant::FromString(u"s"));
  TLogHelper::d(u"V", TVariant::FromInt32(1));  // sends nothing
  TLogHelper::d(u"F", 2.5);
  TLogHelper::d(u"O", static_cast<const TObject*>(nullptr));           // sends nothing
  TLogHelper::d(u"A", std::vector<TVariant>{TVariant::FromInt32(1)});  // sends nothing
  EXPECT_EQ(sink_->Lines(),
            (Lines{u"Q4UI R <==>a:1", u"Q4UI R <==>b:2", u"Q4UI N <==>log Record or Pointer Error",
                   u"Q4UI E lvHigh", u"Q4UI V s", u"Q4UI F 2.5"}));
}

}  // namespace
}  // namespace quillmere::log
