#include "app/core/format_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/background_work.h"
#include "app/core/import_file.h"
#include "cancel_at_step.h"
#include "support/initial_text.h"
#include "support/number_tokens.h"

namespace quillmere::app {
namespace {

using quillmere::testing::kInitialCompact;
using quillmere::testing::kInitialIndented;
using quillmere::testing::kInitialText;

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

std::vector<std::u16string> Numbers(const QString& json) {
  return quillmere::testing::NumberTokens<char16_t>(json.toStdU16String());
}

// Neither action changes a value: numbers in the JSON grammar keep their text in both
// layouts, lenient forms that are no JSON get the converter's rule, strings keep their
// characters.
TEST(FormatActions, KeepNumbersAsWritten) {
  struct Row {
    const char16_t* input;
    const char16_t* minified;
  };
  const Row rows[] = {
      {u"{\"lat\": 43.421379000000059, \"lon\": -65.613616999999977}",
       u"{\"lat\":43.421379000000059,\"lon\":-65.613616999999977}"},
      {u"[-0, -0.0, 1e400, -1e400, 1e-400, 1E+2, 2.50, 1.0]",
       u"[-0,-0.0,1e400,-1e400,1e-400,1E+2,2.50,1.0]"},
      {u"[123456789012345678901234567890, -99999999999999999999]",
       u"[123456789012345678901234567890,-99999999999999999999]"},
      // Lenient forms: the converter's rule, so the result is JSON.
      {u"[0x1F, 007, .5]", u"[31,7,0.5]"},
      {u"[\"\\ud800\", \"\\u00e9\"]", u"[\"\\uD800\",\"\u00e9\"]"},
  };
  for (const Row& row : rows) {
    const QString input = QString::fromUtf16(row.input);
    const QString minified = QString::fromUtf16(row.minified);
    EXPECT_EQ(MinifyAction(input), minified) << input.toStdString();
    const std::optional<QString> formatted = FormatAction(input);
    ASSERT_TRUE(formatted.has_value());
    EXPECT_TRUE(formatted->contains(u'\n')) << input.toStdString();
    EXPECT_EQ(Numbers(*formatted), Numbers(minified)) << input.toStdString();
    EXPECT_EQ(MinifyAction(*formatted), minified) << input.toStdString();
  }
}

// Every number token of canada.json (over 100,000 numbers, most with long fractions) survives
// Format and Minify as written. The performance corpus lies outside the repository; a
// checkout without it skips this check.
TEST(FormatActions, KeepEveryNumberOfCanadaJson) {
  const std::filesystem::path file = std::filesystem::path(QUILLMERE_PERF_DIR) / "canada.json";
  if (!std::filesystem::is_regular_file(file)) {
    GTEST_SKIP() << "no performance corpus at " << file.string() << " (QUILLMERE_PERF_DIR)";
  }
  const QString text = ReadImportedFile(QString::fromStdString(file.string()));
  const std::vector<std::u16string> numbers = Numbers(text);
  ASSERT_GT(numbers.size(), 100000u);
  const std::optional<QString> formatted = FormatAction(text);
  ASSERT_TRUE(formatted.has_value());
  EXPECT_TRUE(Numbers(*formatted) == numbers);
  EXPECT_TRUE(Numbers(MinifyAction(text)) == numbers);
}

// Format and Minify off the user-interface thread stop at every block of 1 Mi characters
// read, and when they are let run give exactly the immediate result: of text the converter
// takes, and of text it rejects (the text formatter's fallback, a stopping point before and
// after it).
TEST(FormatActions, StopAtEveryBlockAndOtherwiseGiveTheImmediateResult) {
  QString accepted = QStringLiteral("[");
  while (accepted.size() < (5 << 20) / 2) accepted += QStringLiteral("{\"a\": [1, -0, 1e400]},\n");
  accepted += QStringLiteral("{}]");
  const QString rejected = accepted + QStringLiteral(" oops");
  const auto blocks = static_cast<int>((accepted.size() + (1 << 20) - 1) >> 20);
  struct TCase {
    const char* name;
    const QString& text;
    bool indented;
    int stops;
  };
  // One per block read and one once the converter is done; a rejected text stops the
  // converter in its last block, and the fallback has two.
  const TCase cases[] = {
      {"format", accepted, true, blocks + 1},
      {"minify", accepted, false, blocks + 1},
      {"format rejected", rejected, true, blocks + 2},
      {"minify rejected", rejected, false, blocks + 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString expected = c.indented ? *FormatAction(c.text) : MinifyAction(c.text);
    int cancelled = 0;
    const QString result = RunCancellingAtEveryStop(
        [&](TWorkControl& control) {
          return c.indented ? FormatAction(c.text, &control).value()
                            : MinifyAction(c.text, &control);
        },
        cancelled);
    EXPECT_EQ(result, expected);
    EXPECT_EQ(cancelled, c.stops);
  }
}

}  // namespace
}  // namespace quillmere::app
