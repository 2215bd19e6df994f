/*
 * Exercises TQ4log end to end in a private temporary home. It covers file naming, the log-home
 * lookup over environment variables, start-up from Debug.ini, the debug log written at once by
 * d(), and the run log queued by r(). Debug entries raise EInOutError straight to the caller. Run
 * entries are written by passes of WriteLogItems, either on the writer thread or, once
 * SetStopLogThread has let that thread end, when the test calls it. File contents are compared
 * against digit patterns because the stamps carry the current time. Start-up and some entries run
 * in a child process under a deadline.
 */
#include "log/q4log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include "log/log_helper.h"
#include "log/log_test_support.h"
#include "platform/exception.h"

namespace quillmere::log {
namespace {

using ::testing::HasSubstr;
using namespace quillmere::log::testing;

// In patterns "#" stands for any digit; every other character stands for itself.
const std::string kDebugStamp = "[\xE2\x98\x85####-##-## ##:##:##]";
// This is 23 characters of date, time and milliseconds; with the two spaces that follow it, 25
// bytes come before the level.
const std::string kRunStamp = "####-##-## ##:##:##:###";

// Builds the date suffix the logger appends when asked, from today's local date, e.g.
// "-2024-03-05".
std::string TodaySuffix() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  // The re-entrant forms fill a local tm instead of a shared static one; the two platforms take
  // their arguments in opposite order.
  localtime_s(&parts, &now);
#else
  localtime_r(&now, &parts);
#endif
  char buffer[32];
  // 32 bytes hold the 11 characters of the suffix plus the terminator.
  std::strftime(buffer, sizeof buffer, "-%Y-%m-%d", &parts);
  return buffer;
}

// The lengths must match exactly, so a stamp with an extra or missing digit fails; '#' accepts
// only ASCII 0 to 9.
bool Matches(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool ok = pattern[i] == '#' ? (text[i] >= '0' && text[i] <= '9') : text[i] == pattern[i];
    if (!ok) return false;
  }
  return true;
}

// Lines of a run-log file without their stamps: "Info  text".
std::vector<std::string> Texts(const fs::path& file) {
  std::vector<std::string> texts;
  // Each line loses its first 25 bytes (23 of stamp, 2 spaces), leaving "Level  text".
  std::istringstream in(ReadFile(file));
  std::string line;
  while (std::getline(in, line)) texts.push_back(line.substr(25));
  return texts;
}

// A logger on a private home with both logs on: debug log in <home>, run log in
// <home>Runlogs/.
class LoggerTest : public ::testing::Test {
 protected:
  // Each call makes an independent logger on the same home. The run-log path is given without a
  // trailing slash and the setter adds one, so run files land in <home>Runlogs/.
  std::unique_ptr<TQ4log> NewLogger() {
    auto logger = std::make_unique<TQ4log>(home_.Home());
    logger->SetRunLogPath(home_.Home() + u"Runlogs");
    logger->SetEnableDebugLog(true);
    logger->SetEnableRunLog(true);
    return logger;
  }
  fs::path RunDir() const { return home_.Path() / "Runlogs"; }

  TempHome home_;
};

// ---- Names and paths ----

struct FileNameRow {
  const char16_t* dir;
  const char16_t* name;
  const char16_t* expected;
};

// A bare name is appended to the directory, and an empty name becomes "Default". A name containing
// a slash is taken as a path, absolute or relative, and the directory is ignored. The directory is
// concatenated untouched, so a doubled slash survives.
TEST(BuildLogFileName, TakesDirectoryNameOrFullPath) {
  const FileNameRow rows[] = {
      {u"/logs/", u"trace", u"/logs/trace.log"},
      {u"/logs/", u"", u"/logs/Default.log"},
      {u"/logs/", u"/tmp/x", u"/tmp/x.log"},
      {u"/logs/", u"sub/x", u"sub/x.log"},
      {u"/logs//", u"app-2024-03-05", u"/logs//app-2024-03-05.log"},
  };
  for (const auto& row : rows) {
    // Streaming the name labels which row failed.
    EXPECT_EQ(TQ4log::BuildLogFileName(row.dir, row.name), row.expected)
        << utf::Utf16ToUtf8(row.name);
  }
}

TEST(LogTypeName, NamesEveryLevelInOrder) {
  const char16_t* names[] = {u"ALL", u"Debug", u"Info", u"Warning", u"Error", u"Fatal"};
  // The loop index also indexes names, so this relies on ltALL..ltFatal running contiguously from
  // 0.
  for (int i = ltALL; i <= ltFatal; ++i) {
    EXPECT_EQ(LogTypeName(static_cast<TLogType>(i)), names[i]);
  }
}

TEST(LoggerPaths, SettersEndInOneSlash) {
  TQ4log logger(u"/given");
  EXPECT_EQ(logger.DebugLogPath(), u"/given");  // taken as given by the constructor
  logger.SetDebugLogPath(u"/a");
  logger.SetRunLogPath(u"/b/");
  EXPECT_EQ(logger.DebugLogPath(), u"/a/");
  EXPECT_EQ(logger.RunLogPath(), u"/b/");
  logger.SetRunLogPath(u"");
  EXPECT_EQ(logger.RunLogPath(), u"");  // never turned into the root
}

struct HomeRow {
  const char* name;
  const char* log_home;
  const char* xdg_state;
  const char* home;
  const char16_t* expected;
};

// Gives gtest the row's name in failure output instead of a byte dump of the struct.
void PrintTo(const HomeRow& row, std::ostream* out) {
  *out << row.name;
}

class LogHomeTest : public ::testing::TestWithParam<HomeRow> {
 protected:
  // nullptr means the variable should be absent. On Windows an empty value and a missing variable
  // end up the same, so there the "empty explicit" row checks only the missing case.
  static void Set(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");  // an empty value removes the variable
#else
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
#endif
  }
  // Saves the three variables before each row; TearDown restores them so no row leaks into another
  // or into later tests that read HOME.
  void SetUp() override {
    for (const char* name : {"QUILLMERE_LOG_HOME", "XDG_STATE_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) Set(name.c_str(), value ? value->c_str() : nullptr);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// All three are set each time, nullptr ones removed, so the row does not depend on the process
// environment.
TEST_P(LogHomeTest, PicksTheFirstUsableCandidate) {
  const HomeRow& row = GetParam();
  Set("QUILLMERE_LOG_HOME", row.log_home);
  Set("XDG_STATE_HOME", row.xdg_state);
  Set("HOME", row.home);
  EXPECT_EQ(TQ4log::GetLogHomePath(), row.expected);
}

// The rows trace the order. QUILLMERE_LOG_HOME is used as is, ending in one slash, but an empty or
// root value falls through. XDG_STATE_HOME must be absolute and gets quillmere/ appended. HOME
// gets .local/state/quillmere/. With nothing usable the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Candidates, LogHomeTest,
    ::testing::Values(HomeRow{"explicit", "/var/q", "/state", "/home/u", u"/var/q/"},
                      HomeRow{"explicit with slash", "/var/q/", nullptr, nullptr, u"/var/q/"},
                      HomeRow{"empty explicit", "", "/state", "/home/u", u"/state/quillmere/"},
                      HomeRow{"root explicit skipped", "/", nullptr, "/home/u",
                              u"/home/u/.local/state/quillmere/"},
                      HomeRow{"xdg state", nullptr, "/state/", "/home/u", u"/state/quillmere/"},
                      HomeRow{"relative xdg ignored", nullptr, "state", "/home/u",
                              u"/home/u/.local/state/quillmere/"},
                      HomeRow{"home", nullptr, nullptr, "/home/u",
                              u"/home/u/.local/state/quillmere/"},
                      HomeRow{"nothing", nullptr, nullptr, nullptr, u""}),
    [](const auto& row_info) {
      // Test names may not contain spaces, so they become underscores.
      std::string name = row_info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// ---- Start-up and Debug.ini ----

class StartUpTest : public ::testing::Test {
 protected:
  // StartLogging installs a process-wide logger and may switch the system log on, so both are
  // reset after every test.
  void TearDown() override {
    StopLogging();
    SetSystemLogEnabled(false);
  }
  TempHome home_;
};

TEST_F(StartUpTest, WithoutDebugIniNothingIsWrittenAndNoThreadStarts) {
  StartLogging(home_.Home());
  TQ4log* logger = Q4log();
  ASSERT_NE(logger, nullptr);
  EXPECT_FALSE(logger->EnableDebugLog());
  EXPECT_FALSE(logger->EnableRunLog());
  EXPECT_FALSE(SystemLogEnabled());
  // With both logs off neither call writes or queues, so the writer thread is never started and
  // the home stays empty.
  logger->d(u"trace", u"Parse", u"12 items");
  logger->r(u"app", u"started", ltInfo, u"sub", true);
  EXPECT_FALSE(logger->WriterThreadStarted());
  EXPECT_EQ(logger->QueuedCount(), 0u);
  StopLogging();
  EXPECT_EQ(Q4log(), nullptr);
  EXPECT_THAT(ListTree(home_.Path()), ::testing::IsEmpty());
}

TEST_F(StartUpTest, DebugIniSwitchesTheLogsOnAndNamesTheDirectories) {
  // The file has leading bytes before a comment line, CRLF line ends, another section holding the
  // same key, section and key names in other cases, spaces around '=' and a hex value. Only
  // [q4log] counts, and 0x10 is nonzero, so the debug log is on.
  WriteFile(home_.Path() / "Debug.ini",
            "\xEF\xBB\xBF; settings\r\n[Other]\r\nEnableDebugLog=0\r\n[q4log]\r\n"
            "EnableDebugLog = 0x10\r\nenablerunlog=1\r\nVX_EnableSystemLog=1\r\n"
            "DebugLogPath=" +
                (home_.Path() / "dbg").string() + "\r\n");
  StartLogging(home_.Home());
  TQ4log* logger = Q4log();
  ASSERT_NE(logger, nullptr);
  EXPECT_TRUE(logger->EnableDebugLog());
  EXPECT_TRUE(logger->EnableRunLog());
  EXPECT_TRUE(SystemLogEnabled());
  EXPECT_EQ(logger->DebugLogPath(), utf::Utf8ToUtf16((home_.Path() / "dbg").string() + "/"));
  // No RunLogPath was given, so the run log defaults to <home>Runlogs/.
  EXPECT_EQ(logger->RunLogPath(), home_.Home() + u"Runlogs/");
}

struct SettingsRow {
  const char* name;
  std::string ini;
  bool debug, run, system;
  std::u16string debug_path, run_path;  // relative to the home
};

void PrintTo(const SettingsRow& row, std::ostream* out) {
  *out << row.name;
}

class SettingsTest : public ::testing::TestWithParam<SettingsRow> {};

// expand follows the rows' convention: a path starting with '/' is absolute, and anything else,
// empty included, is prefixed with the home.
TEST_P(SettingsTest, ReadsSectionQ4log) {
  const SettingsRow& row = GetParam();
  TempHome home;
  WriteFile(home.Path() / "Debug.ini", row.ini);
  const TLogSettings settings = ReadLogSettings(home.Home());
  EXPECT_EQ(settings.EnableDebugLog, row.debug);
  EXPECT_EQ(settings.EnableRunLog, row.run);
  EXPECT_EQ(settings.EnableSystemLog, row.system);
  const auto expand = [&](const std::u16string& p) {
    return !p.empty() && p[0] == u'/' ? p : home.Home() + p;
  };
  EXPECT_EQ(settings.DebugLogPath, expand(row.debug_path));
  EXPECT_EQ(settings.RunLogPath, expand(row.run_path));
}

// Values are decimal or 0x hex integers, and any nonzero value (-3, 0XfF) counts as true. Words,
// fractions and a bare "0x" are rejected and keep the default off. Only the first occurrence of a
// key counts. A missing DebugLogPath means the home; a missing RunLogPath means <home>Runlogs/.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsTest,
    ::testing::Values(
        SettingsRow{"empty_file", "", false, false, false, u"", u"Runlogs/"},
        SettingsRow{"hex_and_decimal",
                    "[Q4LOG]\nEnableDebugLog=0x0\nEnableRunLog=-3\nVX_EnableSystemLog=0XfF\n",
                    false, true, true, u"", u"Runlogs/"},
        SettingsRow{"not_integers_keep_defaults",
                    "[Q4LOG]\nEnableDebugLog=yes\nEnableRunLog=1.0\nVX_EnableSystemLog=0x\n", false,
                    false, false, u"", u"Runlogs/"},
        SettingsRow{"other_section_ignored", "[General]\nEnableRunLog=1\n", false, false, false,
                    u"", u"Runlogs/"},
        SettingsRow{"paths_get_a_slash", "[Q4LOG]\nDebugLogPath=/var/d\nRunLogPath=/var/r/\n",
                    false, false, false, u"/var/d/", u"/var/r/"},
        SettingsRow{"first_key_wins", "[Q4LOG]\nEnableRunLog=1\nEnableRunLog=0\n", false, true,
                    false, u"", u"Runlogs/"}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

// An empty value differs from a missing key: both logs get the bare home, not <home>Runlogs/ for
// the run log.
TEST_F(StartUpTest, EmptyPathsInDebugIniFallBackToTheHome) {
  WriteFile(home_.Path() / "Debug.ini", "[Q4LOG]\nDebugLogPath=\nRunLogPath=\n");
  StartLogging(home_.Home());
  EXPECT_EQ(Q4log()->DebugLogPath(), home_.Home());
  EXPECT_EQ(Q4log()->RunLogPath(), home_.Home());
}

TEST_F(StartUpTest, UnreadableDebugIniLeavesTheLogsOff) {
  // A directory named Debug.ini exists but cannot be read as a file. Start-up names it on stderr,
  // still creates a logger and leaves the logs off.
  fs::create_directory(home_.Path() / "Debug.ini");
  ::testing::internal::CaptureStderr();
  StartLogging(home_.Home());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Debug.ini"));
  ASSERT_NE(Q4log(), nullptr);
  EXPECT_FALSE(Q4log()->EnableRunLog());
}

// Start-up runs in a child process with a deadline and a memory bound, so a start-up that
// waited on the FIFO or read /dev/zero to its end fails instead of hanging the test.
TEST_F(StartUpTest, DebugIniThatIsNoRegularFileIsNeverReadFrom) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and /dev/zero are POSIX only";
#else
  // Each row plants a non-regular Debug.ini. One is a FIFO, where opening for reading waits for a
  // writer. The other is a link to a device that never ends.
  const struct {
    const char* name;
    void (*make)(const fs::path& path);
  } rows[] = {
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link_to_dev_zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempHome home;
    row.make(home.Path() / "Debug.ini");
    // 0: started with both logs off; 1: started with a log on; 2: no logger.
    const auto status = ExitStatusWithin([&] {
      StartLogging(home.Home());
      const TQ4log* logger = Q4log();
      if (!logger) return 2;
      return logger->EnableDebugLog() || logger->EnableRunLog() ? 1 : 0;
    });
    // 0 means start-up skipped the file without blocking and kept both logs off.
    EXPECT_EQ(status, 0);
  }
#endif
}

TEST_F(StartUpTest, ShutdownWritesOutTheQueue) {
  WriteFile(home_.Path() / "Debug.ini", "[Q4LOG]\nEnableRunLog=1\n");
  StartLogging(home_.Home());
  Q4log()->SetStopLogThread(true);  // the thread ends after one pass
  // The thread has been told to stop, so "two" is appended after it has exited and only
  // StopLogging can write it.
  Q4log()->r(u"app", u"one");
  ASSERT_TRUE(WaitFor([] { return Q4log()->QuitLogThread(); }));
  Q4log()->r(u"app", u"two");
  EXPECT_GE(Q4log()->QueuedCount(), 1u);  // stays queued: the thread has ended
  // StopLogging drains what is still queued before the logger goes away, so both lines appear in
  // order.
  StopLogging();
  const std::string content = ReadFile(home_.Path() / "Runlogs" / "app.log");
  EXPECT_TRUE(Matches(content, kRunStamp + "  Info  one\n" + kRunStamp + "  Info  two\n"))
      << content;
}

// ---- Debug log ----

TEST_F(LoggerTest, DebugEntryHasStampTitleAndText) {
  auto logger = NewLogger();
  // Each entry is the stamp, a space, the title, a line feed, then the text. An empty text is
  // replaced by a fixed placeholder, and UTF-16 text is written as UTF-8.
  logger->d(u"trace", u"Parse", u"12 items");
  logger->d(u"trace", u"", u"no title");
  logger->d(u"trace", u"Empty", u"");
  logger->d(u"trace", u"Unicode", u"\u00E9\u20AC");
  const std::string content = ReadFile(home_.Path() / "trace.log");
  EXPECT_TRUE(Matches(content, kDebugStamp + " Parse\n12 items\n" + kDebugStamp + " \nno title\n" +
                                   kDebugStamp + " Empty\nlogText is empty\n" + kDebugStamp +
                                   " Unicode\n\xC3\xA9\xE2\x82\xAC\n"))
      << content;
}

TEST_F(LoggerTest, DebugEntryGoesToSubDirOrFullPath) {
  auto logger = NewLogger();
  // The fourth argument is a sub-directory under the debug path, created as needed. A file name
  // with a slash is a full path and the sub-directory is ignored, as in BuildLogFileName.
  logger->d(u"trace", u"t", u"x", u"a/b");
  EXPECT_TRUE(fs::exists(home_.Path() / "a" / "b" / "trace.log"));
  const std::u16string full = home_.Home() + u"elsewhere/full";
  fs::create_directory(home_.Path() / "elsewhere");
  logger->d(full, u"t", u"x", u"ignored");
  EXPECT_TRUE(fs::exists(home_.Path() / "elsewhere" / "full.log"));
  EXPECT_FALSE(fs::exists(home_.Path() / "ignored" / "full.log"));
}

TEST_F(LoggerTest, DebugLogOffOrNoFileNameWritesNothing) {
  auto logger = NewLogger();
  // An empty file name is skipped before anything is created, even with the debug log on.
  logger->d(u"", u"t", u"x");
  logger->SetEnableDebugLog(false);
  logger->d(u"trace", u"t", u"x");
  EXPECT_THAT(ListTree(home_.Path()), ::testing::IsEmpty());
}

TEST_F(LoggerTest, DebugFileErrorReachesTheCaller) {
  auto logger = NewLogger();
  // A directory where the log file belongs makes the open fail, and d() throws instead of
  // swallowing it.
  fs::create_directory(home_.Path() / "trace.log");
  EXPECT_THROW(logger->d(u"trace", u"t", u"x"), EInOutError);
  WriteFile(home_.Path() / "file", "");
  try {
    logger->d(u"trace", u"t", u"x", u"file");  // directory below a regular file
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    // The message carries the path that was tried, so a caller can tell which file failed.
    EXPECT_THAT(e.what(), HasSubstr("file/trace.log"));
  }
}

// ---- Log files that are no plain files ----

// A link planted in the log folder in place of a log file, pointing to another file or to
// one that does not exist yet: the debug entry raises the file error, the run entry stays
// queued, and the link's target is neither written nor created.
TEST_F(LoggerTest, LinksInTheLogFolderAreNotFollowed) {
  const struct {
    const char* name;
    const char* target_content;  // null: the target does not exist
  } rows[] = {{"link_to_a_file", "precious\n"}, {"dangling_link", nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempHome elsewhere;
    const fs::path target = elsewhere.Path() / "target";
    if (row.target_content) WriteFile(target, row.target_content);
    auto logger = NewLogger();
    logger->SetStopLogThread(true);  // passes run only when the test calls them
    // The warm-up entry starts the writer thread, and its pass creates Runlogs/, where a link is
    // planted below.
    logger->r(u"warm", u"up");
    ASSERT_TRUE(WaitFor([&] { return logger->QuitLogThread(); }));
    // The links are made only after the thread has quit, so no background pass can touch them
    // before the checks.
    if (!MakeFileLink(target, home_.Path() / "trace.log") ||
        !MakeFileLink(target, RunDir() / "app.log")) {
      GTEST_SKIP() << "the system makes no symbolic links for this user";
    }

    try {
      logger->d(u"trace", u"t", u"x");
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      // The expected text has a doubled slash because the home already ends in one. It gives the
      // system's message for a link refused at open, not the result of following it.
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + home_.Path().string() +
                                           "//trace.log\". Too many levels of symbolic links");
    }
    logger->r(u"app", u"queued");
    // The failing pass throws to its direct caller and leaves the entry in the queue.
    EXPECT_THROW(logger->WriteLogItems(), EInOutError);
    EXPECT_EQ(logger->QueuedCount(), 1u);
    if (row.target_content) {
      EXPECT_EQ(ReadFile(target), row.target_content);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }

    // Without the link the entry that stayed queued is written out.
    fs::remove(RunDir() / "app.log");
    fs::remove(home_.Path() / "trace.log");
    // Destroying the logger runs a last pass, which now writes the kept entry to a new plain file.
    logger.reset();
    EXPECT_EQ(Texts(RunDir() / "app.log"), (std::vector<std::string>{"Info  queued"}));
    // Removed so the next row's warm-up recreates Runlogs/ and plants its links in a fresh
    // directory.
    fs::remove_all(RunDir());
  }
}

// Opening a FIFO for writing waits for a reader; the logger refuses it at once. The entry
// runs in a child process with a deadline, so a logger that waited fails the test.
TEST_F(LoggerTest, AFifoInTheLogFolderIsRefusedWithoutWaiting) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs are POSIX only";
#else
  ASSERT_EQ(::mkfifo((home_.Path() / "trace.log").c_str(), 0600), 0);
  // 0: the file error; 1: written.
  const auto status = ExitStatusWithin([&] {
    try {
      NewLogger()->d(u"trace", u"t", u"x");
      return 1;
    } catch (const EInOutError&) {
      return 0;
    }
  });
  EXPECT_EQ(status, 0);
#endif
}

TEST_F(LoggerTest, NewLogFilesAreForTheirOwnerOnly) {
#ifdef _WIN32
  GTEST_SKIP() << "the umask and POSIX mode bits have no Windows meaning";
#else
  // A umask of 022 alone would leave group and others read access. The check shows the logger
  // narrows new files to owner read and write. The old mask is restored before the modes are read.
  const mode_t old_mask = ::umask(022);
  auto logger = NewLogger();
  logger->d(u"trace", u"t", u"x");
  logger->r(u"app", u"x");
  // Destroying the logger flushes the run entry, so app.log exists before its mode is read.
  logger.reset();
  ::umask(old_mask);
  const auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(fs::status(home_.Path() / "trace.log").permissions(), owner_only);
  EXPECT_EQ(fs::status(RunDir() / "app.log").permissions(), owner_only);
#endif
}

TEST_F(LoggerTest, DebugEntryIsForwardedToTheSystemLogWhileSwitchedOn) {
  // The scoped sink records everything forwarded to the system log during this test.
  auto sink = std::make_shared<RecordingSink>();
  TScopedSystemLogSink scope(sink);
  auto logger = NewLogger();
  logger->SetEnableDebugLog(false);
  // Forwarding follows only the system-log switch. This entry is dropped because that switch is
  // still off. The next one is sent even though the debug file is off.
  logger->d(u"trace", u"Parse", u"off");
  SetSystemLogEnabled(true);
  logger->d(u"trace", u"Parse", u"two\nlines");
  SetSystemLogEnabled(false);
  // Multi-line text becomes one system-log line per text line. Each line carries the prefix, the
  // file name, "->", the title and "<==>".
  EXPECT_EQ(sink->Lines(), (std::vector<std::u16string>{u"Q4UI trace->Parse <==>two",
                                                        u"Q4UI trace->Parse <==>lines"}));
}

// ---- Run log ----

TEST_F(LoggerTest, RunLineHasStampLevelAndText) {
  auto logger = NewLogger();
  // One line per level, named as LogTypeName gives it.
  for (int i = ltALL; i <= ltFatal; ++i) {
    logger->r(u"app", u"level", static_cast<TLogType>(i));
  }
  logger->r(u"app", u"Title", u"first\nsecond", ltWarning);
  // An empty file name falls back to DefaultRunlog.log.
  logger->r(u"", u"default");
  // With the date-suffix flag the file name gains the local date, matched here through
  // TodaySuffix.
  logger->r(u"app", u"suffixed", ltInfo, u"", true);
  logger->r(u"app", u"deeper", ltError, u"x/y");
  // Destroying the logger flushes the queue, so every file is complete before it is read.
  logger.reset();
  const std::string app = ReadFile(RunDir() / "app.log");
  std::string expected;
  for (const char* name : {"ALL", "Debug", "Info", "Warning", "Error", "Fatal"}) {
    expected += kRunStamp + "  " + name + "  level\n";
  }
  // The title follows the level on the stamped line, and the text lines come after it without
  // stamps.
  expected += kRunStamp + "  Warning  Title\nfirst\nsecond\n";
  EXPECT_TRUE(Matches(app, expected)) << app;
  EXPECT_TRUE(Matches(ReadFile(RunDir() / "DefaultRunlog.log"), kRunStamp + "  Info  default\n"));
  EXPECT_TRUE(Matches(ReadFile(RunDir() / ("app" + TodaySuffix() + ".log")),
                      kRunStamp + "  Info  suffixed\n"));
  EXPECT_TRUE(Matches(ReadFile(RunDir() / "x" / "y" / "app.log"), kRunStamp + "  Error  deeper\n"));
}

TEST_F(LoggerTest, RunLogOffQueuesNothing) {
  auto logger = NewLogger();
  logger->SetEnableRunLog(false);
  // With the run log off, r() queues nothing. So the writer thread never starts and no Runlogs
  // directory appears.
  logger->r(u"app", u"x");
  EXPECT_FALSE(logger->WriterThreadStarted());
  logger.reset();
  EXPECT_FALSE(fs::exists(RunDir()));
}

TEST_F(LoggerTest, WriterThreadWritesWithoutBeingStopped) {
  auto logger = NewLogger();
  // The first queued entry starts the writer thread, which writes on its own without a stop or a
  // destructor call.
  logger->r(u"app", u"early");
  EXPECT_TRUE(logger->WriterThreadStarted());
  ASSERT_TRUE(WaitFor([&] { return logger->QueuedCount() == 0; }));
  EXPECT_TRUE(Matches(ReadFile(RunDir() / "app.log"), kRunStamp + "  Info  early\n"));
}

// ---- Run-log faults ----

TEST_F(LoggerTest, FailedPassKeepsOnlyTheUnwrittenEntriesInOrder) {
  auto logger = NewLogger();
  logger->SetStopLogThread(true);  // from here on passes run only when the test calls them
  logger->r(u"warm", u"up");
  ASSERT_TRUE(WaitFor([&] { return logger->QuitLogThread(); }));
  // A directory named b.log makes the open of b's file fail in the next pass.
  fs::create_directories(RunDir() / "b.log");
  logger->r(u"a", u"1");
  logger->r(u"a", u"2");
  logger->r(u"b", u"3");
  logger->r(u"a", u"4");
  // The pass writes 1 and 2 to a.log, then fails on 3 and stops. It keeps 3 and 4 queued in their
  // order, hence the count of 2.
  EXPECT_THROW(logger->WriteLogItems(), EInOutError);
  EXPECT_EQ(logger->QueuedCount(), 2u);
  logger->r(u"a", u"5");
  fs::remove(RunDir() / "b.log");
  // Once b.log can be created, the kept entries and the new 5 are written, so a.log reads 1, 2, 4,
  // 5.
  logger->WriteLogItems();
  EXPECT_EQ(logger->QueuedCount(), 0u);
  EXPECT_EQ(Texts(RunDir() / "a.log"),
            (std::vector<std::string>{"Info  1", "Info  2", "Info  4", "Info  5"}));
  EXPECT_EQ(Texts(RunDir() / "b.log"), (std::vector<std::string>{"Info  3"}));
}

TEST_F(LoggerTest, WriterThreadSurvivesABlockedFileAndCatchesUp) {
  auto logger = NewLogger();
  WriteFile(home_.Path() / "blocker", "");
  // Creating directories below a regular file fails, so every pass fails until the blocker is
  // replaced by a directory.
  logger->SetRunLogPath(home_.Home() + u"blocker/Runlogs");  // a directory under a regular file
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 10; ++i) logger->r(u"app", utf::AsciiToUtf16(std::to_string(i)));
  const auto passes = logger->WriterPasses();
  // Two further passes show the thread retries after a failure instead of quitting, while all 10
  // entries stay queued.
  ASSERT_TRUE(WaitFor([&] { return logger->WriterPasses() >= passes + 2; }));
  EXPECT_EQ(logger->QueuedCount(), 10u);
  EXPECT_FALSE(logger->QuitLogThread());
  fs::remove(home_.Path() / "blocker");
  fs::create_directories(home_.Path() / "blocker" / "Runlogs");
  ASSERT_TRUE(WaitFor([&] { return logger->QueuedCount() == 0; }));
  const std::string report = ::testing::internal::GetCapturedStderr();
  // Each failed pass reports on stderr the path it tried.
  EXPECT_THAT(report, HasSubstr("blocker/Runlogs//app.log"));
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) expected.push_back("Info  " + std::to_string(i));
  EXPECT_EQ(Texts(home_.Path() / "blocker" / "Runlogs" / "app.log"), expected);
  // After recovery the thread stays usable, and a later entry is appended after the ten.
  logger->r(u"app", u"after");
  logger.reset();
  EXPECT_EQ(Texts(home_.Path() / "blocker" / "Runlogs" / "app.log").back(), "Info  after");
}

TEST_F(LoggerTest, DestroyingWhileBlockedReportsAndReturns) {
  auto logger = NewLogger();
  // app.log is a directory, so none of the three entries can ever be written.
  fs::create_directories(RunDir() / "app.log");
  for (int i = 0; i < 3; ++i) logger->r(u"app", u"lost");
  ::testing::internal::CaptureStderr();
  // The destructor gives up without throwing and reports the count of lost entries and their path
  // on stderr.
  EXPECT_NO_THROW(logger.reset());
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(report, HasSubstr("3 run-log entries could not be written to"));
  EXPECT_THAT(report, HasSubstr("Runlogs//app.log"));
}

// ---- Load ----

// Entries per thread: 100,000, or QUILLMERE_LOG_LOAD_ENTRIES when set (the sanitizer runs
// lower it to stay quick).
int LoadEntriesPerThread() {
  // atoi gives 0 for text that is not a number, and max raises that to 1.
  if (const char* value = std::getenv("QUILLMERE_LOG_LOAD_ENTRIES"))
    return std::max(1, std::atoi(value));
  return 100000;
}

TEST_F(LoggerTest, NothingIsLostOrDuplicatedUnderLoad) {
  constexpr int kThreads = 8;
  constexpr int kFiles = 4;
  const int per_thread = LoadEntriesPerThread();
  auto logger = NewLogger();
  {
    // The jthreads join at the end of this block, so every entry is queued before the logger is
    // destroyed and flushes them.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&logger, t, per_thread] {
        const std::u16string names[kFiles] = {u"load0", u"load1", u"load2", u"load3"};
        for (int i = 0; i < per_thread; ++i) {
          // (i + t) % 4 spreads each thread over all four files. For example, thread 3 sends entry
          // 0 to load3 and entry 1 to load0. load2 and load3 carry the date suffix.
          const int file = (i + t) % kFiles;
          logger->r(names[file], utf::AsciiToUtf16(std::to_string(t) + " " + std::to_string(i)),
                    ltInfo, u"", /*AIsAddDateSuffix=*/file >= 2);
        }
      });
    }
  }
  logger.reset();

  // seen[t][i]: how often entry i of thread t was found.
  std::vector<std::vector<int>> seen(kThreads, std::vector<int>(per_thread, 0));
  std::size_t lines = 0;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(RunDir())) {
    ++files;
    // last[t] holds the latest index of thread t seen in this file, so order is checked per file
    // and per thread.
    std::vector<int> last(kThreads, -1);
    std::istringstream in(ReadFile(entry.path()));
    std::string line;
    while (std::getline(in, line)) {
      ++lines;
      int t = -1, i = -1;
      // Skipping the 25 bytes of stamp and spaces leaves "Info  t i".
      ASSERT_EQ(std::sscanf(line.c_str() + 25, "Info  %d %d", &t, &i), 2) << line;
      ASSERT_TRUE(t >= 0 && t < kThreads && i >= 0 && i < per_thread) << line;
      ++seen[t][i];
      EXPECT_GT(i, last[t]) << "thread " << t << " out of order in " << entry.path();
      last[t] = i;
    }
  }
  EXPECT_GE(files, kFiles);  // the dated files split when the test runs over midnight
  // The exact total, together with every entry being seen exactly once, rules out both loss and
  // duplication. With 8 threads at the default 100,000 entries each, that is 800,000 lines.
  EXPECT_EQ(lines, static_cast<std::size_t>(kThreads) * per_thread);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(std::count(seen[t].begin(), seen[t].end(), 1), per_thread) << "thread " << t;
  }
  std::printf("[ load     ] %d threads wrote %zu run-log entries over %d files\n", kThreads, lines,
              files);
}

}  // namespace
}  // namespace quillmere::log
