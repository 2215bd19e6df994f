#include "convert/json_text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "convert/json_exceptions.h"
#include "fuzz/token_log.h"
#include "platform/utf.h"
#include "support/mutations.h"

// Every prefix of every valid conformance document, and each of the units 00 22 5C 5B 7B
// 80 FF put at every offset: the streaming reader gives tokens or EJsonReaderException,
// never another error or a sanitizer report, and reading the text one character per
// chunk gives the same tokens, positions and error as reading it in one piece.

namespace quillmere::convert {
namespace {

class TOneCharReader final : public TTextReader {
 public:
  explicit TOneCharReader(std::u16string_view text) : FText(text) {}
  std::size_t Read(char16_t* buffer, std::size_t count) override {
    if (FText.empty() || count == 0) return 0;
    buffer[0] = FText[0];
    FText.remove_prefix(1);
    return 1;
  }

 private:
  std::u16string_view FText;
};

TEST(JsonTextReaderMutations, GiveTokensOrReaderErrorInAnyChunking) {
  std::size_t inputs = 0;
  for (const auto& path : testing::ValidConformanceFiles()) {
    const std::u16string units = utf::Utf8ToUtf16(testing::ReadFileBytes(path));
    testing::ForEachMutation(units, [&](const std::u16string& text) {
      ++inputs;
      try {
        TJsonStringReader reader(text);
        while (reader.Read()) {
        }
      } catch (const EJsonReaderException&) {
      } catch (const std::exception& e) {
        ADD_FAILURE() << path.filename() << ": unexpected error " << e.what();
      }
      TStringReader whole(text);
      TOneCharReader single(text);
      ASSERT_EQ(utf::Utf16ToUtf8(fuzz::TokenLog(whole)), utf::Utf16ToUtf8(fuzz::TokenLog(single)))
          << path.filename() << ": " << utf::Utf16ToUtf8(text);
    });
  }
  EXPECT_GT(inputs, 10000u);
}

}  // namespace
}  // namespace quillmere::convert
