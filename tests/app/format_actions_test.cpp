#include "app/core/format_actions.h"

#include <gtest/gtest.h>

#include "support/initial_text.h"

namespace quillmere::app {
namespace {

using quillmere::testing::kInitialCompact;
using quillmere::testing::kInitialIndented;

const char* const kInitialText =
    "{\n"
    "    \"foo\": \"bar\",\n"
    "    \"bar\": {\n"
    "        \"key\": \"value\"\n"
    "    },\n"
    "    \"array\": [10, 20, {\n"
    "        \"key1\": \"value1\",\n"
    "        \"subarray\": [100, 200],\n"
    "        \"key2\": \"value2\"         \n"
    "    }]\n"
    "}";

TEST(FormatActions, ValidJsonGetsTheConvertersLayout) {
  const QString initial = QString::fromUtf8(kInitialText);
  const std::optional<QString> formatted = FormatAction(initial);
  ASSERT_TRUE(formatted.has_value());
  EXPECT_EQ(formatted->toStdString(), kInitialIndented);
  const std::string compact = kInitialCompact;
  EXPECT_EQ(MinifyAction(initial).toStdString(), compact);
  // Format followed by Minify gives the compact form of the same document.
  EXPECT_EQ(MinifyAction(*formatted).toStdString(), compact);
}

// Text the converter rejects and that holds no "{" comes back without its line feeds and
// tabs, for both actions.
TEST(FormatActions, RejectedTextFallsBackToTheTextFormatter) {
  const QString rejected = QStringLiteral("[1,\n\t2,, oops");
  EXPECT_EQ(FormatAction(rejected)->toStdString(), "[1,2,, oops");
  EXPECT_EQ(MinifyAction(rejected).toStdString(), "[1,2,, oops");
}

}  // namespace
}  // namespace quillmere::app
