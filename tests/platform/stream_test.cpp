#include "platform/stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace quillmere {
namespace {

// A write the system refuses names its reason, whether it fails in Write (more than the
// file's buffer) or only when the buffer is written out in Close.
TEST(FileStream, FailedWriteNamesTheSystemsReason) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{1} << 20}) {
    const std::string bytes(size, 'x');
    try {
      TFileStream stream("/dev/full", TFileStream::fmCreate);
      stream.Write(bytes.data(), bytes.size());
      stream.Close();
      ADD_FAILURE() << size << " bytes: no error";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), u"Stream write error. No space left on device") << size;
    }
  }
}

TEST(FileStream, ErrorTextAddsTheReasonOnlyWhenThereIsOne) {
  EXPECT_EQ(StreamErrorText(u"Stream read error", 0), u"Stream read error");
  EXPECT_EQ(StreamErrorText(u"Stream read error", EISDIR), u"Stream read error. Is a directory");
}

}  // namespace
}  // namespace quillmere
