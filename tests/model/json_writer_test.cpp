/*
 * Tests the JSON writers: ToJSON in compact and indented layout, escaping, number formatting,
 * nulls and missing containers, and the output writer over streams in three encodings. It also
 * covers the growing TJsonStringBuilder and the UTF-8 paths ToUtf8JSON, WriteCompactUtf8 and
 * TCompactUtf8Writer, whose bytes must equal the UTF-16 text encoded. Documents are built by
 * parsing or by adding cells. Layout settings live in the process-wide JsonSerializationConfig,
 * which ConfigScope saves and restores. The stream tests use a stream outside the memory-stream
 * family and one that fails on a chosen write, to check output in blocks and the passing on of
 * errors.
 */
#include "model/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_config.h"
#include "model/json_object.h"
#include "model/json_reader.h"
#include "platform/encoding.h"
#include "platform/stream.h"
#include "platform/string_list.h"
#include "platform/utf.h"

namespace quillmere::json {
namespace {

// The root may be an array or an object and is returned as a base pointer.
std::unique_ptr<TJsonBaseObject> Doc(std::string_view text) {
  return TJsonBaseObject::ParseUtf8(text);
}

// The argument true selects compact output and false the indented layout.
std::string Compact(const TJsonBaseObject& doc) {
  return doc.ToJSON(true).ToUtf8();
}
std::string Indented(const TJsonBaseObject& doc) {
  return doc.ToJSON(false).ToUtf8();
}

// Restores the process-wide layout settings after a test changed them.
class ConfigScope {
 public:
  // The whole config is copied, so any field a test changes is restored.
  ConfigScope() : saved_(JsonSerializationConfig) {}
  ~ConfigScope() { JsonSerializationConfig = saved_; }

 private:
  TJsonSerializationConfig saved_;
};

TEST(JsonWriter, WorkedExampleInBothLayouts) {
  const char* text = R"({"name":"x","list":[1,2.5,true,null],"empty":{},"obj":{"k":"v"}})";
  auto doc = Doc(text);
  // Compact output reproduces the parsed input exactly, key order included.
  EXPECT_EQ(Compact(*doc), text);
  // The indented layout uses one tab per level and a space after each colon, keeps empty
  // containers on one line, and ends with a line break.
  EXPECT_EQ(Indented(*doc),
            "{\n"
            "\t\"name\": \"x\",\n"
            "\t\"list\": [\n"
            "\t\t1,\n"
            "\t\t2.5,\n"
            "\t\ttrue,\n"
            "\t\tnull\n"
            "\t],\n"
            "\t\"empty\": {},\n"
            "\t\"obj\": {\n"
            "\t\t\"k\": \"v\"\n"
            "\t}\n"
            "}\n");
}

TEST(JsonWriter, EmptyContainersAndNestedArrays) {
  EXPECT_EQ(Compact(*Doc("{}")), "{}");
  EXPECT_EQ(Indented(*Doc("{}")), "{}\n");
  EXPECT_EQ(Indented(*Doc("[]")), "[]\n");
  EXPECT_EQ(Indented(*Doc(R"({"a":[],"b":1})")), "{\n\t\"a\": [],\n\t\"b\": 1\n}\n");
  EXPECT_EQ(Indented(*Doc("[[1],[],{}]")), "[\n\t[\n\t\t1\n\t],\n\t[],\n\t{}\n]\n");
}

TEST(JsonWriter, IndentLevelsBeyondTheFirstFive) {
  auto doc = Doc("[[[[[[[1]]]]]]]");
  const std::string text = Indented(*doc);
  // The innermost array sits at six tabs and its 1 at seven, so deep levels indent the same way as
  // the first ones.
  EXPECT_NE(text.find("\n\t\t\t\t\t\t[\n\t\t\t\t\t\t\t1\n\t\t\t\t\t\t]\n"), std::string::npos)
      << text;
}

TEST(JsonWriter, IndentAndLineBreakFromTheSettings) {
  ConfigScope scope;
  JsonSerializationConfig.IndentChar = u"  ";
  JsonSerializationConfig.LineBreak = u"\r\n";
  // IndentChar is a string repeated once per level, so the second level gets four spaces.
  EXPECT_EQ(Indented(*Doc(R"({"a":[1]})")), "{\r\n  \"a\": [\r\n    1\r\n  ]\r\n}\r\n");
}

TEST(JsonWriter, EscapesStringsAndNames) {
  TJsonObject obj;
  const std::u16string text = u"q\"b\\s/t\t\u0001\u001f\u007f\u00e9\u2028\b\f\n\r";
  obj.SetString(TJsonString(u"n\"\n"), TJsonString(text));
  obj.SetString(TJsonString(u""), TJsonString());
  // Only the quote, the backslash and controls below 0x20 are escaped, with short forms for b, f,
  // n, r and t. Slash, DEL, é and U+2028 pass through unchanged, and names are escaped like
  // values.
  EXPECT_EQ(obj.ToJSON(true).View(),
            u"{\"n\\\"\\n\":\"q\\\"b\\\\s/t\\t\\u0001\\u001f\u007f\u00e9\u2028\\b\\f\\n\\r\","
            u"\"\":\"\"}");
  // Lone surrogates are written unchanged.
  TJsonArray arr;
  arr.Add(TJsonString(std::u16string(1, u'\xD800')));
  EXPECT_EQ(arr.ToJSON().View(), std::u16string(u"[\"") + u'\xD800' + u"\"]");
}

TEST(JsonWriter, NumbersInFull) {
  TJsonArray arr;
  arr.Add(std::numeric_limits<std::int32_t>::min());
  arr.Add(std::numeric_limits<std::int64_t>::min());
  arr.Add(std::numeric_limits<std::uint64_t>::max());
  arr.Add(std::int32_t{0});
  arr.Add(std::int64_t{-10});
  arr.Add(1e15);
  arr.Add(0.00001);
  arr.Add(-0.0);
  arr.Add(std::nan(""));
  arr.Add(-std::numeric_limits<double>::infinity());
  arr.Add(1.0 / 3);
  arr.Add(2.5e-7);
  // Worked values: 1e15 prints as 1E15, 0.00001 as 1E-5, -0.0 as 0, NaN and -infinity as NAN and
  // -INF, and 1/3 with 15 significant digits.
  EXPECT_EQ(Compact(arr),
            "[-2147483648,-9223372036854775808,18446744073709551615,0,-10,1E15,1E-5,0,NAN,-INF,"
            "0.333333333333333,2.5E-7]");
}

TEST(JsonWriter, NullsAndMissingContainers) {
  TJsonArray arr;
  arr.Add(std::unique_ptr<TJsonArray>());   // an array cell without an array
  arr.Add(std::unique_ptr<TJsonObject>());  // a JSON null
  arr.AppendCell();                         // jdtNone
  arr.Add(true);
  // An array cell without an array writes [], while a null object and an empty cell both write
  // null.
  EXPECT_EQ(Compact(arr), "[[],null,null,true]");
}

TEST(JsonWriter, SingleCellWriteTo) {
  auto doc = Doc(R"([{"a":[1,{}]}])");
  TJsonOutputWriter writer;
  // With no stream and no encoding, the text is gathered and taken with FinishToString.
  writer.Start(true, nullptr, nullptr, nullptr);
  WriteTo(static_cast<TJsonArray*>(doc.get())->Cell(0), writer);
  EXPECT_EQ(writer.FinishToString(), u"{\"a\":[1,{}]}");
}

TEST(JsonWriter, LinesAppendAfterExistingEntries) {
  TStringList lines{u"one", u"two"};
  // SaveToLines appends the indented text one line per entry and keeps what the list already held.
  Doc(R"({"a":[1,2]})")->SaveToLines(lines);
  EXPECT_EQ(lines.Lines(), (std::vector<std::u16string>{u"one", u"two", u"{", u"\t\"a\": [",
                                                        u"\t\t1,", u"\t\t2", u"\t]", u"}"}));
}

TEST(JsonStringBuilder, GrowsAndHandsOverItsText) {
  TJsonStringBuilder builder;
  EXPECT_TRUE(builder.DoneConvertToString().Empty());
  builder.Append(u'a');
  // The first append allocates 256 units.
  EXPECT_EQ(builder.Capacity(), 256);
  std::u16string expected = u"a";
  for (int i = 0; i < 1000; ++i) {
    builder.Append3(u'<', u"xy", u'>');
    expected += u"<xy>";
  }
  // The builder now holds 1 + 1000×4 = 4001 units, and the capacity has reached 4096.
  EXPECT_EQ(builder.Capacity(), 4096);
  // An empty append with a null pointer and zero length adds nothing.
  builder.Append2(u"", nullptr, 0);
  const TJsonString text = builder.DoneConvertToString();
  EXPECT_EQ(text.View(), expected);
  // Handing over the text leaves the builder empty and without a block.
  EXPECT_EQ(builder.Len(), 0);
  EXPECT_EQ(builder.Capacity(), 0);
}

// ---------------------------------------------------------------------------------------
// Stream output
// ---------------------------------------------------------------------------------------

// A stream that fails on its N-th write.
class FailingStream final : public TMemoryStream {
 public:
  explicit FailingStream(int fail_at) : fail_at_(fail_at) {}
  void Write(const void* buffer, std::size_t count) override {
    // The count rises before the check, so fail_at 1 fails the very first write.
    if (++writes_ == fail_at_) throw EWriteError(u"Stream write error");
    TMemoryStream::Write(buffer, count);
  }

 private:
  int fail_at_;
  int writes_ = 0;
};

// A stream outside the TMemoryStream family that records the bytes of each Write and counts the
// calls. Position and Size follow the byte count, and the setters do nothing.
class NonMemoryStream final : public TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  void Write(const void* buffer, std::size_t count) override {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    bytes.insert(bytes.end(), p, p + count);
    ++writes;
  }
  std::int64_t Position() const override { return static_cast<std::int64_t>(bytes.size()); }
  void SetPosition(std::int64_t) override {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes.size()); }
  void SetSize(std::int64_t) override {}
  std::vector<std::uint8_t> bytes;
  int writes = 0;
};

std::unique_ptr<TJsonArray> LargeDocument() {
  auto arr = std::make_unique<TJsonArray>();
  // Each entry mixes ASCII with two-byte and three-byte UTF-8 units, and 120000 entries make the
  // text longer than 1048576 units.
  for (int i = 0; i < 120000; ++i) arr->Add(TJsonString(u"\u00e9l\u00e9ment \u4e2d"));
  return arr;
}

TEST(JsonWriter, LargeDocumentToStreamsEqualsTheStringEncoded) {
  auto doc = LargeDocument();
  for (const bool compact : {true, false}) {
    const TJsonString text = doc->ToJSON(compact);
    ASSERT_GT(text.Length(), 1048576u);
    for (const TEncoding* encoding :
         {TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode()}) {
      // The expected bytes are the whole text encoded at once, and both kinds of stream must match
      // them byte for byte.
      std::vector<std::uint8_t> expected(encoding->GetByteCount(text.View()));
      encoding->GetBytes(text.View(), expected.data());
      NonMemoryStream plain;
      TJsonOutputWriter writer;
      writer.Start(compact, &plain, encoding, nullptr);
      doc->WriteTo(writer);
      writer.Finish();
      EXPECT_EQ(plain.bytes, expected);
      // More than one Write call shows the output is passed on in blocks, not as one buffer.
      EXPECT_GT(plain.writes, 1);  // written in blocks
      TMemoryStream memory;
      TJsonOutputWriter second;
      second.Start(compact, &memory, encoding, nullptr);
      doc->WriteTo(second);
      second.Finish();
      ASSERT_EQ(memory.Size(), static_cast<std::int64_t>(expected.size()));
      EXPECT_EQ(std::vector<std::uint8_t>(memory.Memory(), memory.Memory() + memory.Size()),
                expected);
    }
  }
}

// ToUtf8JSON(true) writes UTF-8 straight from the cells; its bytes must be those of the
// compact UTF-16 text encoded, for every kind of unit: escapes, pairs split by an escape,
// lone surrogates at either end, runs longer than one vector step, every cell kind.
TEST(JsonWriter, CompactUtf8EqualsTheCompactTextEncoded) {
  const std::u16string texts[] = {
      u"",
      u"plain ascii text longer than sixteen units",
      u"q\"b\\s/t\t\u0001\u001f\u007f\u0080\u07ff\u0800\u00e9\u2028\b\f\n\r",
      u"\U0001F600 pair, then 0123456789abcdef \U0001F600",
      std::u16string(1, u'\xD800'),
      std::u16string(1, u'\xDC00') + u"abcdefghijklmnop",
      u"abcdefgh" + std::u16string(1, u'\xD83D'),
      std::u16string(u"\xD83D\n\xDE00"),
      std::u16string(u"\xDE00\xD83D") + u"01234567",
      u"\uFFFF\uD7FF\uE000 seven!",
      // Runs of non-ASCII text with ASCII between, and a pair across the units taken one
      // at a time after a stop.
      u"\u00e9abcdefghijklmn\U0001F600xyz\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac "
      u"\u05e9\u05dc\u05d5\u05dd | \u6771\u4eac\u90fd \"q\"\t\u0001 \U0001F680 end",
      // Escapes at every place of an eight-unit step, with ASCII, a control and non-ASCII
      // text after them (the step writes the escape and goes on).
      u"\"abcdefgh\\bcdefgh a\"cdefgh ab\ndefgh abc\\efgh abcd\"fgh abcde\tgh abcdef\\h "
      u"abcdefg\" \\u03b5\\u03bb\\\"x\\\" abcdefg\u00e9abcdefgh\u0002abcdefgh\\",
  };
  TJsonObject doc;
  TJsonArray& strings = *doc.GetArray(TJsonString(u"strings"));
  for (const auto& text : texts) {
    strings.Add(TJsonString(text));
    doc.SetString(TJsonString(text + u"#"), TJsonString(text));
  }
  TJsonArray& scalars = *doc.GetArray(TJsonString(u"scalars"));
  scalars.Add(std::numeric_limits<std::int64_t>::min());
  scalars.Add(std::numeric_limits<std::uint64_t>::max());
  scalars.Add(-17);
  for (const double f : {2.5e-7, -0.0, -65.613616999999977, 1e300, 123456789012345678.0,
                         -std::numeric_limits<double>::infinity(), std::nan("")}) {
    scalars.Add(f);
  }
  scalars.Add(true);
  scalars.Add(nullptr);
  scalars.AppendCell();
  scalars.Add(std::unique_ptr<TJsonArray>());
  scalars.Add(std::make_unique<TJsonObject>());
  scalars.AddUtcDateTime(TDateTime(45000.5));
  scalars.Add(TDateTime(45000.25));
  for (const TJsonBaseObject* root :
       {static_cast<const TJsonBaseObject*>(&doc), static_cast<const TJsonBaseObject*>(&strings),
        static_cast<const TJsonBaseObject*>(&scalars)}) {
    // Every root kind is checked against its UTF-16 text converted with utf::Utf16ToUtf8.
    EXPECT_EQ(root->ToUtf8JSON(true), utf::Utf16ToUtf8(root->ToJSON(true).View()));
  }
  EXPECT_EQ(TJsonArray().ToUtf8JSON(true), "[]");
  EXPECT_EQ(TJsonObject().ToUtf8JSON(true), "{}");
  // Beyond one stream block of the UTF-16 path.
  auto large = LargeDocument();
  EXPECT_EQ(large->ToUtf8JSON(true), utf::Utf16ToUtf8(large->ToJSON(true).View()));
}

// In pieces: the same bytes, every piece whole UTF-8 and at most a megabyte unless one
// token alone is longer; a string of several megabytes in the middle.
TEST(JsonWriter, CompactUtf8InPiecesEqualsTheWholeText) {
  auto large = LargeDocument();
  // 3 << 20 is 3145728 units of é, about 6 MB of UTF-8, so this one token alone is longer than a
  // megabyte piece. The pair and the quote fall at its end.
  const std::u16string huge = std::u16string(3 << 20, u'\u00e9') + u"\U0001F600\"";
  large->Add(TJsonString(huge));
  for (int i = 0; i < 1000; ++i) large->Add(TJsonString(u"\u65e5"));
  std::string joined;
  int pieces = 0;
  WriteCompactUtf8(*large, [&](std::string_view piece) {
    ASSERT_FALSE(piece.empty());
    // Converting to UTF-16 and back changes a piece only if it splits or breaks a multi-byte
    // sequence, so this checks that each piece is whole UTF-8.
    EXPECT_EQ(utf::Utf16ToUtf8(utf::Utf8ToUtf16(piece)), piece) << "piece " << pieces;
    joined += piece;
    ++pieces;
  });
  EXPECT_GT(pieces, 2);
  EXPECT_EQ(joined, large->ToUtf8JSON(true));
  // A small document: one piece.
  pieces = 0;
  WriteCompactUtf8(TJsonArray(), [&](std::string_view piece) {
    EXPECT_EQ(piece, "[]");
    ++pieces;
  });
  EXPECT_EQ(pieces, 1);
}

// One cell after another with the caller's bytes between them: joined, the same bytes as the
// container's text, in whole-UTF-8 pieces; scalars and containers alike.
TEST(JsonWriter, CompactUtf8WriterJoinsCellsAndBytes) {
  auto large = LargeDocument();
  large->Add(TJsonString(std::u16string(3 << 20, u'\u00e9') + u"\U0001F600"));
  large->Add(std::int64_t{-5});
  large->Add(2.5);
  large->Add(nullptr);
  large->AddArray()->Add(true);
  large->AddUtcDateTime(TDateTime(45000.5));
  std::string joined;
  int pieces = 0;
  TCompactUtf8Writer writer([&](std::string_view piece) {
    EXPECT_EQ(utf::Utf16ToUtf8(utf::Utf8ToUtf16(piece)), piece) << "piece " << pieces;
    joined += piece;
    ++pieces;
  });
  // The caller writes the brackets and commas itself; joined, the output must equal the
  // container's compact text.
  writer.WriteBytes("[");
  for (std::int32_t i = 0; i < large->Count(); ++i) {
    if (i > 0) writer.WriteBytes(",");
    writer.Write(large->Cell(i));
  }
  writer.WriteBytes("]");
  // Flush runs before comparing, since bytes may still be held in the writer.
  writer.Flush();
  EXPECT_GT(pieces, 2);
  EXPECT_EQ(joined, large->ToUtf8JSON(true));
}

// A sink that fails loses what it was handed and what was gathered; the writer goes on.
TEST(JsonWriter, CompactUtf8WriterGoesOnAfterASinkError) {
  bool fail = true;
  std::string written;
  TCompactUtf8Writer writer([&](std::string_view piece) {
    if (fail) throw EWriteError(u"Stream write error");
    written += piece;
  });
  // "lost" is gathered and then handed to the failing sink together with the big string, so
  // neither appears in written.
  writer.WriteBytes("lost");
  TJsonArray big;
  big.Add(TJsonString(std::u16string(2 << 20, u'x')));
  EXPECT_THROW(writer.Write(big.Cell(0)), EWriteError);
  fail = false;
  // The writer still works after the throw: the same cell written again arrives whole, followed by
  // "!".
  writer.Write(big.Cell(0));
  writer.WriteBytes("!");
  writer.Flush();
  EXPECT_EQ(written, "\"" + std::string(2 << 20, 'x') + "\"!");
}

TEST(JsonWriter, StreamErrorsPassThroughAtEveryStep) {
  auto doc = LargeDocument();
  // Writes: the mark, then two blocks.
  for (int fail_at = 1; fail_at <= 4; ++fail_at) {
    // A failure on any of the three writes must pass EWriteError out of SaveToStream, while
    // fail_at 4 is never reached and the save succeeds.
    FailingStream stream(fail_at);
    bool failed = false;
    try {
      doc->SaveToStream(stream, true, TEncoding::Unicode(), false);
    } catch (const EWriteError&) {
      failed = true;
    }
    EXPECT_EQ(failed, fail_at <= 3) << fail_at;
  }
}

}  // namespace
}  // namespace quillmere::json
