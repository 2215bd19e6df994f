#include "model/json_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_object.h"
#include "platform/encoding.h"
#include "platform/utf.h"

namespace quillmere::json {
namespace {

enum class Reader { Utf8, Utf16 };

std::unique_ptr<TJsonBaseObject> ParseWith(Reader reader, std::string_view text,
                                           TJsonReaderProgressRec* progress = nullptr) {
  if (reader == Reader::Utf8) return TJsonBaseObject::ParseUtf8(text, progress);
  const std::u16string units = utf::Utf8ToUtf16(text);
  return TJsonBaseObject::Parse(std::u16string_view(units), progress);
}

// Compact text of the parse result, "none" for no result, or "!" and the error message.
std::string Outcome(Reader reader, std::string_view text) {
  try {
    auto doc = ParseWith(reader, text);
    return doc == nullptr ? "none" : doc->ToJSON(true).ToUtf8();
  } catch (const EJsonParserException& e) {
    return std::string("!") + e.what();
  }
}

class BothReaders : public ::testing::TestWithParam<Reader> {};
INSTANTIATE_TEST_SUITE_P(Readers, BothReaders, ::testing::Values(Reader::Utf8, Reader::Utf16),
                         [](const auto& row) {
                           return row.param == Reader::Utf8 ? "Utf8" : "Utf16";
                         });

// ---------------------------------------------------------------------------------------
// Accepted text: the document written back compactly.
// ---------------------------------------------------------------------------------------

struct TextRow {
  const char* input;
  const char* expected;  // compact ToJSON, "none", or "!" + message
};

constexpr TextRow kAccepted[] = {
    {"", "none"},
    {" \t\n\r ", "none"},
    {"[]", "[]"},
    {" {}", "{}"},
    {"{\"a\":1,\"a\":2}", "{\"a\":1,\"a\":2}"},  // duplicates stay, in order
    {"{a:b, c:null, d:True}", "{\"a\":\"b\",\"c\":null,\"d\":\"True\"}"},
    {"{$x_1:_y}", "{\"$x_1\":\"_y\"}"},
    // A number or keyword as member name is named by its own text.
    {"{1:2, 1.50:3, true:4, null:5}", "{\"1\":2,\"1.50\":3,\"true\":4,\"null\":5}"},
    {"[\"x\", 5:6]", "!Expected \",\" but found \":\" (1, 9)"},
    {"{} xyz", "{}"},
    {"[1] ]]] garbage", "[1]"},
    {"[[1]],\"x", "[[1]]"},  // one token after the end, also after a comma
    // Lists of number pairs inside longer text (read in batches by the UTF-8 reader).
    {"[                [1.5,2],[3,-4],[5,x],[6,7]]                                ",
     "[[1.5,2],[3,-4],[5,\"x\"],[6,7]]"},
    {"[true,false,null]", "[true,false,null]"},
    {"[\"\\/\",\"\\x\",\"\\u00e9\",\"\\u12\"]", "[\"/\",\"x\",\"\xC3\xA9\",\"12\"]"},
    {"[\"\\ud83d\\ude00\"]", "[\"\xF0\x9F\x98\x80\"]"},  // a pair of escapes
    {"[\"a\\\"b\\\\c\\b\\f\\n\\r\\t\"]", "[\"a\\\"b\\\\c\\b\\f\\n\\r\\t\"]"},
    {"[\"tab\there\"]", "[\"tab\\there\"]"},
    {"[1e400, 1e-400, -0.0, -0]", "[1E308,1E-308,0,0]"},
    {"[1.5, 1e2, 1E-2, 1.]", "[1.5,100,0.01,1]"},
    {"[0.1234567890123456789012]", "[0.123456789012346]"},
    {"{\"a\":{\"b\":[{}, []]}}", "{\"a\":{\"b\":[{},[]]}}"},
};

TEST_P(BothReaders, AcceptsItsSyntax) {
  for (const TextRow& row : kAccepted) {
    EXPECT_EQ(Outcome(GetParam(), row.input), row.expected) << "input: " << row.input;
  }
}

// ---------------------------------------------------------------------------------------
// Errors: message, line and column (ASCII text, so bytes and units count alike).
// ---------------------------------------------------------------------------------------

constexpr TextRow kErrors[] = {
    {"5", "!Expected \"{\" but found value (1, 2)"},
    {"{", "!Unexpected end of file where \"}\" was expected (1, 2)"},
    {"[", "!Unexpected end of file where \"]\" was expected (1, 2)"},
    {"{\"a", "!String not closed (1, 2)"},
    {"{\"a\":1,}", "!Expected value but found \"}\" (1, 9)"},
    {"{\"a\" 1}", "!Expected \":\" but found value (1, 7)"},
    {"{\"a\":1", "!Unexpected end of file where \",\" was expected (1, 7)"},
    {"{\"a\":1,", "!Unexpected end of file where \"}\" was expected (1, 8)"},
    {"{\"a\":", "!Unexpected end of file where value was expected (1, 6)"},
    {"{,}", "!Expected value but found \",\" (1, 3)"},
    {"{\"a\":}", "!Expected value but found \"}\" (1, 7)"},
    {"[1,]", "!Expected value but found \"]\" (1, 5)"},
    {"[1 2]", "!Expected \",\" but found value (1, 5)"},
    {"[[1],]", "!Expected value but found \"]\" (1, 7)"},
    {"{\"a\":{},}", "!Expected value but found \"}\" (1, 10)"},
    {"[[1] 2]", "!Expected \",\" but found value (1, 7)"},
    {"[[1],\"a", "!String not closed (1, 6)"},
    {"[                [1,2],[3,4],[5,6],{]                                     ",
     "!Expected value but found \"]\" (1, 38)"},
    {"[                [1,2],[3,4],[5,6],[7,8]                                     ",
     "!Unexpected end of file where \",\" was expected (1, 78)"},
    {"[.5]", "!Expected value but found invalid symbol (1, 3)"},
    {"[01]", "!Expected \",\" but found value (1, 4)"},
    // Inside longer text (the UTF-8 reader measures such numbers in one step).
    {"[                01]                                ",
     "!Expected \",\" but found value (1, 20)"},
    {"[                1.5e]                              ",
     "!Expected value but found invalid symbol (1, 22)"},
    {"[1e]", "!Expected value but found invalid symbol (1, 4)"},
    {"[1e+]", "!Expected value but found invalid symbol (1, 5)"},
    {"[-]", "!Expected value but found invalid symbol (1, 4)"},
    {"[-", "!Expected value but found invalid symbol (1, 3)"},
    {"[1e", "!Expected value but found invalid symbol (1, 4)"},
    {"[-INF]", "!Expected value but found invalid symbol (1, 4)"},
    {"[#]", "!Expected value but found invalid symbol (1, 3)"},
    {"{\"a\":1]", "!Expected \",\" but found \"]\" (1, 8)"},
    {"[\"\\uZZZZ\"]", "!Invalid hex number \"Z\" (1, 5)"},
    {"[\"ab\\u12G4\"]", "!Invalid hex number \"G\" (1, 9)"},
    {"[\"a\nb\"]", "!Invalid character in string (1, 4)"},
    {"[\"a\rb\"]", "!Invalid character in string (1, 4)"},
    {"[\"a\\", "!String not closed (1, 2)"},
    {"{} \"abc", "!String not closed (1, 4)"},
    {"{} \"\\uZZZZ\"", "!Invalid hex number \"Z\" (1, 7)"},
    // Lines: LF, CR and CR LF each end one line; the column restarts after them.
    {"{\r\n\"a\":\r\n}", "!Expected value but found \"}\" (3, 2)"},
    {"{\n\"a\":\r}", "!Expected value but found \"}\" (3, 2)"},
    {"[\n\n  1,\n  ]", "!Expected value but found \"]\" (4, 4)"},
    {"[\n  \"x\n", "!Invalid character in string (2, 5)"},
    {"[\n  \"\\u00zz\"]", "!Invalid hex number \"z\" (2, 8)"},
};

TEST_P(BothReaders, ReportsErrorsWithLineAndColumn) {
  for (const TextRow& row : kErrors) {
    EXPECT_EQ(Outcome(GetParam(), row.input), row.expected) << "input: " << row.input;
  }
}

TEST(JsonReader, ErrorCarriesLineColumnAndPosition) {
  try {
    TJsonBaseObject::ParseUtf8("{\n  \"a\": [1,]}");
    FAIL() << "no error";
  } catch (const EJsonParserException& e) {
    EXPECT_EQ(e.LineNum(), 2);
    EXPECT_EQ(e.Column(), 12);
    EXPECT_EQ(e.Position(), 13);
  }
  try {
    TJsonBaseObject::Parse(u"[1,]");
    FAIL() << "no error";
  } catch (const EJsonParserException& e) {
    EXPECT_EQ(e.Message(), u"Expected value but found \"]\" (1, 5)");
    EXPECT_EQ(e.Position(), 4);
  }
}

TEST(JsonReader, ColumnsCountBytesInUtf8AndUnitsInUtf16) {
  const std::string text = "[\"\xC3\xA9\xC3\xA9\",]";  // two two-byte characters
  EXPECT_EQ(Outcome(Reader::Utf8, text), "!Expected value but found \"]\" (1, 10)");
  EXPECT_EQ(Outcome(Reader::Utf16, text), "!Expected value but found \"]\" (1, 8)");
}

TEST(JsonReader, ControlCharactersAreSpaceOnlyForUtf16) {
  EXPECT_EQ(Outcome(Reader::Utf8, "[1,\x01 2]"), "!Expected value but found invalid symbol (1, 5)");
  EXPECT_EQ(Outcome(Reader::Utf16, "[1,\x01 2]"), "[1,2]");
  // NUL is white space for the UTF-16 reader too.
  const std::u16string with_nul(u"[1,\0 2]", 7);
  EXPECT_EQ(TJsonBaseObject::Parse(std::u16string_view(with_nul))->ToJSON().ToUtf8(), "[1,2]");
}

TEST(JsonReader, MalformedUtf8BecomesReplacementCharacters) {
  // C3 alone, then ED A0 80 (an encoded surrogate: three maximal subsequences).
  auto doc = TJsonBaseObject::ParseUtf8("[\"a\xC3z\xED\xA0\x80\"]");
  auto* arr = static_cast<TJsonArray*>(doc.get());
  EXPECT_EQ(arr->GetString(0), u"a\uFFFDz\uFFFD\uFFFD\uFFFD");
  // A backslash before a non-ASCII byte keeps the character.
  doc = TJsonBaseObject::ParseUtf8("[\"\\\xC3\xA9\"]");
  EXPECT_EQ(static_cast<TJsonArray*>(doc.get())->GetString(0), u"\u00E9");
}

TEST(JsonReader, NegativeLengthEndsAtNul) {
  const char16_t text[] = u"[1]\0[2]";
  EXPECT_EQ(TJsonBaseObject::Parse(text, -1)->ToJSON().ToUtf8(), "[1]");
  EXPECT_EQ(TJsonBaseObject::ParseUtf8("{\"a\":1}", -1)->ToJSON().ToUtf8(), "{\"a\":1}");
  EXPECT_EQ(TJsonBaseObject::Parse(static_cast<const char16_t*>(nullptr), 5), nullptr);
}

// ---------------------------------------------------------------------------------------
// Numbers: kinds and values
// ---------------------------------------------------------------------------------------

struct NumberRow {
  const char* text;
  TJsonDataType kind;
  double value;  // compared for floats; integers by text
};

TEST_P(BothReaders, ChoosesNumberKinds) {
  const NumberRow rows[] = {
      {"0", jdtInt, 0},
      {"-0", jdtInt, 0},
      {"-7", jdtInt, -7},
      {"999999999", jdtInt, 999999999},
      {"2147483647", jdtLong, 2147483647},
      {"-2147483647", jdtInt, -2147483647},
      {"-2147483648", jdtLong, -2147483648.0},
      {"1000000000", jdtLong, 1e9},
      {"-1000000000", jdtInt, -1e9},
      {"9223372036854775807", jdtLong, 9223372036854775807.0},
      {"-9223372036854775807", jdtLong, -9223372036854775807.0},
      // Digits in every place of the groups of eight the UTF-8 reader takes.
      {"1234567890123456789", jdtLong, 1234567890123456789.0},
      {"-10203040506", jdtLong, -10203040506.0},
      {"1000000000000000001", jdtLong, 1000000000000000001.0},
      {"9223372036854775808", jdtULong, 9223372036854775808.0},
      {"18446744073709551615", jdtULong, 18446744073709551615.0},
      {"18446744073709551616", jdtFloat, 18446744073709551616.0},
      {"-9223372036854775808", jdtFloat, -9223372036854775808.0},
      {"100000000000000000000000", jdtFloat, 1e23},
      {"1.5", jdtFloat, 1.5},
      {"1e2", jdtFloat, 100},
      {"1E-2", jdtFloat, 0.01},
      {"2147483647.0", jdtFloat, 2147483647.0},
      {"-0.0", jdtFloat, -0.0},
      {"12e+3", jdtFloat, 12000},
      {"0.1", jdtFloat, 0.1},
      {"123.456", jdtFloat, 123.456},
      {"-65.613616999999977", jdtFloat, -65.613616999999977},
      {"0.30000000000000004", jdtFloat, 0.30000000000000004},
  };
  // Alone, and with text on both sides (the UTF-8 reader measures numbers from the 32
  // bytes at their start when 16 bytes of text come before them).
  const std::string padding(32, ' ');
  for (const NumberRow& row : rows) {
    for (const std::string& text : {std::string("[") + row.text + "]",
                                    "[" + padding + row.text + "," + padding + "1]" + padding}) {
      auto doc = ParseWith(GetParam(), text);
      auto* arr = static_cast<TJsonArray*>(doc.get());
      ASSERT_GE(arr->Count(), 1) << row.text;
      EXPECT_EQ(arr->GetType(0), row.kind) << row.text;
      const TJsonDataValue& cell = arr->Cell(0);
      switch (row.kind) {
        case jdtInt:
          EXPECT_EQ(cell.IntValue(), static_cast<std::int32_t>(row.value)) << row.text;
          break;
        case jdtLong:
          EXPECT_EQ(std::to_string(cell.LongValue()), row.text) << row.text;
          break;
        case jdtULong:
          EXPECT_EQ(std::to_string(cell.ULongValue()), row.text) << row.text;
          break;
        default:
          EXPECT_EQ(cell.FloatValue(), row.value) << row.text;
          EXPECT_EQ(std::signbit(cell.FloatValue()), std::signbit(row.value)) << row.text;
          break;
      }
    }
  }
}

// The UTF-8 reader takes digits eight bytes at a time; the UTF-16 reader one by one. Both
// must read every number to the same cell, whatever digits follow and wherever the text ends.
TEST(JsonReader, BothReadersAgreeOnRandomNumbers) {
  std::mt19937 random(42);
  auto digits = [&](int n, bool first_nonzero) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      out += static_cast<char>('0' + (i == 0 && first_nonzero ? 1 + random() % 9 : random() % 10));
    }
    return out;
  };
  for (int round = 0; round < 3000; ++round) {
    // Numbers at the start and the end of the text, and inside it; every third text an
    // array of arrays of numbers (the UTF-8 reader takes those in batches of 16).
    std::string text = random() % 2 ? "[" : "[                ";
    const bool nested = round % 3 == 0;
    const int count = 1 + static_cast<int>(random() % (nested ? 60 : 6));
    if (nested) text += "[";
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += random() % 8 == 0 ? ", " : (nested && random() % 6 == 0 ? "],[" : ",");
      if (random() % 3 == 0) text += "-";
      const int int_digits = 1 + static_cast<int>(random() % 22);
      text += int_digits == 1 && random() % 4 == 0 ? "0" : digits(int_digits, true);
      if (random() % 2) text += "." + digits(static_cast<int>(random() % 26), false);
      if (random() % 4 == 0) {
        text += random() % 2 ? "e" : "E-";
        text += digits(1 + static_cast<int>(random() % 3), false);
      }
    }
    if (nested) text += "]";
    text += random() % 2 ? "]" : "]                                ";
    const std::u16string units = utf::Utf8ToUtf16(text);
    std::unique_ptr<TJsonBaseObject> a, b;
    try {
      a = TJsonBaseObject::ParseUtf8(text);
    } catch (const EJsonParserException&) {
    }
    try {
      b = TJsonBaseObject::Parse(std::u16string_view(units));
    } catch (const EJsonParserException&) {
    }
    ASSERT_EQ(a == nullptr, b == nullptr) << text;
    if (a == nullptr) continue;
    // Every cell alike, in arrays at any depth.
    std::vector<std::pair<TJsonArray*, TJsonArray*>> pending{
        {static_cast<TJsonArray*>(a.get()), static_cast<TJsonArray*>(b.get())}};
    while (!pending.empty()) {
      auto [x, y] = pending.back();
      pending.pop_back();
      ASSERT_EQ(x->Count(), y->Count()) << text;
      for (std::int32_t i = 0; i < x->Count(); ++i) {
        ASSERT_EQ(x->GetType(i), y->GetType(i)) << text;
        if (x->GetType(i) == jdtArray) {
          pending.emplace_back(x->GetArray(i), y->GetArray(i));
        } else {
          ASSERT_EQ(std::memcmp(x->Cell(i).FValue, y->Cell(i).FValue, 8), 0) << text;
        }
      }
    }
  }
  // Digits right at the end of the text, without a closing bracket.
  for (const char* text : {"[1234567", "[12345678", "[123456789", "[1.2345678", "[1.23456789"}) {
    EXPECT_THROW(TJsonBaseObject::ParseUtf8(text), EJsonParserException);
  }
  auto doc = TJsonBaseObject::ParseUtf8("[1234567,12345678.87654321,0.123456781234567812]");
  auto* arr = static_cast<TJsonArray*>(doc.get());
  EXPECT_EQ(arr->Cell(0).IntValue(), 1234567);
  EXPECT_EQ(arr->Cell(1).FloatValue(), 12345678.87654321);
  EXPECT_EQ(arr->Cell(2).FloatValue(), 0.123456781234567812);
}

// A fraction is the integer part plus up to 18 fraction digits over 10^k, summed in
// extended precision and rounded to double; the reader takes shortcuts that must give the
// same double for every input, near-halfway cases included.
TEST(JsonReader, FractionsEqualTheExtendedPrecisionSum) {
  std::mt19937_64 random(1216);
  long double powers[19];
  powers[0] = 1.0L;
  for (int k = 1; k < 19; ++k) powers[k] = powers[k - 1] * 10.0L;
  for (int round = 0; round < 200000; ++round) {
    const std::uint64_t integer =
        round % 4 == 0 ? random() % 10 : random() % (std::uint64_t{1} << (random() % 54));
    const int k = 1 + static_cast<int>(random() % 18);
    std::uint64_t fraction = random() % static_cast<std::uint64_t>(powers[k]);
    // Every eighth number is made to sit next to a halfway point between two doubles.
    if (round % 8 == 0 && integer > 0) {
      const double low = static_cast<double>(integer) + 0.25;
      const long double halfway =
          (static_cast<long double>(low) + static_cast<long double>(std::nextafter(low, 1e300))) /
              2 -
          integer;
      if (halfway > 0 && halfway < 1) {
        fraction = static_cast<std::uint64_t>(halfway * powers[k]) + random() % 3 - 1;
        fraction %= static_cast<std::uint64_t>(powers[k]);
      }
    }
    std::string fraction_text = std::to_string(fraction);
    fraction_text.insert(0, static_cast<std::size_t>(k) - fraction_text.size(), '0');
    // Half of the numbers come after sixteen bytes of text, half at its start.
    std::string text = (round % 2 == 0 ? "[" : "[                ") + std::to_string(integer) +
                       "." + fraction_text + "]";
    if (round % 4 == 1) text += std::string(32, ' ');
    const auto expected = static_cast<double>(static_cast<long double>(integer) +
                                              static_cast<long double>(fraction) / powers[k]);
    auto doc = TJsonBaseObject::ParseUtf8(text);
    const double value = static_cast<TJsonArray*>(doc.get())->Cell(0).FloatValue();
    // Below 2^53 digits in all, one division gives the correctly rounded value instead.
    const long double all = static_cast<long double>(integer) * powers[k] + fraction;
    if (all < 9007199254740992.0L) {
      ASSERT_EQ(value, std::strtod(text.c_str() + text.find_first_not_of("[ "), nullptr)) << text;
    } else {
      ASSERT_EQ(value, expected) << text;
    }
  }
}

TEST(JsonReader, HugeNumbersAndExponentsAreLinear) {
  const std::string digits(1000000, '7');
  auto doc = TJsonBaseObject::ParseUtf8("[" + digits + "]");
  EXPECT_TRUE(std::isinf(static_cast<TJsonArray*>(doc.get())->Cell(0).FloatValue()));
  doc = TJsonBaseObject::ParseUtf8("[1e" + digits + ", 1e-" + digits + ", 0." + digits + "]");
  auto* arr = static_cast<TJsonArray*>(doc.get());
  EXPECT_EQ(arr->Cell(0).FloatValue(), 1e308);
  EXPECT_EQ(arr->Cell(1).FloatValue(), 1e-308);
  EXPECT_NEAR(arr->Cell(2).FloatValue(), 0.7777777777777777, 1e-15);
}

// ---------------------------------------------------------------------------------------
// Containers being refilled
// ---------------------------------------------------------------------------------------

TEST(JsonReader, FromJsonClearsAndKeepsWhatWasReadBeforeAnError) {
  TJsonObject obj;
  obj.FromJSON(u"{\"old\":1}");
  obj.FromJSON(u"{\"x\":1}");
  EXPECT_EQ(obj.ToJSON().ToUtf8(), "{\"x\":1}");
  EXPECT_THROW(obj.FromJSON(u"{\"a\":1,\"b\":[2,{\"c\":\"\\uZZZZ\"}]}"), EJsonParserException);
  EXPECT_EQ(obj.ToJSON().ToUtf8(), "{\"a\":1,\"b\":[2,{}]}");
  // Every open container keeps its entries, wherever in the nesting the error comes.
  const struct {
    const char* input;
    const char* kept;
  } rows[] = {
      {R"({"a":[1,[2,3],{"b":[4,)", R"({"a":[1,[2,3],{"b":[4]}]})"},
      {R"({"a":{"b":{"c":1,"d":})", R"({"a":{"b":{"c":1}}})"},
      {R"({"a":[[[],[5]],"s" 7]})", R"({"a":[[[],[5]],"s"]})"},
      {R"({"n":null,"t":true,"o":{}} "open)", R"({"n":null,"t":true,"o":{}})"},
      {R"({"a":[1],"b")", R"({"a":[1]})"},
  };
  for (const auto& row : rows) {
    EXPECT_THROW(obj.FromUtf8JSON(row.input), EJsonParserException) << row.input;
    EXPECT_EQ(obj.ToJSON().ToUtf8(), row.kept) << row.input;
  }
  // Blank text is an error for a container that must be filled.
  EXPECT_THROW(obj.FromJSON(u"  "), EJsonParserException);
  EXPECT_EQ(obj.Count(), 0);
  TJsonArray arr;
  try {
    arr.FromUtf8JSON("");
    FAIL();
  } catch (const EJsonParserException& e) {
    EXPECT_STREQ(e.what(), "Unexpected end of file where \"[\" was expected (1, 1)");
  }
}

// Parsed containers keep their entries in their own heap block; every later edit that
// moves, shrinks or swaps the storage must leave the document whole (ASan checks the frees).
TEST(JsonReader, ParsedContainersTakeEveryEdit) {
  using Edit = void (*)(TJsonObject & root);
  const struct {
    const char* name;
    Edit edit;
    const char* expected;
  } rows[] = {
      {"grow the root", [](TJsonObject& root) { root.SetInt(u"z", 9); },
       R"({"a":[1,"x"],"o":{"c":3,"d":"y"},"z":9})"},
      {"grow an array",
       [](TJsonObject& root) {
         for (int i = 0; i < 5; ++i) root.GetArray(u"a")->Add(i);
       },
       R"({"a":[1,"x",0,1,2,3,4],"o":{"c":3,"d":"y"}})"},
      {"grow an object", [](TJsonObject& root) { root.GetObject(u"o")->SetBool(u"e", true); },
       R"({"a":[1,"x"],"o":{"c":3,"d":"y","e":true}})"},
      {"shrink an object", [](TJsonObject& root) { root.GetObject(u"o")->SetCapacity(1); },
       R"({"a":[1,"x"],"o":{"c":3}})"},
      {"empty the storage",
       [](TJsonObject& root) {
         root.GetArray(u"a")->SetCapacity(0);
         root.GetObject(u"o")->SetCapacity(0);
       },
       R"({"a":[],"o":{}})"},
      {"delete and insert",
       [](TJsonObject& root) {
         root.GetArray(u"a")->Delete(0);
         root.GetArray(u"a")->Insert(0, 7);
         root.GetArray(u"a")->Insert(0, 6);
       },
       R"({"a":[6,7,"x"],"o":{"c":3,"d":"y"}})"},
      {"assign a longer array",
       [](TJsonObject& root) {
         TJsonArray longer;
         for (int i = 0; i < 3; ++i) longer.Add(i);
         root.GetArray(u"a")->Assign(&longer);
       },
       R"({"a":[0,1,2],"o":{"c":3,"d":"y"}})"},
      {"assign to an object", [](TJsonObject& root) { root.GetObject(u"o")->Assign(&root); },
       R"({"a":[1,"x"],"o":{"a":[1,"x"],"o":{"c":3,"d":"y"}}})"},
      {"extract and drop", [](TJsonObject& root) { root.Extract(u"o").reset(); },
       R"({"a":[1,"x"]})"},
  };
  for (const auto& row : rows) {
    TJsonObject root;
    root.FromUtf8JSON(R"({"a":[1,"x"],"o":{"c":3,"d":"y"}})");
    row.edit(root);
    EXPECT_EQ(root.ToJSON().ToUtf8(), row.expected) << row.name;
    const std::unique_ptr<TJsonObject> copy = root.Clone();
    EXPECT_EQ(copy->ToJSON().ToUtf8(), row.expected) << row.name;
  }
}

TEST(JsonReader, EqualNamesShareOneString) {
  auto doc = TJsonBaseObject::ParseUtf8("[{\"name\":1},{\"name\":2},{\"other\":3}]");
  auto* arr = static_cast<TJsonArray*>(doc.get());
  const TJsonString first = arr->GetObject(0)->GetName(0);
  const TJsonString second = arr->GetObject(1)->GetName(0);
  EXPECT_TRUE(first.SameStorage(second));
  EXPECT_FALSE(first.SameStorage(arr->GetObject(2)->GetName(0)));
}

// Names that agree in their first and last bytes and differ anywhere in between stay
// apart, whatever their length, and many names in one record keep their own text.
TEST(JsonReader, NamesDifferingInsideStayApart) {
  std::string text = "[";
  std::vector<std::string> names;
  for (std::size_t length = 1; length <= 48; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string name(length, 'a');
      names.push_back(name);
      name[at] = 'b';
      names.push_back(name);
    }
  }
  for (const std::string& name : names) text += "{\"" + name + "\":0},";
  text += "{";
  for (std::size_t i = 0; i < 600; ++i) text += "\"n" + std::to_string(i) + "\":0,";
  text += "\"end\":0}]";
  auto doc = TJsonBaseObject::ParseUtf8(text);
  auto* arr = static_cast<TJsonArray*>(doc.get());
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(arr->GetObject(static_cast<std::int32_t>(i))->GetName(0).ToUtf8(), names[i]);
  }
  EXPECT_EQ(doc->ToJSON().ToUtf8(), text);
}

// A shared name is counted once per member once the parse is over, whether it ended well
// or by an error, and whatever the names around it (many distinct names push earlier ones
// out of the reader's cache of recent names).
TEST(JsonReader, SharedNamesCountEveryMember) {
  for (const int distinct : {1, 3, 1000}) {
    for (const bool broken : {false, true}) {
      std::string text = "[";
      for (int i = 0; i < 3000; ++i) {
        text += "{\"k\":" + std::to_string(i) + ",\"n" + std::to_string(i % distinct) + "\":0},";
      }
      text += broken ? "{\"k\":" : "{\"k\":-1}]";
      TJsonArray arr;
      if (broken) {
        EXPECT_THROW(arr.FromUtf8JSON(text), EJsonParserException);
      } else {
        arr.FromUtf8JSON(text);
      }
      // The broken last object was opened, so it is there, but without its member.
      ASSERT_EQ(arr.Count(), 3001);
      const TJsonString k = arr.GetObject(0)->GetName(0);
      // One reference per member, and one held by `k` itself.
      EXPECT_EQ(k.RefCount(), (broken ? 3000 : 3001) + 1) << distinct << broken;
      const TJsonString n0 = arr.GetObject(0)->GetName(1);
      EXPECT_EQ(n0.RefCount(), (3000 + distinct - 1) / distinct + 1) << distinct << broken;
    }
  }
}

// One reader restarted over the pieces of a text reads each as a new reader would (errors
// and the unread rest located in the piece), whatever happened before, and the pieces'
// documents share their names, counted once per member when the reader is gone.
TEST(JsonReader, RestartedReaderReadsEachPieceAsANewOne) {
  const std::u16string text = u"{\"k\":1,\"n\":2}\n{\"k\":\n[{\"k\":3}]\n{\"k\":4} x";
  struct TPiece {
    std::size_t Start, Length;
    const char* Outcome;  // the compact text, "!" and line:column, or "unread" and offset
  };
  const TPiece pieces[] = {
      {0, 13, "{\"k\":1,\"n\":2}"}, {14, 5, "!1:6"}, {20, 9, "[{\"k\":3}]"}, {30, 9, "unread 8"},
      {0, 13, "{\"k\":1,\"n\":2}"},
  };
  std::vector<std::unique_ptr<TJsonBaseObject>> documents;
  {
    TStringJsonReader reader(text.data(), 0, nullptr);
    for (const TPiece& piece : pieces) {
      reader.Restart(text.data() + piece.Start, static_cast<std::ptrdiff_t>(piece.Length));
      std::unique_ptr<TJsonBaseObject> document;
      if (text[piece.Start] == u'[') {
        document = std::make_unique<TJsonArray>();
      } else {
        document = std::make_unique<TJsonObject>();
      }
      std::string outcome;
      try {
        reader.Parse(*document);
        outcome = reader.UnreadOffset() >= 0 ? "unread " + std::to_string(reader.UnreadOffset())
                                             : document->ToJSON().ToUtf8();
        documents.push_back(std::move(document));
      } catch (const EJsonParserException& error) {
        outcome = "!" + std::to_string(error.LineNum()) + ":" + std::to_string(error.Column());
      }
      EXPECT_EQ(outcome, piece.Outcome) << piece.Start;
    }
  }
  ASSERT_EQ(documents.size(), 4u);
  const TJsonString k = static_cast<TJsonObject&>(*documents[0]).GetName(0);
  EXPECT_TRUE(k.SameStorage(static_cast<TJsonObject&>(*documents[2]).GetName(0)));
  EXPECT_TRUE(k.SameStorage(static_cast<TJsonArray&>(*documents[1]).GetObject(0)->GetName(0)));
  // Four members named "k", and `k` itself.
  EXPECT_EQ(k.RefCount(), 5);
}

// ---------------------------------------------------------------------------------------
// Interning table
// ---------------------------------------------------------------------------------------

TEST(StringIntern, HashFollowsTheGroupsOfFour) {
  EXPECT_EQ(TStringIntern::HashOf(u"abc"), 297u);
  EXPECT_EQ(TStringIntern::HashOf(u"abcd"), 25472u);
  EXPECT_EQ(TStringIntern::HashOf(u"abcde"), 25637u);  // (5 + 394) rotated, then + 101
  EXPECT_EQ(TStringIntern::HashOf(u""), 0u);
  // The walk stops at an embedded NUL; the length still counts every unit.
  EXPECT_EQ(TStringIntern::HashOf(std::u16string_view(u"ab\0cd", 5)), 5u + 97 + 98);
  EXPECT_EQ(TStringIntern::HashOf(std::u16string_view(u"abcdef\0gh", 9)),
            ((9u + 97 + 98 + 99 + 100) << 6) + 101 + 102);
  EXPECT_EQ(TStringIntern::HashOf(u"abcdefgh"),
            std::rotl(((8u + 97 + 98 + 99 + 100) << 6) + 101 + 102 + 103 + 104, 6));
}

// An empty name may come as a view without data (a null pointer): it hashes and interns as
// any other empty name, and nothing copies or compares through its pointer.
TEST(StringIntern, EmptyViewWithoutDataIsTheEmptyName) {
  const std::u16string_view no_data;
  ASSERT_EQ(no_data.data(), nullptr);
  EXPECT_EQ(TStringIntern::KeyedHashOf(no_data), TStringIntern::KeyedHashOf(u""));
  TStringIntern table;
  EXPECT_TRUE(table.InternView(no_data).Length() == 0);
  EXPECT_TRUE(table.InternView(u"").Length() == 0);
  EXPECT_TRUE(table.InternView(no_data).Length() == 0);
}

TEST(StringIntern, GrowsThroughThePrimeSequence) {
  TStringIntern table;
  std::vector<std::int32_t> capacities{table.Capacity()};
  std::vector<TJsonString> stored;
  for (int i = 0; i < 5000; ++i) {
    TJsonString name(utf::Utf8ToUtf16("n" + std::to_string(i)));
    TJsonString prop;
    table.Intern(name, prop);
    EXPECT_TRUE(name.Empty());
    stored.push_back(prop);
    if (table.Capacity() != capacities.back()) capacities.push_back(table.Capacity());
  }
  EXPECT_EQ(capacities,
            (std::vector<std::int32_t>{17, 37, 59, 83, 127, 353, 739, 1597, 2221, 4443, 8887}));
  EXPECT_EQ(table.Count(), 5000);
  // Every name is still found after the re-linking, and gives the stored string.
  for (int i = 0; i < 5000; i += 97) {
    TJsonString again(utf::Utf8ToUtf16("n" + std::to_string(i)));
    TJsonString prop;
    table.Intern(again, prop);
    EXPECT_TRUE(prop.SameStorage(stored[static_cast<std::size_t>(i)])) << i;
  }
  EXPECT_EQ(table.Count(), 5000);
  TJsonString empty, prop(u"stale");
  table.Intern(empty, prop);
  EXPECT_TRUE(prop.Empty());
  EXPECT_EQ(table.Count(), 5000);
}

// Names of four units whose sum is fixed all share one HashOf value.
std::vector<std::u16string> NamesOfOneHashOf(int count) {
  std::vector<std::u16string> names;
  for (int i = 0; i < count; ++i) {
    const auto a = static_cast<char16_t>(0x4E00 + i % 256);
    const auto b = static_cast<char16_t>(0x4E00 + i / 256);
    const auto c = static_cast<char16_t>(0x6000);
    const auto d = static_cast<char16_t>(0x9000 - (a - 0x4E00) - (b - 0x4E00));
    names.push_back({a, b, c, d});
  }
  return names;
}

TEST(StringIntern, NamesCraftedForOneHashOfKeepChainsShort) {
  const std::vector<std::u16string> names = NamesOfOneHashOf(TStringIntern::kMaxNames);
  ASSERT_EQ(TStringIntern::HashOf(names.front()), TStringIntern::HashOf(names.back()));
  TStringIntern table;
  std::vector<TJsonString> stored;
  for (const std::u16string& name : names) stored.push_back(table.InternView(name));
  EXPECT_EQ(table.Count(), TStringIntern::kMaxNames);
  // Filed under the keyed hash, the chains stay as short as for any names.
  EXPECT_LE(table.LongestChain(), 12);
  for (std::size_t i = 0; i < names.size(); i += 101) {
    bool held = false;
    EXPECT_TRUE(table.InternView(names[i], &held).SameStorage(stored[i])) << i;
    EXPECT_TRUE(held);
  }
}

TEST(StringIntern, StopsStoringAtItsLimit) {
  TStringIntern table;
  const auto name = [](int i) { return utf::Utf8ToUtf16("id" + std::to_string(i)); };
  const TJsonString first = table.InternView(name(0));
  for (int i = 1; i < TStringIntern::kMaxNames + 1000; ++i) {
    bool held = false;
    const TJsonString interned = table.InternView(name(i), &held);
    ASSERT_EQ(interned.View(), name(i));
    ASSERT_EQ(held, i < TStringIntern::kMaxNames) << i;
  }
  EXPECT_EQ(table.Count(), TStringIntern::kMaxNames);
  // Names stored before the limit are still shared.
  bool held = false;
  EXPECT_TRUE(table.InternView(name(0), &held).SameStorage(first));
  EXPECT_TRUE(held);
}

TEST(StringIntern, FullTableSkipsRunsOfNewNamesAndResumesSharing) {
  TStringIntern table;
  const auto name = [](int i) { return utf::Utf8ToUtf16("id" + std::to_string(i)); };
  const TJsonString first = table.InternView(name(0));
  for (int i = 1; i < TStringIntern::kMaxNames; ++i) table.InternView(name(i));
  // A long run of new names: none is held, and each comes back with its own text.
  int i = TStringIntern::kMaxNames;
  for (; i < TStringIntern::kMaxNames + 4 * TStringIntern::kFullSkip; ++i) {
    bool held = true;
    ASSERT_EQ(table.InternView(name(i), &held).View(), name(i));
    ASSERT_FALSE(held);
  }
  // A stored name again and again: skipped at first, shared again within one skip span.
  int unshared = 0;
  for (int n = 0; n < 2 * TStringIntern::kFullSkip; ++n) {
    bool held = false;
    const TJsonString again = table.InternView(name(0), &held);
    ASSERT_EQ(again.View(), name(0));
    if (!again.SameStorage(first)) {
      ASSERT_FALSE(held);
      ++unshared;
    }
  }
  EXPECT_LE(unshared, TStringIntern::kFullSkip);
  bool held = false;
  EXPECT_TRUE(table.InternView(name(0), &held).SameStorage(first));
  EXPECT_TRUE(held);
}

TEST(StringIntern, DocumentWithCraftedNamesKeepsEveryMember) {
  const std::vector<std::u16string> names = NamesOfOneHashOf(12000);
  std::u16string text = u"{";
  for (const std::u16string& name : names) text += u"\"" + name + u"\":1,";
  // Every name once more in a nested object: found again, so stored once.
  text += u"\"again\":{";
  for (const std::u16string& name : names) text += u"\"" + name + u"\":2,";
  text.back() = u'}';
  text += u"}";
  TJsonObject doc;
  doc.FromJSON(text);
  ASSERT_EQ(doc.Count(), 12001);
  TJsonObject* again = doc.GetObject(TJsonString(u"again"));
  ASSERT_EQ(again->Count(), 12000);
  for (std::int32_t i = 0; i < 12000; i += 499) {
    EXPECT_EQ(doc.GetName(i).View(), names[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(again->GetName(i).SameStorage(doc.GetName(i))) << i;
  }
}

// ---------------------------------------------------------------------------------------
// Progress
// ---------------------------------------------------------------------------------------

struct ProgressLog {
  std::vector<std::string> calls;
  static void Record(void* data, std::int32_t percentage, std::ptrdiff_t position,
                     std::ptrdiff_t size) {
    static_cast<ProgressLog*>(data)->calls.push_back(
        std::to_string(percentage) + "@" + std::to_string(position) + "/" + std::to_string(size));
  }
};

TEST(JsonReader, ReportsPercentagesAfterValueTokens) {
  ProgressLog log;
  TJsonReaderProgressRec rec;
  // 19 bytes: the values end at 3, 7, 11 and 18 (the string).
  TJsonBaseObject::ParseUtf8("[10, 20, 30, \"abc\"]", rec.Init(&ProgressLog::Record, &log));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"0@0/19", "15@3/19", "36@7/19", "57@11/19",
                                                 "94@18/19", "100@19/19"}));
  // UTF-16: positions and size in bytes, two per unit.
  log.calls.clear();
  TJsonBaseObject::Parse(u"[1]", rec.Init(&ProgressLog::Record, &log));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"0@0/6", "66@4/6", "100@6/6"}));
}

// Both readers report after the same tokens of an ASCII text, whatever shortcuts one takes
// (arrays of numbers, commas and colons right after a token, nested containers).
TEST(JsonReader, BothReadersReportAfterTheSameTokens) {
  std::string text = "{\"points\":[";
  for (int i = 0; i < 300; ++i) {
    text += "[" + std::to_string(i * 7 % 1000) + ".25,-" + std::to_string(i) + ",1e3," +
            std::to_string(i * 12345) + "],";
  }
  text += "[]],\"name\":\"x\",\"n\":[1, 2,3 ,4]}";
  ProgressLog bytes;
  ProgressLog units;
  TJsonReaderProgressRec rec;
  // A threshold of one byte: a report after every value token.
  TJsonBaseObject::ParseUtf8(text, rec.Init(&ProgressLog::Record, &bytes, 1));
  const std::u16string wide = utf::Utf8ToUtf16(text);
  TJsonBaseObject::Parse(std::u16string_view(wide), rec.Init(&ProgressLog::Record, &units, 1));
  ASSERT_GT(bytes.calls.size(), 1200u);
  ASSERT_EQ(bytes.calls.size(), units.calls.size());
  for (std::size_t i = 0; i < bytes.calls.size(); ++i) {
    // "percent@position/size": the UTF-16 position and size are twice the UTF-8 ones.
    const auto position = [](const std::string& call) {
      return std::stol(call.substr(call.find('@') + 1));
    };
    ASSERT_EQ(2 * position(bytes.calls[i]), position(units.calls[i])) << i;
  }
}

TEST(JsonReader, ReportsByThresholdAndNotAtAllWhenNegative) {
  ProgressLog log;
  TJsonReaderProgressRec rec;
  TJsonBaseObject::ParseUtf8("[1,2,3,4,5,6,7,8]", rec.Init(&ProgressLog::Record, &log, 6));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"0@0/17", "35@6/17", "70@12/17", "100@17/17"}));
  log.calls.clear();
  TJsonBaseObject::ParseUtf8("[1,2,3] trailing", rec.Init(&ProgressLog::Record, &log, -1));
  // Text after the document: no 100 %.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"0@0/16"}));
  log.calls.clear();
  // A failed parse at the end of the text still reports 100 %.
  EXPECT_THROW(TJsonBaseObject::ParseUtf8("[1,", rec.Init(&ProgressLog::Record, &log, -1)),
               EJsonParserException);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"0@0/3", "100@3/3"}));
}

// ---------------------------------------------------------------------------------------
// The conformance corpus through both readers
// ---------------------------------------------------------------------------------------

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a float below `root` is not finite (written as NAN, INF or -INF, which are not
// JSON and do not read back as floats).
bool HasNonFiniteFloat(const TJsonBaseObject& root) {
  std::vector<const TJsonBaseObject*> todo{&root};
  while (!todo.empty()) {
    const TJsonBaseObject* c = todo.back();
    todo.pop_back();
    for (std::int32_t i = 0; i < c->Count(); ++i) {
      const TJsonDataValue& cell = c->ContainerKind() == jdtArray
                                       ? static_cast<const TJsonArray*>(c)->Cell(i)
                                       : *static_cast<const TJsonObject*>(c)->GetItem(i);
      if (cell.FTyp == jdtFloat && !std::isfinite(cell.FloatValue())) return true;
      if (const TJsonBaseObject* child = cell.Container()) todo.push_back(child);
    }
  }
  return false;
}

// Checks that the compact and indented texts read back to the same text.
void CheckRoundTrip(const TJsonBaseObject& doc, const std::string& name) {
  if (HasNonFiniteFloat(doc)) return;
  for (const bool compact : {true, false}) {
    const TJsonString text = doc.ToJSON(compact);
    auto again = TJsonBaseObject::Parse(text.View());
    ASSERT_NE(again, nullptr) << name;
    EXPECT_EQ(again->ToJSON(compact), text) << name;
    // Through UTF-8 as well, unless lone surrogates (which UTF-8 cannot carry) are in it.
    const std::string utf8 = doc.ToUtf8JSON(compact);
    if (utf::Utf8ToUtf16(utf8) != text.View()) continue;
    auto from_utf8 = TJsonBaseObject::ParseUtf8(utf8);
    ASSERT_NE(from_utf8, nullptr) << name;
    EXPECT_EQ(from_utf8->ToUtf8JSON(compact), utf8) << name;
  }
}

TEST(JsonReader, ConformanceCorpus) {
  const std::filesystem::path dir =
      std::filesystem::path(QUILLMERE_CORPUS_DIR) / "conformance" / "test_parsing";
  int files = 0, parsed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const std::string bytes = ReadFile(entry.path());
    ++files;
    std::unique_ptr<TJsonBaseObject> from_utf8, from_utf16;
    try {
      from_utf8 = TJsonBaseObject::ParseUtf8(bytes);
    } catch (const EJsonParserException&) {
    }
    const std::u16string units = utf::Utf8ToUtf16(bytes);
    try {
      from_utf16 = TJsonBaseObject::Parse(std::u16string_view(units));
    } catch (const EJsonParserException&) {
    }
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    const bool container_text =
        first != std::string::npos && (bytes[first] == '[' || bytes[first] == '{');
    if (name.starts_with("y_") && container_text) {
      EXPECT_NE(from_utf8, nullptr) << name;
      EXPECT_NE(from_utf16, nullptr) << name;
    }
    for (const auto* doc : {from_utf8.get(), from_utf16.get()}) {
      if (doc == nullptr) continue;
      ++parsed;
      try {
        CheckRoundTrip(*doc, name);
      } catch (const Exception& e) {
        ADD_FAILURE() << name << ": " << e.what();
      }
    }
  }
  EXPECT_GT(files, 300);
  EXPECT_GT(parsed, 200);
}

}  // namespace
}  // namespace quillmere::json
