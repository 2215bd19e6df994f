#include "model/json_parallel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_object.h"
#include "platform/utf.h"

namespace quillmere::json {
namespace {

// Compact text of a parse result, "none" for no result, or "!" and the error message
// (with its line and column).
template <class Parse>
std::string Outcome(Parse parse) {
  try {
    std::unique_ptr<TJsonBaseObject> doc = parse();
    return doc ? doc->ToUtf8JSON(true) : "none";
  } catch (const EJsonParserException& e) {
    return "!" + utf::Utf16ToUtf8(e.Message());
  }
}

std::string SequentialOutcome(std::string_view text, bool utf8) {
  if (utf8) return Outcome([&] { return TJsonBaseObject::ParseUtf8(text); });
  const std::u16string units = utf::Utf8ToUtf16(text);
  return Outcome([&] { return TJsonBaseObject::Parse(std::u16string_view(units)); });
}

std::string ParallelOutcome(std::string_view text, bool utf8, std::size_t min_length = 0) {
  if (utf8) return Outcome([&] { return ParseUtf8InParallel(text, nullptr, min_length); });
  const std::u16string units = utf::Utf8ToUtf16(text);
  return Outcome([&] { return ParseInParallel(units, nullptr, min_length); });
}

// ---------------------------------------------------------------------------------------
// The reader's side: a tail placed by the test at each comma of a text
// ---------------------------------------------------------------------------------------

// The unit a reader reads.
template <class Reader>
struct TUnitOf;
template <>
struct TUnitOf<TUtf8JsonReader> {
  using Type = unsigned char;
};
template <>
struct TUnitOf<TStringJsonReader> {
  using Type = char16_t;
};

// A tail read on the spot by a second reader when the first one arrives at it.
template <class Reader, class Unit>
class TTailOnTheSpot final : public TJsonSplitTail {
 public:
  TTailOnTheSpot(const Unit* text, std::size_t length, const Unit* at)
      : FText(text), FLength(length) {
    FStart.store(at);
  }

  bool Take(const void* At, std::vector<TJsonDataValue>& Cells, const void*& End) override {
    std::vector<TJsonDataValue> cells;
    try {
      Reader reader(FText, static_cast<std::ptrdiff_t>(FLength), nullptr);
      End = reader.ParseTail(static_cast<const typename TUnitOf<Reader>::Type*>(At), cells);
    } catch (const EJsonParserException&) {
      for (TJsonDataValue& cell : cells) cell.ClearValue();
      return false;
    }
    Cells.insert(Cells.end(), cells.begin(), cells.end());
    ++Takes;
    return true;
  }

  int Takes = 0;

 private:
  const Unit* FText;
  std::size_t FLength;
};

// Parses `text` with a tail at `at` units from its start; the outcome as Outcome gives it,
// an error without its position (which counts without the tail's lines).
template <class Reader, class Unit>
std::string OutcomeWithTailAt(const std::basic_string<Unit>& text, std::size_t at, int& takes) {
  TTailOnTheSpot<Reader, Unit> tail(text.data(), text.size(), text.data() + at);
  // Every text starts with its opening bracket.
  std::unique_ptr<TJsonBaseObject> doc =
      text[0] == '[' ? std::unique_ptr<TJsonBaseObject>(std::make_unique<TJsonArray>())
                     : std::make_unique<TJsonObject>();
  Reader reader(text.data(), static_cast<std::ptrdiff_t>(text.size()), nullptr);
  reader.WatchSplit(&tail);
  try {
    reader.Parse(*doc);
  } catch (const EJsonParserException&) {
    takes += tail.Takes;
    return "!error";
  }
  takes += tail.Takes;
  return doc->ToUtf8JSON(true);
}

// Texts where a tail may start after a comma: arrays of objects and arrays, the lists of
// number pairs that the reader takes in a batch, empty containers, the lenient forms,
// strings that hold what looks like a tail's start, and malformed texts that fail before,
// inside and after a tail.
const char* const kTailTexts[] = {
    R"([{"a":1},{"a":2},{"a":[3,{"b":4}]},{"a":5}])",
    R"({"list":[{"x":1} , {"y":2},
      {"z":[1,2]},[3],[]],"after":{"k":[{},{}]}})",
    R"([[1,2],[3,4],[5.5,-6e3],[7,8],[9,[10]]])",
    R"([[1,2],{"a":1},[3,4],"s",[5,6]])",
    R"([{},{},[],[],{}])",
    R"([{a:b},{c:[d,e]},{f:true},{g:null}])",
    R"(["},{","],[",{"s":"},{\"x\":1}"},{"t":"\\"}])",
    "[{\"a\":1},\r\n\t{\"b\":2},\n  [\n    {\"c\":3}\n  ]\n]",
    R"([[[[{"deep":[[{}],[{}]]}]]],[[[{}]]]])",
    R"({"a":{"b":[{"c":1},{"d":2}],"e":[[1],[2]]},"f":[{},{}]})",
    R"([{"a":1},{,},{"b":2}])",
    R"([{"a":1},{"b":2},])",
    R"([{"a":1},{"b":2}},{"c":3}])",
    R"([{"a":1},{"b":"open)",
    R"([{"a":1},{"b":2})",
    R"([{"a":1},{"b":2}] trailing)",
    R"({"a":[{"b":1},{"c":2}],"d":[{"e":}]})",
    R"([{"a":1},{"b":2},{"c":"line
break"}])",
};

TEST(JsonParallelTail, EveryCommaGivesTheDocumentOfTheWholeParse) {
  int takes = 0;
  for (const char* text : kTailTexts) {
    const std::string utf8 = text;
    const std::u16string utf16 = utf::Utf8ToUtf16(utf8);
    const std::string expected = SequentialOutcome(utf8, true);
    const std::string expected_kind = expected.starts_with("!") ? "!error" : expected;
    for (std::size_t at = 1; at < utf8.size(); ++at) {
      if (utf8[at - 1] != ',') continue;
      EXPECT_EQ((OutcomeWithTailAt<TUtf8JsonReader>(utf8, at, takes)), expected_kind)
          << utf8 << " at " << at;
      // The texts are ASCII: the same offsets in UTF-16 units.
      EXPECT_EQ((OutcomeWithTailAt<TStringJsonReader>(utf16, at, takes)), expected_kind)
          << utf8 << " at " << at;
    }
  }
  // The tails were taken, not only declined.
  EXPECT_GT(takes, 40);
}

TEST(JsonParallelTail, TailEndsAtItsArraysBracket) {
  const std::string text = R"([0,{"a":[1,2]},{"b":3}],"next")";
  std::vector<TJsonDataValue> cells;
  TUtf8JsonReader reader(text.data(), static_cast<std::ptrdiff_t>(text.size()), nullptr);
  const unsigned char* end =
      reader.ParseTail(reinterpret_cast<const unsigned char*>(text.data()) + 3, cells);
  EXPECT_EQ(reinterpret_cast<const char*>(end) - text.data(), 23);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].FTyp, jdtObject);
  EXPECT_EQ(cells[1].ObjectValue()->ToUtf8JSON(true), R"({"b":3})");
  for (TJsonDataValue& cell : cells) cell.ClearValue();
}

// ---------------------------------------------------------------------------------------
// ParseInParallel and ParseUtf8InParallel
// ---------------------------------------------------------------------------------------

// An array of `count` records of a few kinds, with strings that look like a tail's start.
std::string Records(int count) {
  std::string text = "{\"records\":[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += i % 7 == 0 ? ",\n  " : ",";
    switch (i % 4) {
      case 0:
        text += "{\"id\":" + std::to_string(i) + ",\"tags\":[{\"t\":\"a\"},{\"t\":\"b\"}]}";
        break;
      case 1:
        text += "{\"id\":" + std::to_string(i) +
                ",\"note\":\"},{\\\"fake\\\":1}\",\"p\":[[1,2],[3,4]]}";
        break;
      case 2:
        text += "[" + std::to_string(i) + ",\"x\",{\"deep\":[[[{}]]]},null,true]";
        break;
      default:
        text += "{\"id\":" + std::to_string(i) +
                ",\"text\":\"caf\xC3\xA9 \xF0\x9F\x98\x80\",\"n\":-1.5e3}";
    }
  }
  text += "],\"count\":" + std::to_string(count) + ",\"tail\":[{\"z\":1},{\"z\":2}]}";
  return text;
}

TEST(JsonParallel, LargeTextsParseAsOnOneThread) {
  const std::string text = Records(20000);
  for (const bool utf8 : {true, false}) {
    const std::string expected = SequentialOutcome(text, utf8);
    ASSERT_FALSE(expected.starts_with("!")) << expected;
    EXPECT_EQ(ParallelOutcome(text, utf8, kParallelParseMinLength), expected);
    EXPECT_EQ(ParallelOutcome(text, utf8), expected);
  }
}

// Where the text after the document begins: the first token after it, in units of the
// text, or -1 when only white space follows. The same on one thread and on two (a large
// document in front), for UTF-8 and UTF-16 text.
TEST(JsonParallel, TellsWhereTheUnreadTextBegins) {
  struct Row {
    std::string after;      // the text after the document
    std::ptrdiff_t unread;  // from the end of the document, or -1
  };
  const Row rows[] = {
      {"", -1}, {" \r\n\t ", -1}, {" xyz", 1},      {"\n{\"b\":2}\n{\"c\":3}", 1},
      {"]", 0}, {"  // c", 2},    {"\r\n  , 1", 4}, {"\"abc\"", 0},
  };
  const std::string large = Records(20000);
  for (const Row& row : rows) {
    for (const std::string& document : {std::string("{\"a\":[1,2]}"), large}) {
      const std::string text = document + row.after;
      const std::u16string units = utf::Utf8ToUtf16(text);
      // In bytes for UTF-8, in units for UTF-16 (the records hold non-ASCII text).
      const auto expected = [&](std::size_t document_length) {
        return row.unread < 0 ? -1 : static_cast<std::ptrdiff_t>(document_length) + row.unread;
      };
      for (const std::size_t min_length : {kParallelParseMinLength, std::size_t{0}}) {
        std::ptrdiff_t unread = -2;
        ASSERT_NE(ParseUtf8InParallel(text, nullptr, min_length, &unread), nullptr);
        EXPECT_EQ(unread, expected(document.size())) << row.after << " " << min_length;
        unread = -2;
        ASSERT_NE(ParseInParallel(units, nullptr, min_length, &unread), nullptr);
        EXPECT_EQ(unread, expected(utf::Utf8ToUtf16(document).size()))
            << row.after << " " << min_length;
      }
    }
  }
  // Blank text gives no document and nothing unread.
  std::ptrdiff_t unread = -2;
  EXPECT_EQ(ParseInParallel(u" \n", nullptr, 0, &unread), nullptr);
  EXPECT_EQ(unread, -1);
}

TEST(JsonParallel, ErrorsAreThoseOfTheWholeParse) {
  const std::string text = Records(20000);
  // Malformed near the start (before any tail), in the middle (in a tail), in the last
  // tenth (after a tail was taken) and at the end (unclosed).
  for (const double where : {0.01, 0.55, 0.7, 0.95}) {
    std::string broken = text;
    std::size_t at = broken.find("\"id\":", static_cast<std::size_t>(where * broken.size()));
    ASSERT_NE(at, std::string::npos);
    broken.replace(at, 5, "\"id\"::");
    for (const bool utf8 : {true, false}) {
      const std::string expected = SequentialOutcome(broken, utf8);
      ASSERT_TRUE(expected.starts_with("!")) << where;
      EXPECT_EQ(ParallelOutcome(broken, utf8), expected) << where;
    }
  }
  // After the records (read by the second thread): unclosed, and malformed.
  std::string unclosed = text;
  unclosed.pop_back();
  std::string after = text;
  after.replace(after.find("{\"z\":1}"), 7, "{\"z\"1}");
  for (const std::string& broken : {unclosed, after}) {
    for (const bool utf8 : {true, false}) {
      const std::string expected = SequentialOutcome(broken, utf8);
      ASSERT_TRUE(expected.starts_with("!"));
      EXPECT_EQ(ParallelOutcome(broken, utf8), expected);
    }
  }
}

// A random document of about `target` bytes: arrays and objects nested up to six deep,
// arrays of records (where tails start), strings that hold "},{", escapes and non-ASCII
// text, numbers of every form, literals and unquoted words, with varied white space.
std::string RandomDocument(std::mt19937& random, std::size_t target) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* const spaces[] = {"", "", "", " ", "\n  ", "\r\n\t"};
  const char* const scalars[] = {"1",
                                 "-0.5e-3",
                                 "12345678901234567890",
                                 "true",
                                 "null",
                                 "\"},{\"",
                                 "\"a\\\"b\"",
                                 "\"caf\xC3\xA9\"",
                                 "word",
                                 "[]",
                                 "{}",
                                 "\"\\u00e9\\n\"",
                                 "3.25",
                                 "false"};
  std::string text;
  // Containers left to close: true for an object.
  std::vector<bool> open{random() % 2 == 0};
  text += open.back() ? "{" : "[";
  bool first = true;
  while (!open.empty()) {
    const bool close = text.size() > target || (open.size() > 1 && pick(8) == 0);
    if (close) {
      text += spaces[pick(6)];
      text += open.back() ? "}" : "]";
      open.pop_back();
      first = false;
      continue;
    }
    if (!first) text += ",";
    text += spaces[pick(6)];
    if (open.back()) text += "\"k" + std::to_string(pick(20)) + "\":";
    first = false;
    if (open.size() < 6 && pick(3) == 0) {
      open.push_back(pick(2) == 0);
      text += open.back() ? "{" : "[";
      first = true;
    } else {
      text += scalars[pick(14)];
    }
  }
  return text;
}

TEST(JsonParallel, RandomDocumentsAsOnOneThread) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 300; ++round) {
    std::string text = RandomDocument(random, 2000 + random() % 30000);
    // Every other document has one byte changed, anywhere.
    if (round % 2 == 1) text[random() % text.size()] = "{}[],:\"x \\"[random() % 10];
    for (const bool utf8 : {true, false}) {
      EXPECT_EQ(ParallelOutcome(text, utf8), SequentialOutcome(text, utf8))
          << "round " << round << (utf8 ? " UTF-8" : " UTF-16");
    }
  }
}

TEST(JsonParallel, ConformanceCorpusAsOnOneThread) {
  const std::filesystem::path dir =
      std::filesystem::path(QUILLMERE_CORPUS_DIR) / "conformance" / "test_parsing";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ++files;
    for (const bool utf8 : {true, false}) {
      EXPECT_EQ(ParallelOutcome(bytes.str(), utf8), SequentialOutcome(bytes.str(), utf8))
          << entry.path().filename();
    }
  }
  EXPECT_GT(files, 300);
}

struct TProgressLog {
  std::vector<std::ptrdiff_t> Positions;
  int StopAfter = -1;  // raise at this call

  static void Record(void* data, std::int32_t percentage, std::ptrdiff_t position,
                     std::ptrdiff_t size) {
    auto* self = static_cast<TProgressLog*>(data);
    EXPECT_EQ(percentage, size == 0 ? 0 : static_cast<std::int32_t>(position * 100 / size));
    self->Positions.push_back(position);
    if (static_cast<int>(self->Positions.size()) == self->StopAfter) throw EJsonException(u"stop");
  }
};

TEST(JsonParallel, ProgressCountsBothThreadsAndMayStopThem) {
  const std::string text = Records(40000);
  TProgressLog log;
  TJsonReaderProgressRec record;
  ParseUtf8InParallel(text, record.Init(&TProgressLog::Record, &log, 1 << 16));
  ASSERT_GT(log.Positions.size(), 10u);
  EXPECT_EQ(log.Positions.front(), 0);
  EXPECT_EQ(log.Positions.back(), static_cast<std::ptrdiff_t>(text.size()));
  EXPECT_TRUE(std::is_sorted(log.Positions.begin(), log.Positions.end()));

  // A callback that raises stops the parse with its error, from any point. How many calls
  // a parse makes depends on how the two threads share the text; the first reader reads at
  // least the first half itself, and reports every 64 KiB of it.
  const auto surely_reached = static_cast<int>(text.size() / 2 / (1 << 16));
  ASSERT_GT(surely_reached, 5);
  for (const int stop : {1, 2, 5, surely_reached}) {
    TProgressLog stopping;
    stopping.StopAfter = stop;
    EXPECT_THROW(ParseUtf8InParallel(text, record.Init(&TProgressLog::Record, &stopping, 1 << 16)),
                 EJsonException)
        << stop;
  }
}

}  // namespace
}  // namespace quillmere::json
