/*
 * Checks how TLogHelper::d turns titles and values into system-log lines beginning "Q4UI ". Each
 * fixture test installs a RecordingSink through TScopedSystemLogSink and turns on the
 * SetSystemLogEnabled switch. A titled message with several lines goes out as one "<==>" line per
 * non-empty line, while a single line, even one ending in a break, goes out whole.
 */
#include "log/log_helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "log/log_test_support.h"
#include "platform/exception.h"

namespace quillmere::log {
namespace {

using Lines = std::vector<std::u16string>;

// The switch on and a recording sink in place for each test.
class LogHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSystemLogEnabled(true); }
  // Turns the switch off again so the tests that follow start without logging.
  void TearDown() override { SetSystemLogEnabled(false); }

  // Declared before scope_ so it is built first: members start in declaration order, and scope_ is
  // given this sink.
  std::shared_ptr<testing::RecordingSink> sink_ = std::make_shared<testing::RecordingSink>();
  TScopedSystemLogSink scope_{sink_};
};

struct TitledRow {
  const char* name;
  std::u16string msg;
  Lines expected;
};

TEST_F(LogHelperTest, TitledMessageSplitsIntoLines) {
  const TitledRow rows[] = {
      {"one line", u"hello", {u"Q4UI T hello"}},
      {"empty", u"", {u"Q4UI T "}},
      {"final break adds no line", u"hello\n", {u"Q4UI T hello\n"}},
      {"two lines", u"a\nb", {u"Q4UI T <==>a", u"Q4UI T <==>b"}},
      {"every break kind",
       u"a\r\nb\rc\nd",
       {u"Q4UI T <==>a", u"Q4UI T <==>b", u"Q4UI T <==>c", u"Q4UI T <==>d"}},
      {"empty lines skipped", u"a\n\n\nb\n", {u"Q4UI T <==>a", u"Q4UI T <==>b"}},
  };
  for (const auto& row : rows) {
    // The sink keeps the lines of earlier rows, so only those this row adds are compared.
    const auto before = sink_->Lines().size();
    TLogHelper::d(u"T", row.msg);
    const Lines all = sink_->Lines();
    EXPECT_EQ(Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), row.expected)
        << row.name;
  }
}

TEST_F(LogHelperTest, ValueFormsAndUntitledLines) {
  TLogHelper::d(u"n", 42);
  TLogHelper::d(u"b", true);
  TLogHelper::d(u"s", u"lit");
  TLogHelper::d(u"plain");
  TLogHelper::d(-5);
  TLogHelper::d(false);
  EXPECT_EQ(sink_->Lines(), (Lines{u"Q4UI n 42", u"Q4UI b True", u"Q4UI s lit", u"Q4UI plain",
                                   u"Q4UI -5", u"Q4UI False"}));
}

TEST_F(LogHelperTest, NothingWhileSwitchedOff) {
  SetSystemLogEnabled(false);
  TLogHelper::d(u"T", u"x");
  TLogHelper::d(u"x");
  EXPECT_TRUE(sink_->Lines().empty());
}

TEST_F(LogHelperTest, FailuresAreReplacedOrIgnored) {
  sink_->FailLinesWith(u"bad");
  TLogHelper::d(u"T", u"good\nbad\nfine");  // the failing line is skipped
  TLogHelper::d(u"bad");                    // the untitled form ignores the failure
  TLogHelper::d(u"T", u"bad one");          // a failing single line is replaced
  // The replacement names the exception's class and message, runtime_error and refused, and holds
  // no "bad", so the sink takes it.
  EXPECT_EQ(sink_->Lines(), (Lines{u"Q4UI T <==>good", u"Q4UI T <==>fine",
                                   u"Q4UI T log string type Error runtime_error  refused"}));
}

TEST(ExceptionClassName, NamesTheDynamicClass) {
  EXPECT_EQ(ExceptionClassName(EInOutError(u"x")), u"EInOutError");
  EXPECT_EQ(ExceptionClassName(std::runtime_error("x")), u"runtime_error");
  EXPECT_EQ(ExceptionClassName(std::filesystem::filesystem_error("x", std::error_code())),
            u"filesystem_error");
  // The static type is std::exception and the dynamic type is EConvertError, so the name must come
  // from the object, not the reference.
  const std::exception& base = EConvertError(u"y");
  EXPECT_EQ(ExceptionClassName(base), u"EConvertError");
}

}  // namespace
}  // namespace quillmere::log
