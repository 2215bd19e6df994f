/*
 * Tests for TRecentFiles and RecentFileLabel. Adding a path puts it at the front, and a path
 * naming a file already listed moves that entry instead of adding a copy. The list keeps at most
 * kMaxFiles entries, and relative names are made absolute. A stored list loses empty entries and
 * repeats when it is loaded.
 */
#include "app/core/recent_files.h"

#include <gtest/gtest.h>

#include <QDir>

namespace quillmere::app {
namespace {

TEST(RecentFiles, MostRecentFirstWithoutRepeats) {
  TRecentFiles recent;
  recent.Add(QStringLiteral("/data/a.json"));
  recent.Add(QStringLiteral("/data/b.json"));
  // Once "." and ".." are resolved this is /data/a.json, so re-adding it brings the existing entry
  // back to the front.
  recent.Add(QStringLiteral("/data/./x/../a.json"));  // the same file as the first
  EXPECT_EQ(recent.Files(), (QStringList{"/data/a.json", "/data/b.json"}));
  recent.Remove(QStringLiteral("/data/b.json"));
  EXPECT_EQ(recent.Files(), (QStringList{"/data/a.json"}));
}

TEST(RecentFiles, KeepsTheNewestTen) {
  TRecentFiles recent;
  // Fifteen adds against a limit of ten keep /f14 down to /f5, newest first; /f0 to /f4 fall off
  // the end.
  for (int i = 0; i < 15; ++i) recent.Add(QStringLiteral("/f%1.json").arg(i));
  ASSERT_EQ(recent.Files().size(), TRecentFiles::kMaxFiles);
  EXPECT_EQ(recent.Files().first(), QStringLiteral("/f14.json"));
  EXPECT_EQ(recent.Files().last(), QStringLiteral("/f5.json"));
}

TEST(RecentFiles, RelativeNamesBecomeAbsolute) {
  TRecentFiles recent;
  recent.Add(QStringLiteral("rel.json"));
  EXPECT_EQ(recent.Files(), QStringList{QDir::current().absoluteFilePath("rel.json")});
}

TEST(RecentFiles, StoredListIsCleanedOnLoad) {
  const TRecentFiles recent(QStringList{"/a", "", "/b", "/a"});
  EXPECT_EQ(recent.Files(), (QStringList{"/a", "/b"}));
}

TEST(RecentFiles, Labels) {
  EXPECT_EQ(RecentFileLabel(1, QStringLiteral("/data/a.json")),
            QStringLiteral("&1 a.json  (/data)"));
  // Each "&" in a name or folder is doubled so it shows as itself; for 10 the mnemonic marker goes
  // before the second digit.
  EXPECT_EQ(RecentFileLabel(10, QStringLiteral("/x&y/b&c.json")),
            QStringLiteral("1&0 b&&c.json  (/x&&y)"));
}

}  // namespace
}  // namespace quillmere::app
