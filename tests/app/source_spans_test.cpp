#include "app/core/source_spans.h"

#include <gtest/gtest.h>

#include <QString>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/json_lines.h"
#include "app/core/json_tree_model.h"
#include "app/core/viewer_document.h"
#include "diff/json_diff.h"
#include "model/json_object.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "support/corpus.h"

namespace quillmere::app {
namespace {

using json::TJsonBaseObject;

std::u16string U16(std::string_view utf8) {
  return utf::Utf8ToUtf16(std::string(utf8));
}

std::string SpanText(const std::u16string& text, const std::optional<TSourceSpan>& span) {
  if (!span) return "<none>";
  return utf::Utf16ToUtf8(text.substr(span->Start, span->End - span->Start));
}

struct TSpanCase {
  const char* Text;
  std::vector<int> Path;
  const char* WithName;  // the span with the member's name, "<none>" for no span
  const char* ValueOnly;
};

TEST(SourceSpans, SpansOfValuesByPosition) {
  const TSpanCase cases[] = {
      {R"({"a":1})", {}, R"({"a":1})", R"({"a":1})"},
      {" \n\t[1, 2]  trailing", {}, "[1, 2]", "[1, 2]"},
      {R"({"a" : [1, {"b":"x"}], "c":true})", {0, 1, 0}, R"("b":"x")", R"("x")"},
      {R"({"a" : [1, {"b":"x"}], "c":true})", {1}, R"("c":true)", "true"},
      // Names repeat: positions tell the members apart.
      {R"({"k":1,"k":[2,3]})", {1, 1}, "3", "3"},
      {R"({"k":1,"k":[2,3]})", {1}, R"("k":[2,3])", "[2,3]"},
      // Escapes: a backslash takes the next unit, quotes and brackets in strings are text.
      {R"(["a\"]}{", "\\", "\x[" , 7])", {3}, "7", "7"},
      {R"(["a\"]}{", "\\", "\x[" , 7])", {2}, R"("\x[")", R"("\x[")"},
      // The parser's leniencies: unquoted names and words, numbers as names.
      {"{a: b, 12 :{z:null}, $x_1:False}", {1, 0}, "z:null", "null"},
      {"{a: b, 12 :{z:null}, $x_1:False}", {2}, "$x_1:False", "False"},
      {"{a: b, 12 :{z:null}, $x_1:False}", {0}, "a: b", "b"},
      // Numbers end where the parser ends them.
      {"[-0, 1.5e+3, 0.25E-2, 10, 1.]", {1}, "1.5e+3", "1.5e+3"},
      {"[-0, 1.5e+3, 0.25E-2, 10, 1.]", {4}, "1.", "1."},
      {"[-0, 1.5e+3, 0.25E-2, 10, 1.]", {0}, "-0", "-0"},
      // Every unit up to 32 is blank, as for the UTF-16 reader.
      {"[\x01{\x1f\"a\"\x02:\x03[]}]", {0, 0}, "\"a\"\x02:\x03[]", "[]"},
      {"[[], {}, [[[]]]]", {2, 0, 0}, "[]", "[]"},
      // Paths that lead nowhere.
      {"[1, 2]", {2}, "<none>", "<none>"},
      {"[1, 2]", {0, 0}, "<none>", "<none>"},
      {"[1, 2]", {-1}, "<none>", "<none>"},
      {"[]", {0}, "<none>", "<none>"},
  };
  for (const TSpanCase& item : cases) {
    SCOPED_TRACE(item.Text);
    const std::u16string text = U16(item.Text);
    EXPECT_EQ(SpanText(text, FindValueSpan(text, {}, item.Path, true)), item.WithName);
    EXPECT_EQ(SpanText(text, FindValueSpan(text, {}, item.Path, false)), item.ValueOnly);
  }
}

TEST(SourceSpans, PathsAtOffsets) {
  // "^" marks the offset in each text; it is taken out before the look-up.
  const std::pair<const char*, std::vector<int>> cases[] = {
      {R"(^{"a":1})", {}},
      {R"({^"a":1})", {0}},
      {R"({"a"^:1})", {0}},
      {R"({"a":1^})", {0}},
      {R"({"a":1}^)", {}},
      {R"({"a":1,^ "b":2})", {}},
      {R"({"a":1, ^"b":2})", {1}},
      {R"({"a":[1,[2,^3]]})", {0, 1, 1}},
      {R"({"a":[1,[2,3]^]})", {0, 1}},
      {R"({"a":[1,[2,3]]^})", {0}},
      {R"({"a":[1,[^]]})", {0, 1}},
      {R"({"a":"x]\"[", "b":{"c":^{}}})", {1, 0}},
      {R"({"k":1,"k":^2})", {1}},
      {"[ab, c^d]", {1}},
      {" ^ [1]", {}},
      {"[1] xyz ^", {}},
  };
  for (const auto& [marked, expected] : cases) {
    SCOPED_TRACE(marked);
    std::string text_utf8 = marked;
    const std::size_t offset = text_utf8.find('^');
    text_utf8.erase(offset, 1);
    const std::u16string text = U16(text_utf8);
    const std::optional<std::vector<int>> path = FindPathAt(text, {}, offset);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, expected);
  }
  // A text the parser does not read gives no path; neither does a place past the end.
  for (const char* refused : {"5", "", "  ", "[1, \"a\nb\"]", "[\"abc"}) {
    SCOPED_TRACE(refused);
    const std::u16string text = U16(refused);
    EXPECT_FALSE(FindPathAt(text, {}, text.size()).has_value());
  }
  EXPECT_FALSE(FindPathAt(u"[1]", {}, 4).has_value());
}

// Indexes of `text` dense enough that small texts have records and checkpoints: every
// container and every entry, and something between that and none.
std::vector<TSourceIndex> DenseIndexes(std::u16string_view text, const TJsonLines* lines) {
  std::vector<TSourceIndex> indexes;
  for (const TSourceIndexDensity density :
       {TSourceIndexDensity{1, 1}, TSourceIndexDensity{7, 11}}) {
    std::optional<TSourceIndex> index = TSourceIndex::Build(text, lines, density);
    if (index) indexes.push_back(std::move(*index));
  }
  return indexes;
}

// Every value of the parsed document, with its path (positions below the root), found by a
// walk with a stack of its own.
struct TValueAt {
  const TJsonBaseObject* Holder;
  int Row;
  std::vector<int> Path;
};

std::vector<TValueAt> AllValues(const TJsonBaseObject& root) {
  std::vector<TValueAt> values;
  std::vector<std::pair<const TJsonBaseObject*, std::vector<int>>> pending{{&root, {}}};
  while (!pending.empty()) {
    auto [holder, path] = std::move(pending.back());
    pending.pop_back();
    for (int row = 0; row < holder->Count(); ++row) {
      std::vector<int> child_path = path;
      child_path.push_back(row);
      values.push_back({holder, row, child_path});
      if (const TJsonBaseObject* child = TJsonTreeModel::ChildContainer(*holder, row)) {
        pending.emplace_back(child, child_path);
      }
    }
  }
  return values;
}

// Checks every value of `text` as parsed (`as`): its span reads back as the same value (and
// with its name, as the same member), and the offsets of the span lead back to it or into
// it. Adds the number of values checked to `checked`.
void CheckSpansOf(const std::u16string& text, TParseAs as, std::size_t offsets_per_value,
                  std::size_t& checked) {
  const QString pane = QString::fromStdU16String(text);
  TParsedText parsed = TViewerDocument::ParseText(pane, nullptr, as);
  if (parsed.TreeRoot == nullptr) return;
  const TSourceShape shape{parsed.Lines.get()};
  const std::vector<TSourceIndex> indexes = DenseIndexes(text, parsed.Lines.get());
  ASSERT_EQ(indexes.size(), 2u);
  const std::vector<TValueAt> values = AllValues(*parsed.TreeRoot);
  checked += values.size();
  // With an index, every look-up finds what it finds without one.
  const auto same_with_indexes = [&](const auto& look_up) {
    const auto expected = look_up(shape);
    for (const TSourceIndex& index : indexes) {
      EXPECT_EQ(look_up(TSourceShape{parsed.Lines.get(), &index}), expected);
    }
    return expected;
  };
  for (const TValueAt& value : values) {
    SCOPED_TRACE(::testing::PrintToString(value.Path));
    const std::optional<TSourceSpan> span = same_with_indexes(
        [&](TSourceShape with) { return FindValueSpan(text, with, value.Path, false); });
    if (parsed.Lines && value.Path.size() == 1 && parsed.Lines->IsError(value.Row)) {
      EXPECT_FALSE(span.has_value());
      continue;
    }
    if (!span) {
      ADD_FAILURE() << "no span";
      return;
    }
    const QString value_text = pane.mid(static_cast<qsizetype>(span->Start),
                                        static_cast<qsizetype>(span->End - span->Start));
    TParsedText again =
        TViewerDocument::ParseText(u'[' + value_text + u']', nullptr, TParseAs::Document);
    EXPECT_EQ(again.TreeRoot->Count(), 1);
    EXPECT_TRUE(diff::JsonEqual(again.TreeRoot->Cells()[0], value.Holder->Cells()[value.Row]))
        << value_text.left(200).toStdString();
    const std::optional<TSourceSpan> whole = same_with_indexes(
        [&](TSourceShape with) { return FindValueSpan(text, with, value.Path, true); });
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->End, span->End);
    if (value.Holder->ContainerKind() == json::jdtObject) {
      const QString member = pane.mid(static_cast<qsizetype>(whole->Start),
                                      static_cast<qsizetype>(whole->End - whole->Start));
      TParsedText object =
          TViewerDocument::ParseText(u'{' + member + u'}', nullptr, TParseAs::Document);
      const auto& read = static_cast<const json::TJsonObject&>(*object.TreeRoot);
      EXPECT_EQ(read.Count(), 1);
      EXPECT_EQ(read.GetName(0).View(),
                static_cast<const json::TJsonObject*>(value.Holder)->GetName(value.Row).View());
    } else {
      EXPECT_EQ(whole->Start, span->Start);
    }
    // Offsets across the span: the first, the last and some between.
    const std::size_t length = whole->End - whole->Start;
    const std::size_t step = std::max<std::size_t>(1, length / offsets_per_value);
    for (std::size_t offset = whole->Start; offset < whole->End; offset += step) {
      const std::optional<std::vector<int>> path =
          same_with_indexes([&](TSourceShape with) { return FindPathAt(text, with, offset); });
      ASSERT_TRUE(path.has_value()) << offset;
      ASSERT_GE(path->size(), value.Path.size()) << offset;
      EXPECT_TRUE(std::equal(value.Path.begin(), value.Path.end(), path->begin())) << offset;
    }
    EXPECT_EQ(FindPathAt(text, shape, span->Start), value.Path);
    EXPECT_EQ(FindPathAt(text, shape, span->End), value.Path);
  }
}

std::size_t CheckSpans(const std::u16string& text, TParseAs as, std::size_t offsets_per_value) {
  std::size_t checked = 0;
  CheckSpansOf(text, as, offsets_per_value, checked);
  return checked;
}

TEST(SourceSpans, EveryValueOfTheCorpusReadsBackFromItsSpan) {
  std::size_t documents = 0;
  std::size_t values = 0;
  for (const auto& file : testing::CorpusFiles("conformance/test_parsing")) {
    SCOPED_TRACE(file.filename().string());
    const std::u16string text = utf::Utf8ToUtf16(testing::ReadFileBytes(file));
    try {
      values += CheckSpans(text, TParseAs::Document, 1000);
      ++documents;
    } catch (const Exception&) {
      continue;  // the viewer refuses it: nothing is linked
    }
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(documents, 150u);
  EXPECT_GT(values, 500u);
}

TEST(SourceSpans, LargerAndLenientDocuments) {
  // Records of every kind, nested, with the parser's leniencies and blank of every sort.
  std::string records = "[\n";
  for (int i = 0; i < 120; ++i) {
    records += "  {\"id\": " + std::to_string(i) + ", name: \"n\\\"" + std::to_string(i) +
               "]\", \"tags\":[true,false,null,-1.5e-3,word,\"\\u00e9\\x\"],\t\"deep\":" +
               std::string(static_cast<std::size_t>(i % 7), '[') + "{}" +
               std::string(static_cast<std::size_t>(i % 7), ']') + ", \"id\": {}}" +
               (i + 1 < 120 ? ",\r\n" : "\n");
  }
  records += "] and then some";
  EXPECT_GT(CheckSpans(U16(records), TParseAs::Document, 20), 1200u);
  EXPECT_GT(CheckSpans(U16("{\"x\":" + records.substr(0, records.size() - 14) + "}"),
                       TParseAs::Document, 5),
            1200u);
}

TEST(SourceSpans, JsonLines) {
  const std::u16string text =
      U16("{\"a\":[1,2]}\n"
          "\n"
          "  \"scalar\"  \n"
          "{\"broken\": }\n"
          "[{\"b\":{}} ,3]\n"
          "42");
  EXPECT_EQ(CheckSpans(text, TParseAs::JsonLines, 100), 11u);
  TParsedText parsed =
      TViewerDocument::ParseText(QString::fromStdU16String(text), nullptr, TParseAs::JsonLines);
  const TSourceShape shape{parsed.Lines.get()};
  EXPECT_EQ(SpanText(text, FindValueSpan(text, shape, {1})), "\"scalar\"");
  EXPECT_EQ(SpanText(text, FindValueSpan(text, shape, {3, 0, 0})), "\"b\":{}");
  EXPECT_EQ(SpanText(text, FindValueSpan(text, shape, {2})), "<none>");  // the broken line
  EXPECT_EQ(SpanText(text, FindValueSpan(text, shape, {5})), "<none>");
  // The blank line is no entry; a place on the broken line is that line's entry.
  EXPECT_EQ(FindPathAt(text, shape, text.find(u"\n\n") + 1), std::vector<int>{});
  EXPECT_EQ(FindPathAt(text, shape, text.find(u"broken")), std::vector<int>{2});
  EXPECT_EQ(FindPathAt(text, shape, text.find(u"42") + 1), std::vector<int>{4});
}

// An index lets a look-up pass over what it does not need: a large sibling at once, and the
// entries of a large container up to the last checkpoint. Texts that the builder cannot
// read, or a build asked to stop, give no index.
TEST(SourceSpans, IndexOfALargeText) {
  std::u16string text = u"{\"big\": [";
  for (int i = 0; i < 200000; ++i) text += (i ? u"," : u"") + utf::Utf8ToUtf16(std::to_string(i));
  text += u"], \"after\": {\"x\": [true]}}";
  const std::optional<TSourceIndex> index = TSourceIndex::Build(text, nullptr, {4096, 4096});
  ASSERT_TRUE(index.has_value());
  const TSourceShape shape{nullptr, &*index};
  TSourceIndex::TCursor cursor(*index);
  EXPECT_NE(cursor.ContainerEnd(text.find(u'[')), 0u);
  EXPECT_EQ(SpanText(text, FindValueSpan(text, shape, {1, 0, 0})), "true");
  EXPECT_EQ(SpanText(text, FindValueSpan(text, shape, {0, 199999})), "199999");
  EXPECT_EQ(SpanText(text, FindValueSpan(text, shape, {0, 123456})), "123456");
  EXPECT_EQ(FindPathAt(text, shape, text.find(u"123456")), (std::vector<int>{0, 123456}));
  EXPECT_EQ(FindPathAt(text, shape, text.find(u"true")), (std::vector<int>{1, 0, 0}));
  const TSourceIndex::TCheckpoint* checkpoint = cursor.CheckpointForEntry(text.find(u'['), 123456);
  ASSERT_NE(checkpoint, nullptr);
  EXPECT_LE(checkpoint->Entry, 123456);
  EXPECT_GT(checkpoint->Entry, 123456 - 4096);

  EXPECT_FALSE(TSourceIndex::Build(u"[1, [2", nullptr).has_value());
  EXPECT_FALSE(TSourceIndex::Build(u"[\"a]", nullptr).has_value());
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(TSourceIndex::Build(text, nullptr, {}, stop.get_token()).has_value());
}

TEST(SourceSpans, DepthCostsNoStack) {
  constexpr std::size_t kDepth = 1000000;
  std::u16string text(kDepth, u'[');
  text += u"7";
  text.append(kDepth, u']');
  const std::vector<int> path(kDepth, 0);
  const std::optional<TSourceIndex> index = TSourceIndex::Build(text, nullptr, {1, 1});
  ASSERT_TRUE(index.has_value());
  for (const TSourceIndex* with : {static_cast<const TSourceIndex*>(nullptr), &*index}) {
    EXPECT_EQ(SpanText(text, FindValueSpan(text, {nullptr, with}, path)), "7");
    const std::optional<std::vector<int>> found = FindPathAt(text, {nullptr, with}, kDepth);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), kDepth);
  }
}

}  // namespace
}  // namespace quillmere::app
