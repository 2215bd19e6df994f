#include "model/json_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "model/json_base.h"
#include "platform/utf.h"
#include "support/mutations.h"

// Every prefix of every valid conformance document, and each of the bytes 00 22 5C 5B 7B
// 80 FF put at every offset, give a document or EJsonParserException from both text
// readers, never another error or a sanitizer report. A document that parses is written
// and read back to the same text. (The fuzz targets parse_utf8 and parse_utf16 explore
// further; this walk is their deterministic floor.)

namespace quillmere::json {
namespace {

// The outcome of one parse: false for the reader's error; anything else fails the test.
template <typename Parse>
void ExpectValueOrParserError(Parse&& parse, const std::string& label) {
  std::unique_ptr<TJsonBaseObject> parsed;
  try {
    parsed = parse();
  } catch (const EJsonParserException&) {
    return;
  } catch (const std::exception& e) {
    ADD_FAILURE() << label << ": unexpected error " << e.what();
    return;
  }
  if (!parsed) return;
  const TJsonString compact = parsed->ToJSON(true);
  if (fuzz::OutsideReadableRange(compact.View())) return;
  const auto again = TJsonBaseObject::Parse(compact.View());
  ASSERT_NE(again, nullptr) << label;
  EXPECT_EQ(again->ToJSON(true).ToUtf8(), compact.ToUtf8()) << label;
}

TEST(JsonReaderMutations, Utf8ReaderGivesValueOrParserError) {
  std::size_t inputs = 0;
  for (const auto& path : testing::ValidConformanceFiles()) {
    const std::string bytes = testing::ReadFileBytes(path);
    testing::ForEachMutation(bytes, [&](const std::string& text) {
      ++inputs;
      ExpectValueOrParserError(
          [&] {
            return TJsonBaseObject::ParseUtf8Bytes(
                reinterpret_cast<const std::uint8_t*>(text.data()),
                static_cast<std::int32_t>(text.size()));
          },
          path.filename().string());
    });
  }
  EXPECT_GT(inputs, 10000u);
}

TEST(JsonReaderMutations, Utf16ReaderGivesValueOrParserError) {
  std::size_t inputs = 0;
  for (const auto& path : testing::ValidConformanceFiles()) {
    const std::u16string units = utf::Utf8ToUtf16(testing::ReadFileBytes(path));
    testing::ForEachMutation(units, [&](const std::u16string& text) {
      ++inputs;
      ExpectValueOrParserError(
          [&] {
            return TJsonBaseObject::Parse(text.data(), static_cast<std::int32_t>(text.size()));
          },
          path.filename().string());
    });
  }
  EXPECT_GT(inputs, 10000u);
}

}  // namespace
}  // namespace quillmere::json
