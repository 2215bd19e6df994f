/*
 * Checks the structural index of a JSON text against the model's parser and against strict JSON.
 * Both sides are flattened into lines, one per value in preorder ("depth name: value"), by loops
 * over explicit stacks, and those lines are compared. Other tests cover several things: error
 * messages matching the model's, strict-JSON rejections, UTF-8 checks, what stays readable after a
 * failed build, very deep nesting, listing children from any position, cut texts, paths and
 * offsets, and a search across blocks. Each test builds an index over a text and calls Build
 * before reading nodes, paths or matches.
 */
#include "index/structural_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_object.h"
#include "model/json_reader.h"
#include "platform/utf.h"

namespace quillmere::index {
namespace {

using json::TJsonArray;
using json::TJsonBaseObject;
using json::TJsonDataValue;
using json::TJsonObject;

// ---------------------------------------------------------------------------------------
// A document as lines, one per value in document order ("depth name: value"), from the
// index and from the model, each walked with an explicit stack.
// ---------------------------------------------------------------------------------------

std::string CellText(const TJsonDataValue& cell) {
  // 17 significant digits are enough to round-trip a double, so two equal floats always print the
  // same text.
  char buffer[64];
  // Containers show only their cell count, so their children are compared on their own lines
  // rather than inside this one.
  switch (cell.FTyp) {
    case json::jdtString:
      return "\"" + utf::Utf16ToUtf8(cell.StringView()) + "\"";
    case json::jdtInt:
      return std::to_string(cell.IntValue());
    case json::jdtLong:
      return std::to_string(cell.LongValue());
    case json::jdtULong:
      return std::to_string(cell.ULongValue());
    case json::jdtFloat:
      std::snprintf(buffer, sizeof buffer, "%.17g", cell.FloatValue());
      return buffer;
    case json::jdtBool:
      return cell.BoolValue() ? "true" : "false";
    case json::jdtArray:
      return "[" + std::to_string(cell.ArrayValue()->Count()) + "]";
    case json::jdtObject:
      // A null is an object cell with no object, so the pointer is checked before Count is called.
      if (cell.ObjectValue() == nullptr) return "null";
      return "{" + std::to_string(cell.ObjectValue()->Count()) + "}";
    // Any other type prints "?", which no NodeText line ever equals, so the comparison fails.
    default:
      return "?";
  }
}

// The model's lines of a container.
std::vector<std::string> ModelLines(const TJsonBaseObject& root) {
  std::vector<std::string> lines;
  // The root's line has the same form CellText gives containers, so it compares equal to NodeText
  // of the index root.
  lines.push_back(std::string(root.ContainerKind() == json::jdtObject ? "{" : "[") +
                  std::to_string(root.Count()) +
                  (root.ContainerKind() == json::jdtObject ? "}" : "]"));
  struct TLevel {
    const TJsonBaseObject* Container;
    std::int32_t Next;
  };
  std::vector<TLevel> stack{{&root, 0}};
  while (!stack.empty()) {
    // The reference is not used after the push at the end of this iteration, because push_back may
    // move the stack's storage.
    TLevel& level = stack.back();
    if (level.Next == level.Container->Count()) {
      stack.pop_back();
      continue;
    }
    // The cell is consumed before any child level is pushed, so this level resumes at the next
    // cell once the child is popped. The depth is the stack size before that push, so for "[[1]]"
    // the lines are "[1]", "1 : [1]", "2 : 1".
    const std::int32_t i = level.Next++;
    const TJsonDataValue& cell = level.Container->Cells()[i];
    std::string name;
    // Only objects have names; an array's lines keep an empty name and read "depth : value".
    if (level.Container->ContainerKind() == json::jdtObject) {
      name = utf::Utf16ToUtf8(static_cast<const TJsonObject*>(level.Container)->NameView(i));
    }
    lines.push_back(std::to_string(stack.size()) + " " + name + ": " + CellText(cell));
    // The child level goes on top, so the child's cells are listed right after its own line, which
    // gives the preorder.
    if (const TJsonBaseObject* child = cell.Container(); child != nullptr) {
      stack.push_back({child, 0});
    }
  }
  return lines;
}

// A scalar node's line text, its value read back by the model's parser.
std::string ScalarText(const TIndexNode& node) {
  if (node.Kind() == TNodeKind::String) return "\"" + utf::Utf16ToUtf8(node.StringValue()) + "\"";
  // Any other scalar's raw text is wrapped in brackets so the model parses a one-element array.
  // Its cell is then printed by CellText, exactly as the model's own cells are.
  const std::string text = "[" + utf::Utf16ToUtf8(node.Text(1000)) + "]";
  const std::unique_ptr<TJsonBaseObject> array = TJsonBaseObject::ParseUtf8(text);
  return CellText(array->Cells()[0]);
}

// Mirrors CellText: containers show their child count, and scalars go through ScalarText.
std::string NodeText(const TIndexNode& node) {
  switch (node.Kind()) {
    case TNodeKind::Object:
      return "{" + std::to_string(node.ChildCount()) + "}";
    case TNodeKind::Array:
      return "[" + std::to_string(node.ChildCount()) + "]";
    default:
      return ScalarText(node);
  }
}

// The index's lines, children listed `batch` at a time.
std::vector<std::string> IndexLines(const TIndexNode& root, std::uint64_t batch = 3) {
  std::vector<std::string> lines{NodeText(root)};
  struct TLevel {
    TIndexNode Container;
    std::uint64_t Next;  // the first child not yet listed
    std::vector<TIndexChild> Batch;
    std::size_t Taken;  // of Batch
  };
  std::vector<TLevel> stack;
  stack.push_back({root, 0, {}, 0});
  while (!stack.empty()) {
    TLevel& level = stack.back();
    // When the batch is used up, the next one is fetched from Next, or the level is popped once
    // Next reaches ChildCount. Next advances by the number of children actually returned. With 5
    // children and a batch of 2, the calls are Children(0,2), Children(2,2) and Children(4,2), and
    // the last returns one child.
    if (level.Taken == level.Batch.size()) {
      if (level.Next >= level.Container.ChildCount()) {
        stack.pop_back();
      } else {
        level.Batch = level.Container.Children(level.Next, batch);
        level.Next += level.Batch.size();
        level.Taken = 0;
      }
      continue;
    }
    // The child is copied rather than referenced, since the push below may move the level that
    // owns Batch.
    const TIndexChild child = level.Batch[level.Taken++];
    // The line format is the one ModelLines uses, so an array child's NameText must be empty for
    // the lines to compare equal.
    lines.push_back(std::to_string(stack.size()) + " " + utf::Utf16ToUtf8(child.NameText()) + ": " +
                    NodeText(child.Value));
    if (child.Value.IsContainer()) stack.push_back({child.Value, 0, {}, 0});
  }
  return lines;
}

// ---------------------------------------------------------------------------------------
// Valid documents against the model
// ---------------------------------------------------------------------------------------

const char* const kDocuments[] = {
    "{}",
    "[]",
    "[1]",
    "{\"a\":1}",
    " { \"a\" : [ 1 , 2.5 , -3e2 , true , false , null ] , \"b\" : { } } ",
    ("[\"\\u00e9\\n\\\"x\\/\\b\\f\\r\\t\", \"caf\xc3\xa9\", \"\xf0\x9f\x98\x80\", "
     "\"\\ud83d\\ude00\"]"),
    "{\"\":\"\", \"a\\\"b\":[[[]]], \"dup\":1, \"dup\":2, \"x.y\":{\"[0]\":[{}]}}",
    "[0, -0, 0.5, 1e10, 1E-5, 2e+3, 12345678901234567890, -9223372036854775808, 1.5e300]",
    "\r\n[\t1\r,\n2 ]\n",
    "\xEF\xBB\xBF{\"bom\":true}",
    "[[1,2],[3,4],[[5],[6,[7,[8]]]],{\"k\":[{\"l\":\"m\"}]}]",
    "{\"escaped \\\\ name\":\"\\\\\",\"\\u0041\":\"a,b]c}\",\"t\":[\"]\",\"}\",\",\",\":\"]}",
};

TEST(StructuralIndex, MatchesTheModelOnEveryNode) {
  for (const char* text : kDocuments) {
    SCOPED_TRACE(text);
    // The index reads the raw text, byte-order mark and surrounding white space included.
    TStructuralIndex index{std::string_view(text)};
    index.Build();
    EXPECT_EQ(index.State(), TBuildState::Complete);
    // The model's UTF-8 entry point leaves byte-order marks to its stream reader.
    const std::unique_ptr<TJsonBaseObject> document =
        TJsonBaseObject::ParseUtf8(utf::WithoutUtf8ByteOrderMark(text));
    // A batch of 1 fetches children one at a time, 2 splits most containers across batches, and
    // 100 takes each container whole.
    for (const std::uint64_t batch : {1u, 2u, 100u}) {
      EXPECT_EQ(IndexLines(index.Root(), batch), ModelLines(*document));
    }
    // Every container parses into the document the model makes of its text.
    const TIndexNode root = index.Root();
    EXPECT_EQ(ModelLines(*root.ParseDocument()), ModelLines(*document));
  }
}

TEST(StructuralIndex, ReadsAScalarAtTheTop) {
  struct TCase {
    const char* Text;
    TNodeKind Kind;
    const char* Value;
  };
  // At the top the root is the scalar itself. Its Text omits the white space around it (" 12.5e1 "
  // gives "12.5e1") and keeps a string's quotes and escapes.
  const TCase cases[] = {
      {" 12.5e1 ", TNodeKind::Number, "12.5e1"}, {"\"a\\tb\"", TNodeKind::String, "\"a\\tb\""},
      {"true", TNodeKind::True, "true"},         {"\nfalse\n", TNodeKind::False, "false"},
      {"null", TNodeKind::Null, "null"},
  };
  for (const TCase& c : cases) {
    TStructuralIndex index{std::string_view(c.Text)};
    index.Build();
    EXPECT_EQ(index.Root().Kind(), c.Kind) << c.Text;
    EXPECT_EQ(utf::Utf16ToUtf8(index.Root().Text(100)), c.Value);
    // A scalar document has no container to count.
    EXPECT_EQ(index.ContainerCount(), 0u);
  }
}

// ---------------------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------------------

std::string IndexError(std::string_view text) {
  TStructuralIndex index(text);
  try {
    index.Build();
  } catch (const EIndexException& error) {
    // A throwing build must also leave the index in the Failed state.
    EXPECT_EQ(index.State(), TBuildState::Failed);
    return error.what();
  }
  // This sentinel is what callers compare against to see that the text built without error.
  return "no error";
}

// The model reads UTF-16 text as the viewer gives it: columns in UTF-16 units.
std::string ModelError(std::string_view text) {
  try {
    // The UTF-8 text is converted first, so the model's columns count UTF-16 units.
    TJsonBaseObject::Parse(utf::Utf8ToUtf16(text));
  } catch (const json::EJsonParserException& error) {
    return error.what();
  }
  return "no error";
}

TEST(StructuralIndex, ReportsErrorsAsTheModelDoes) {
  // The cases with é and the emoji check that columns follow the model's UTF-16 units, although
  // those characters take two and four bytes. The mixes of \r and \n check that both count lines
  // the same way.
  const char* const texts[] = {
      "[1 2]",
      "{\"a\" 1}",
      "[1,]",
      "{\"a\":1,}",
      "[",
      "{",
      "[1,",
      "{\"a\":1,",
      "{\"a\"",
      "{\"a\":",
      "[1",
      "[\"abc",
      "[\"a\nb\"]",
      "[\"\\u12g4\"]",
      "[1 \"\\u12g4\"]",
      "[1 \"abc",
      "{]",
      "[}",
      "[1}",
      "{\"a\":1]",
      "[1,\n  2,\n  @]",
      "[\"\xc3\xa9\" 2]",
      "[\"\xf0\x9f\x98\x80\" true]",
      "\r\n[1\r\n2]",
      "[1\r2]",
      "[1\n\n\r\r  {}  ]",
      "{\"a\":[1,{\"b\":2 \"c\"}]}",
      "[1, 2, ,]",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string expected = ModelError(text);
    // Each text must be an error to the model, so the comparison checks messages and not two
    // successes.
    ASSERT_NE(expected, "no error");
    EXPECT_EQ(IndexError(text), expected);
  }
}

// Texts the model reads (it is lenient) and RFC 8259 does not.
TEST(StructuralIndex, RejectsWhatStrictJsonRejects) {
  struct TCase {
    const char* Text;
    const char* Message;
  };
  // In the number and identifier cases the column falls just after the offending token. In "[tru]"
  // the identifier fills columns 2 to 4, so the message reports (1, 5), and a leading byte-order
  // mark is not counted, so "[x]" after one still gives (1, 3). An empty text fails at (1, 1).
  const TCase cases[] = {
      {"", "Unexpected end of file where value was expected (1, 1)"},
      {"  \n ", "Unexpected end of file where value was expected (2, 2)"},
      {"[01]", "Invalid number (1, 3)"},
      {"[1.]", "Invalid number (1, 4)"},
      {"[-]", "Invalid number (1, 3)"},
      {"[1e]", "Invalid number (1, 4)"},
      {"[1e+]", "Invalid number (1, 5)"},
      {"[.5]", "Expected value but found invalid symbol (1, 3)"},
      {"[+1]", "Expected value but found invalid symbol (1, 3)"},
      {"{a:1}", "Expected string but found identifier (1, 3)"},
      {"{1:1}", "Expected string but found value (1, 3)"},
      {"[tru]", "Expected value but found identifier (1, 5)"},
      {"[nulls]", "Expected value but found identifier (1, 7)"},
      {"[\"a\tb\"]", "Invalid character in string (1, 4)"},
      {"[\"a\x01\"]", "Invalid character in string (1, 4)"},
      {"[\"\\x\"]", "Invalid escape sequence in string (1, 3)"},
      {"[\"\\u12\"]", "Invalid hex number \"\"\" (1, 7)"},
      {"[\"\\", "String not closed (1, 2)"},
      {"[1] 2", "Expected end of file but found value (1, 6)"},
      {"[1]]", "Expected end of file but found \"]\" (1, 5)"},
      {"{} {}", "Expected end of file but found \"{\" (1, 5)"},
      {"1 2", "Expected end of file but found value (1, 4)"},
      {"[1,\n\xc3\xa9]", "Expected value but found invalid symbol (2, 2)"},
      {"\xEF\xBB\xBF[x]", "Expected value but found identifier (1, 3)"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(IndexError(c.Text), c.Message) << c.Text;
  }
}

TEST(StructuralIndex, ValidatesUtf8InStrings) {
  struct TCase {
    const char* Text;
    const char* Message;
  };
  // The column is that of the bad sequence's first byte. In the mixed case the quote is column 2
  // and "a" column 3. é takes column 4 as one unit, the emoji takes columns 5 and 6 as two units,
  // so the bad byte sits at column 7.
  const TCase cases[] = {
      {"[\"\xC0\x80\"]", "(1, 3)"},                       // overlong two bytes
      {"[\"\xC1\xBF\"]", "(1, 3)"},                       // overlong two bytes
      {"[\"\xE0\x80\x80\"]", "(1, 3)"},                   // overlong three bytes
      {"[\"\xE0\x9F\xBF\"]", "(1, 3)"},                   // overlong three bytes
      {"[\"\xED\xA0\x80\"]", "(1, 3)"},                   // a high surrogate
      {"[\"\xED\xBF\xBF\"]", "(1, 3)"},                   // a low surrogate
      {"[\"\xF0\x8F\xBF\xBF\"]", "(1, 3)"},               // overlong four bytes
      {"[\"\xF4\x90\x80\x80\"]", "(1, 3)"},               // above U+10FFFF
      {"[\"\xF5\x80\x80\x80\"]", "(1, 3)"},               // no lead byte
      {"[\"\xFF\"]", "(1, 3)"},                           // no lead byte
      {"[\"\x80\"]", "(1, 3)"},                           // a lone continuation
      {"[\"\xE2\x82\"]", "(1, 3)"},                       // cut short by the quote
      {"[\"\xF0\x9F\x98\"]", "(1, 3)"},                   // cut short by the quote
      {"[\"\xE2\x82", "(1, 3)"},                          // cut short by the end
      {"[\"a\xC3\xA9\xF0\x9F\x98\x80\xFF\"]", "(1, 7)"},  // after one and two units
      {"{\"\xC3\x28\":1}", "(1, 3)"},                     // in a name
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(IndexError(c.Text), std::string("Invalid UTF-8 sequence in string ") + c.Message)
        << c.Text;
  }
  // Every valid boundary of the table.
  const char* const valid[] = {"[\"\xC2\x80\xDF\xBF\"]",
                               "[\"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\"]",
                               "[\"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\"]"};
  // Each of these strings must build with no error.
  for (const char* text : valid) EXPECT_EQ(IndexError(text), "no error") << text;
}

TEST(StructuralIndex, KeepsWhatWasReadBeforeAnError) {
  // The text stops inside the string value of "b", so the build fails there.
  const std::string text = "[1,[2,3],{\"a\":[4,{}],\"b\":\"x";
  TStructuralIndex index{std::string_view(text)};
  EXPECT_THROW(index.Build(), EIndexException);
  const TIndexNode root = index.Root();
  EXPECT_FALSE(root.IsComplete());
  // The root has three published children, and the object shows one member, since "b" never got a
  // value. The last line is the empty object inside "a".
  EXPECT_EQ(IndexLines(root),
            (std::vector<std::string>{"[3]", "1 : 1", "1 : [2]", "2 : 2", "2 : 3", "1 : {1}",
                                      "2 a: [2]", "3 : 4", "3 : {0}"}));
  const std::vector<TIndexChild> children = root.Children(0, 3);
  EXPECT_TRUE(children[1].Value.IsComplete());
  EXPECT_FALSE(children[2].Value.IsComplete());
  // The object starts at offset 9 and its 16 bytes end at the colon after "b", just before the
  // quote that never closes.
  EXPECT_EQ(children[2].Value.Span().Length, 16u);  // up to the string that is not closed
}

// ---------------------------------------------------------------------------------------
// Depth, checkpoints
// ---------------------------------------------------------------------------------------

TEST(StructuralIndex, WalksAHundredThousandLevels) {
  // Both walks here are loops, so a hundred thousand levels need no deep recursion.
  constexpr std::size_t kDepth = 100000;
  for (const bool objects : {false, true}) {
    std::string text;
    for (std::size_t i = 0; i < kDepth; ++i) text += objects ? "{\"k\":" : "[";
    text += "0";
    for (std::size_t i = 0; i < kDepth; ++i) text += objects ? "}" : "]";
    TStructuralIndex index{std::string_view(text)};
    index.Build();
    TIndexNode node = index.Root();
    std::size_t depth = 0;
    while (node.IsContainer()) {
      node = node.Children(0, 1).front().Value;
      ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(utf::Utf16ToUtf8(node.Text(10)), "0");
    const std::u16string path = index.PathTo(node.Offset());
    // Each object level adds ".k" (two units) and each array level adds "[0]" (three units) after
    // the leading "$". For arrays that gives 1 + 100000 * 3 units.
    EXPECT_EQ(path.size(), 1 + kDepth * (objects ? 2 : 3));
    EXPECT_EQ(index.LookupPath(path).Offset(), node.Offset());
    // Cut short: every level stays open and readable.
    TStructuralIndex open{std::string_view(text).substr(0, kDepth * (objects ? 5 : 1))};
    EXPECT_THROW(open.Build(), EIndexException);
    EXPECT_EQ(open.ContainerCount(), kDepth);
  }
}

// A container of ten checkpoints' worth of children of every kind, listed from every
// position, one and seven at a time.
TEST(StructuralIndex, ListsChildrenFromEveryPosition) {
  // Ten checkpoint intervals plus three, so the list ends partway into an interval.
  constexpr std::uint64_t kCount = 10 * TStructuralIndex::kCheckpointInterval + 3;
  // The kinds include strings holding separators and an escaped quote, so commas, brackets and
  // quotes inside strings must not be taken for structure.
  const char* const kinds[] = {"7",    "\"s,]}\"", "[1,[2]]",  "{\"q\":{}}",
                               "true", "-0.5e-3",  "\"\\\"\"", "null"};
  for (const bool object : {false, true}) {
    std::string text = object ? "{" : "[";
    std::vector<std::string> expected;
    for (std::uint64_t i = 0; i < kCount; ++i) {
      const std::string value = kinds[i % 8];
      // Every third separator carries spaces and a newline, so children do not all sit at regular
      // offsets.
      if (i > 0) text += i % 3 == 0 ? " ,\n " : ",";
      if (object) text += "\"n" + std::to_string(i) + "\" : ";
      text += value;
      expected.push_back((object ? "n" + std::to_string(i) : "") + "=" + value);
    }
    text += object ? "}" : "]";
    // The second text makes the container child 1 of an outer array, so it no longer starts at
    // offset 0.
    for (const std::string& wrapped : {text, "[0," + text + "]"}) {
      TStructuralIndex index{std::string_view(wrapped)};
      index.Build();
      TIndexNode node = index.Root();
      // The two conditions pick child 1 in the wrapped case only, for objects and for arrays
      // respectively.
      if (wrapped[0] == '[' && object) node = node.Children(1, 1).front().Value;
      if (wrapped != text && !object) node = node.Children(1, 1).front().Value;
      ASSERT_EQ(node.ChildCount(), kCount);
      for (std::uint64_t i = 0; i < kCount; ++i) {
        for (const std::uint64_t n : {1u, 7u}) {
          const std::vector<TIndexChild> children = node.Children(i, n);
          // Near the end a request returns only the children left, so asking for 7 at kCount - 2
          // yields 2.
          ASSERT_EQ(children.size(), std::min<std::uint64_t>(n, kCount - i));
          for (std::size_t j = 0; j < children.size(); ++j) {
            const TIndexChild& child = children[j];
            EXPECT_EQ(child.Index, i + j);
            EXPECT_EQ(
                utf::Utf16ToUtf8(child.NameText()) + "=" + utf::Utf16ToUtf8(child.Value.Text(100)),
                expected[i + j]);
          }
        }
      }
      // A start at the child count returns nothing rather than failing.
      EXPECT_TRUE(node.Children(kCount, 5).empty());
    }
  }
}

// ---------------------------------------------------------------------------------------
// Texts, strings, documents
// ---------------------------------------------------------------------------------------

TEST(StructuralIndex, CutsTextsAndStringsAtTheirLimit) {
  const std::string text = "[\"ab\\u00e9\\n\xf0\x9f\x98\x80xyz\", {\"k\": [1, 2]}]";
  TStructuralIndex index{std::string_view(text)};
  index.Build();
  const std::vector<TIndexChild> children = index.Root().Children(0, 2);
  const TIndexNode string = children[0].Value;
  bool cut = false;
  // With no limit the whole decoded string comes back, and cut stays false.
  EXPECT_EQ(string.StringValue(SIZE_MAX, &cut), u"ab\u00e9\n\U0001F600xyz");
  EXPECT_FALSE(cut);
  // The limit counts UTF-16 units: a, b, é and the newline make exactly 4.
  EXPECT_EQ(string.StringValue(4, &cut), u"ab\u00e9\n");
  EXPECT_TRUE(cut);
  // Half a surrogate pair is left out.
  EXPECT_EQ(string.StringValue(5, &cut), u"ab\u00e9\n");
  // A limit of 6 takes both units of the emoji's surrogate pair.
  EXPECT_EQ(string.StringValue(6, &cut), u"ab\u00e9\n\U0001F600");
  // Text counts units of the raw text, quotes included, so 3 units give the quote, a and b.
  EXPECT_EQ(string.Text(3, &cut), u"\"ab");
  EXPECT_TRUE(cut);
  EXPECT_EQ(children[1].Value.Text(100, &cut), u"{\"k\": [1, 2]}");
  EXPECT_FALSE(cut);
  // Six units of the object's raw text end at the space after the colon.
  EXPECT_EQ(children[1].Value.Text(6, &cut), u"{\"k\": ");
  EXPECT_TRUE(cut);
  // StringValue on a non-string, ParseDocument on a string, and Children on a scalar each throw a
  // usage error.
  EXPECT_THROW(children[1].Value.StringValue(), EIndexUsage);
  EXPECT_THROW(string.ParseDocument(), EIndexUsage);
  EXPECT_THROW(string.Children(0, 1), EIndexUsage);
}

// ---------------------------------------------------------------------------------------
// Paths and positions
// ---------------------------------------------------------------------------------------

TEST(StructuralIndex, PathsOfEveryOffsetLeadBackToTheirNode) {
  for (const char* text : kDocuments) {
    // A path names the first of two members of one name.
    if (std::string_view(text).find("dup") != std::string_view::npos) continue;
    SCOPED_TRACE(text);
    TStructuralIndex index{std::string_view(text)};
    index.Build();
    const TByteSpan root = index.Root().Span();
    // Every byte offset is tried, white space before and after the top value included.
    for (std::uint64_t offset = 0; offset < index.Size(); ++offset) {
      const TIndexNode node = index.NodeAt(offset);
      const std::u16string path = index.PathTo(offset);
      EXPECT_EQ(index.LookupPath(path).Offset(), node.Offset()) << utf::Utf16ToUtf8(path);
      // Within the top value, the node ends after the offset: the offset is in the node,
      // in its member name or on a separator of the container it is.
      const TByteSpan span = node.Span();
      if (offset >= root.Offset && offset < root.Offset + root.Length) {
        EXPECT_LT(offset, span.Offset + span.Length) << offset;
      } else {
        // An offset outside the top value maps to the root.
        EXPECT_EQ(node.Offset(), root.Offset) << offset;
      }
    }
  }
}

TEST(StructuralIndex, LooksUpPaths) {
  const std::string text =
      "{\"a\":{\"b\":[10,{\"c\":\"d\"},[20,21]]},\"x.y\":1,\"e\\u0301\":2,\"a\":\"second\","
      "\"[0]\":3}";
  TStructuralIndex index{std::string_view(text)};
  index.Build();
  struct TCase {
    const char16_t* Path;
    const char* Text;
  };
  const TCase cases[] = {
      {u"$", nullptr},           {u"", nullptr},         {u"$.a.b[0]", "10"},
      {u"a.b[1].c", "\"d\""},    {u"$.a.b[2][1]", "21"}, {u"$[\"x.y\"]", "1"},
      {u"$[\"e\\u0301\"]", "2"}, {u"$.e\u0301", "2"},    {u"$[\"[0]\"]", "3"},
  };
  for (const TCase& c : cases) {
    const TIndexNode node = index.LookupPath(c.Path);
    if (c.Text == nullptr) {
      EXPECT_EQ(node.Offset(), 0u);
    } else {
      EXPECT_EQ(utf::Utf16ToUtf8(node.Text(100)), c.Text) << utf::Utf16ToUtf8(c.Path);
    }
  }
  struct TError {
    const char16_t* Path;
    const char* Message;
  };
  // Each message quotes the path as far as it was read: "$.a.b[x" stops at the x and "$.." at the
  // second dot. Paths that are well formed but name nothing are quoted whole, such as "$.a[0]",
  // which indexes an object by position.
  const TError errors[] = {
      {u"$.z", "The path names no value: \"$.z\""},
      {u"$.a.b[3]", "The path names no value: \"$.a.b[3]\""},
      {u"$.a[0]", "The path names no value: \"$.a[0]\""},
      {u"$.a.b[x]", "The path names no value: \"$.a.b[x\""},
      {u"$..a", "The path names no value: \"$..\""},
      {u"$.a.b[0].c", "The path names no value: \"$.a.b[0].c\""},
      {u"$[\"a\"", "The path names no value: \"$[\"a\"\""},
  };
  for (const TError& e : errors) {
    try {
      index.LookupPath(e.Path);
      ADD_FAILURE() << "no error for " << utf::Utf16ToUtf8(e.Path);
    } catch (const EIndexUsage& error) {
      EXPECT_STREQ(error.what(), e.Message);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Find
// ---------------------------------------------------------------------------------------

TEST(StructuralIndex, FindsEveryOccurrenceAcrossBlocks) {
  // Records past the 1 MiB blocks of the search, a needle across each block boundary.
  std::string text = "[";
  // 5 << 19 bytes is 2.5 MiB, so the text crosses two 1 MiB block boundaries.
  for (int i = 0; text.size() < (5u << 19); ++i) {
    if (i > 0) text += ",";
    text += "{\"id\":" + std::to_string(i) + ",\"name\":\"needle" + std::to_string(i % 7) +
            "\",\"tags\":[\"nee\",\"dle\"]}";
  }
  text += "]";
  TStructuralIndex index{std::string_view(text)};
  index.Build();
  // The needles cover one frequent byte, a long needle that spans record parts, and the separator
  // between records.
  for (const std::string needle : {"needle3", "e", "\"tags\":[\"nee\",\"dle\"]}", "},{"}) {
    std::vector<std::uint64_t> expected;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1)) {
      expected.push_back(at);
    }
    std::vector<std::uint64_t> found;
    std::atomic<std::uint64_t> scanned{0};
    const std::uint64_t count = index.Find(
        needle,
        [&](const TFindMatch& match) {
          found.push_back(match.Offset);
          return true;
        },
        {}, &scanned);
    EXPECT_EQ(found, expected) << needle;
    EXPECT_EQ(count, expected.size());
    // The scanned counter must reach the full text size, so the whole text was searched.
    EXPECT_EQ(scanned.load(), text.size());
  }
  // A match's node and path.
  std::uint64_t first = 0;
  index.Find("needle3", [&](const TFindMatch& match) {
    first = match.Offset;
    // Returning false stops the search after the first match, which falls in record 3 because that
    // is the first i with i % 7 == 3.
    return false;
  });
  EXPECT_EQ(index.PathTo(first), u"$[3].name");
  EXPECT_EQ(index.NodeAt(first).StringValue(), u"needle3");
  // A stop requested before the search ends it at once.
  std::stop_source stop;
  stop.request_stop();
  // A stop requested before the search starts means no match is reported, so the count is 0.
  EXPECT_EQ(index.Find(
                "e", [](const TFindMatch&) { return true; }, stop.get_token()),
            0u);
}

}  // namespace
}  // namespace quillmere::index
