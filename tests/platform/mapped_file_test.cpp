/*
 * Checks TMappedFile against files written into a fresh temporary folder for each test. SetUp
 * creates the folder, Write puts bytes into it and returns a UTF-8 path, and TearDown removes the
 * folder with all it holds. The tests compare the mapped bytes with what was written and check
 * that a move leaves the source at size zero. They also check that an empty file maps to no bytes,
 * and that a missing path or a folder raises EInOutError with the exact message.
 */
#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>

#include "platform/exception.h"
#include "platform/file_path.h"

namespace quillmere::platform {
namespace {

// A temporary folder removed with the test.
class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random name, created exclusively (create_directory is false for one that exists):
    // the same on every system.
    std::random_device entropy;
    // Up to 100 tries, stopping once a create succeeds and FFolder is no longer empty; a name that
    // already exists makes create_directory return false, so another random number is drawn.
    for (int attempt = 0; FFolder.empty() && attempt < 100; ++attempt) {
      const std::filesystem::path candidate = std::filesystem::temp_directory_path() /
                                              ("quillmere-mapped-" + std::to_string(entropy()));
      if (std::filesystem::create_directory(candidate)) FFolder = PathToUtf8(candidate);
    }
    // Stops the test if every try collided; with an empty FFolder, Write would build paths such as
    // "/data.json".
    ASSERT_FALSE(FFolder.empty());
  }
  void TearDown() override { std::filesystem::remove_all(PathFromUtf8(FFolder)); }

  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = FFolder + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller maps the file.
    std::ofstream(PathFromUtf8(path), std::ios::binary) << bytes;
    return path;
  }

  std::string FFolder;
};

TEST_F(MappedFileTest, MapsTheBytesOfAFile) {
  std::string bytes(100000, '\0');
  // Since 7 is odd, i * 7 taken as a byte runs through all 256 values in each block of 256
  // indices, so a dropped or reordered byte changes the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const std::string path = Write("data.json", bytes);
  TMappedFile file(path);
  file.AdviseSequential();
  ASSERT_EQ(file.Size(), bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Bytes().data()), file.Bytes().size()),
            bytes);
  // A move hands the mapping over; the source is empty.
  TMappedFile moved(std::move(file));
  EXPECT_EQ(moved.Size(), bytes.size());
  EXPECT_EQ(file.Size(), 0u);  // NOLINT(bugprone-use-after-move): the moved-from state
  moved.AdviseRandom();
}

TEST_F(MappedFileTest, MapsAnEmptyFileToNoBytes) {
  TMappedFile file(Write("empty.json", ""));
  EXPECT_EQ(file.Size(), 0u);
  EXPECT_TRUE(file.Bytes().empty());
}

TEST_F(MappedFileTest, ReportsWhatCannotBeMapped) {
  struct TCase {
    std::string Path;
    std::string Message;
  };
  // A missing path fails at open with the system's reason; the folder exists but is refused as not
  // being a regular file.
  const TCase cases[] = {
      {FFolder + "/missing.json",
       "Cannot open file \"" + FFolder + "/missing.json\": No such file or directory"},
      {FFolder, "Cannot map what is not a regular file: \"" + FFolder + "\""},
  };
  for (const TCase& c : cases) {
    try {
      TMappedFile file(c.Path);
      // Reached only if the constructor did not throw.
      ADD_FAILURE() << "no error for " << c.Path;
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.what(), c.Message);
    }
  }
}

}  // namespace
}  // namespace quillmere::platform
