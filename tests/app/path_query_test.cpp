#include "app/core/path_query.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/json_tree_model.h"
#include "app/core/node_text.h"
#include "app/core/viewer_document.h"
#include "model/json.h"
#include "platform/utf.h"
#include "support/corpus.h"

namespace quillmere::app {
namespace {

using json::TJsonBaseObject;
using json::TJsonObject;

std::string Utf8(const QString& text) {
  return text.toStdString();
}

TEST(ConvertPathToQuery, FollowsTheTable) {
  struct Row {
    const char* shown;
    bool wrapped;
    const char* query;
  };
  const Row rows[] = {
      {"$.foo", false, "foo"},
      {"$.array[2].subarray", false, "array[2].subarray"},
      {"$.", false, ""},
      {"$", false, "$"},
      {"foo.bar", false, "foo.bar"},
      {"$[1].a", true, "myJsonArray[1].a"},
      {"$", true, "myJsonArray"},
      {"$.", true, "myJsonArray"},
      {"a$.b", false, "ab"},
      {"$.A$.b", false, "Ab"},
      {"$[2][0]", true, "myJsonArray[2][0]"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Utf8(ConvertPathToQuery(QString::fromUtf8(row.shown), row.wrapped)), row.query)
        << row.shown;
  }
}

TEST(TrimTypedPath, StripsControlsAndSpacesAtBothEndsOnly) {
  EXPECT_EQ(TrimTypedPath(QStringLiteral(" \t$.a b\r\n")), QStringLiteral("$.a b"));
  EXPECT_EQ(TrimTypedPath(QStringLiteral("   ")), QString());
}

std::unique_ptr<TJsonObject> ParseObject(const char16_t* text) {
  std::unique_ptr<TJsonBaseObject> parsed = TJsonBaseObject::Parse(std::u16string_view(text));
  return std::unique_ptr<TJsonObject>(static_cast<TJsonObject*>(parsed.release()));
}

// The input pane's initial document.
const char16_t* const kInitial =
    u"{\"foo\": \"bar\", \"bar\": {\"key\": \"value\"}, \"array\": [10, 20, {\"key1\": "
    u"\"value1\", \"subarray\": [100, 200], \"key2\": \"value2\"}], \"n\": null}";

class QueryTextTest : public ::testing::Test {
 protected:
  std::unique_ptr<TJsonObject> root = ParseObject(kInitial);
  std::string Query(const char* shown, bool wrapped = false) {
    return Utf8(QueryText(root.get(), wrapped, QString::fromUtf8(shown)));
  }
  std::string Error(const char* shown, const TJsonObject* doc) {
    try {
      QueryText(doc, false, QString::fromUtf8(shown));
    } catch (const Exception& e) {
      return e.what();
    }
    return "no error";
  }
};

TEST_F(QueryTextTest, RendersValuesAsTheOutputPaneShowsThem) {
  EXPECT_EQ(Query("$.foo"), "bar");
  EXPECT_EQ(Query("$.bar"), "{\n\t\"key\": \"value\"\n}\n");
  EXPECT_EQ(Query("$.array[1]"), "20");
  EXPECT_EQ(Query("$.array[2].subarray"), "[\n\t100,\n\t200\n]\n");
  EXPECT_EQ(Query("$.array[2].key2"), "value2");
  EXPECT_EQ(Query("$.n"), "null");
  EXPECT_EQ(Query("$.nosuch"), "");
  EXPECT_EQ(Query("$"), "");
}

// A query never changes the document: a path through a missing member shows nothing and
// adds nothing, and arrays nested in arrays are reachable.
TEST_F(QueryTextTest, QueriesNeverChangeTheDocument) {
  const json::TJsonString before = root->ToJSON(true);
  EXPECT_EQ(Query("$.nosuch.x"), "");
  EXPECT_EQ(Error("$.nosuch[0]", root.get()), "JSON path index out of bounds (0) \"nosuch[0]\"");
  EXPECT_EQ(root->ToJSON(true), before);
  EXPECT_EQ(Error("$.array[9]", root.get()), "JSON path index out of bounds (3) \"array[9]\"");
  EXPECT_EQ(Error("$.foo.x", root.get()), "Cannot cast String into Object");
  EXPECT_EQ(root->ToJSON(true), before);
}

TEST_F(QueryTextTest, WrappedArraysAndNestedIndexes) {
  std::unique_ptr<TJsonBaseObject> parsed = TJsonBaseObject::Parse(u"[1, {\"a\": null}, [2, [3]]]");
  auto wrapper = std::make_unique<TJsonObject>();
  wrapper->SetArray(u"myJsonArray", std::unique_ptr<json::TJsonArray>(
                                        static_cast<json::TJsonArray*>(parsed.release())));
  EXPECT_EQ(Utf8(QueryText(wrapper.get(), true, QStringLiteral("$[0]"))), "1");
  EXPECT_EQ(Utf8(QueryText(wrapper.get(), true, QStringLiteral("$[1].a"))), "null");
  EXPECT_EQ(Utf8(QueryText(wrapper.get(), true, QStringLiteral("$[2][1][0]"))), "3");
  EXPECT_EQ(Utf8(QueryText(wrapper.get(), true, QStringLiteral("$."))),
            "[\n\t1,\n\t{\n\t\t\"a\": null\n\t},\n\t[\n\t\t2,\n\t\t[\n\t\t\t3\n\t\t]\n\t]\n]\n");
}

// Before any Parse there is no current document.
TEST_F(QueryTextTest, WithoutADocument) {
  EXPECT_EQ(Utf8(QueryText(nullptr, false, QStringLiteral("$."))), "null");
  EXPECT_EQ(Utf8(QueryText(nullptr, false, QStringLiteral("foo"))), "");
  EXPECT_EQ(Error("foo.bar", nullptr), "JSON path contains null value (\"\")");
  EXPECT_EQ(Error(".foo", nullptr), "Invalid JSON path \".\"");
}

// --- Shown paths read back ---

QString FromUtf8(const std::string& text) {
  return QString::fromStdU16String(utf::Utf8ToUtf16(text));
}

// What the path box shows for `typed`, or the error's message.
std::string Typed(const TViewerDocument& document, const std::string& typed) {
  try {
    return Utf8(
        QueryText(document.JsonRoot(), document.WrappedArray(), TrimTypedPath(FromUtf8(typed))));
  } catch (const Exception& e) {
    return std::string("error: ") + e.what();
  }
}

// Types each item's shown path (and its bracket form, the Copy Bracket Path text) into the
// path box's evaluation and checks that it reaches the item's own cell. An item at or
// below a member that is not the first of its name is left out: a typed path reaches the
// first of the name. Items are made as the walk reaches them and released once visited.
// Stops at the first item that does not read back.
void CheckShownPathsReadBack(const TViewerDocument& document) {
  if (document.TreeRoot() == nullptr) return;
  TJsonTreeModel model;
  model.SetDocument(document.TreeRoot());
  const QModelIndex root = model.index(0, 0);
  struct TFrame {
    QModelIndex Parent;
    const json::TJsonBaseObject* Holder;
    int Next;
    int Rows;
    bool Shadowed;  // the parent is, or is below, a member that is not the first of its name
  };
  std::vector<TFrame> stack{{root, document.TreeRoot(), 0, model.rowCount(root), false}};
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (frame.Next == frame.Rows) {
      model.ForgetItem(frame.Parent);
      stack.pop_back();
      continue;
    }
    const int row = frame.Next++;
    const json::TJsonBaseObject* holder = frame.Holder;
    const QModelIndex item = model.index(row, 0, frame.Parent);
    bool shadowed = frame.Shadowed;
    if (holder->ContainerKind() == json::jdtObject) {
      const auto* object = static_cast<const TJsonObject*>(holder);
      shadowed = shadowed || object->IndexOf(object->NameView(row)) != row;
    }
    if (!shadowed) {
      for (const QString& path : {model.Path(item), BracketPath(model.PathSteps(item))}) {
        try {
          const json::TJsonPathValue value =
              EvaluatePath(document.JsonRoot(), document.WrappedArray(), path);
          if (value.Cell() != model.Cell(item)) {
            ADD_FAILURE() << Utf8(path) << " reads another value";
            return;
          }
        } catch (const Exception& e) {
          ADD_FAILURE() << Utf8(path) << " raises " << e.what();
          return;
        }
      }
    }
    if (const json::TJsonBaseObject* children = TJsonTreeModel::ChildContainer(*holder, row)) {
      stack.push_back({item, children, 0, model.rowCount(item), shadowed});
    } else {
      model.ForgetItem(item);
    }
  }
}

// Reads `files` as the viewer's Parse would and checks every item of each document that
// parses; returns the number of documents checked.
int CheckFiles(const std::vector<std::filesystem::path>& files) {
  int documents = 0;
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    TViewerDocument document;
    try {
      document.Parse(FromUtf8(testing::ReadFileBytes(file)));
    } catch (const Exception&) {
      continue;  // rejected: no tree to show
    }
    CheckShownPathsReadBack(document);
    ++documents;
  }
  return documents;
}

TEST(EvaluatePath, EveryShownPathOfTheConformanceCorpusReadsBack) {
  EXPECT_GT(CheckFiles(testing::CorpusFiles("conformance/test_parsing")), 150);
}

// The performance corpus lies outside the repository (QUILLMERE_PERF_DIR); a checkout
// without it skips this check.
TEST(EvaluatePath, EveryShownPathOfThePerformanceCorpusReadsBack) {
  const std::filesystem::path perf = QUILLMERE_PERF_DIR;
  if (!std::filesystem::is_directory(perf)) {
    GTEST_SKIP() << "no performance corpus at " << perf.string() << " (QUILLMERE_PERF_DIR)";
  }
  const std::vector<std::filesystem::path> files = testing::FilesIn(perf);
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(CheckFiles(files), static_cast<int>(files.size()));
}

// Names the dotted form cannot carry are shown in brackets, and each shown path reads back
// to its item: in an object beside a trap member "a" holding "b" and a member "k", and
// in a top-level array.
TEST(EvaluatePath, CraftedNamesReadBack) {
  struct Row {
    const char* name;  // as JSON string text
    const char* step;  // the member's step in the shown path
  };
  const Row rows[] = {
      {"a.b", R"(["a.b"])"},
      {"", R"([""])"},
      {"0", R"(["0"])"},
      {"1a", R"(["1a"])"},
      {"x y", R"(["x y"])"},
      {" a", R"([" a"])"},
      {R"(\"q\")", R"(["\"q\""])"},
      {"['z']", R"(["['z']"])"},
      {R"([\"z\"])", R"(["[\"z\"]"])"},
      {R"(\n)", R"(["\n"])"},
      {R"(\\)", R"(["\\"])"},
      {R"(\u0000\u001f\u007f\u0085)", R"(["\u0000\u001f\u007f\u0085"])"},
      {R"(\ud800)", R"(["\ud800"])"},
      {R"(x\udc00\ud800)", R"(["x\udc00\ud800"])"},
      {R"(\ud83d\ude00)", "[\"\xF0\x9F\x98\x80\"]"},
      {R"(\u00fc)", ".\xC3\xBC"},
      {R"(e\u0301t\u00e9_1)", ".e\xCC\x81t\xC3\xA9_1"},
      {"_x1", "._x1"},
      {"$", R"(["$"])"},
      {"a$", R"(["a$"])"},
      {"$.k", R"(["$.k"])"},
      {"a]b", R"(["a]b"])"},
      {"a-b", R"(["a-b"])"},
      {R"(\u00a0)", "[\"\xC2\xA0\"]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string member = std::string(R"({")") + row.name + R"(": {"k": [true]}})";
    for (const bool wrapped : {false, true}) {
      const std::string text =
          wrapped ? "[" + member + "]" : R"({"a": {"b": "trap"}, "k": "trap", )" + member.substr(1);
      TViewerDocument document;
      document.Parse(FromUtf8(text));
      TJsonTreeModel model;
      model.SetDocument(document.TreeRoot());
      const QModelIndex root = model.index(0, 0);
      const QModelIndex named =
          wrapped ? model.index(0, 0, model.index(0, 0, root)) : model.index(2, 0, root);
      const QModelIndex element = model.index(0, 0, model.index(0, 0, named));
      const std::string prefix = wrapped ? "$[0]" : "$";
      ASSERT_EQ(Utf8(model.Path(named)), prefix + row.step);
      ASSERT_EQ(Utf8(model.Path(element)), prefix + row.step + ".k[0]");
      for (const QModelIndex& index : {named, element}) {
        const QString path = model.Path(index);
        EXPECT_EQ(EvaluatePath(document.JsonRoot(), document.WrappedArray(), path).Cell(),
                  model.Cell(index))
            << Utf8(path);
      }
      EXPECT_EQ(Typed(document, Utf8(model.Path(element))), "true");
    }
  }
}

// Two members of one name show the same path, which reaches the first of them.
TEST(EvaluatePath, DuplicateNamesReachTheFirst) {
  TViewerDocument document;
  document.Parse(QStringLiteral(R"({"d": 1, "d": {"k": 2}, "x.y": 3, "x.y": 4})"));
  TJsonTreeModel model;
  model.SetDocument(document.TreeRoot());
  const QModelIndex root = model.index(0, 0);
  EXPECT_EQ(model.Path(model.index(0, 0, root)), model.Path(model.index(1, 0, root)));
  EXPECT_EQ(Typed(document, "$.d"), "1");
  EXPECT_EQ(Typed(document, "$.d.k"), "error: Cannot cast Integer into Object");
  EXPECT_EQ(Utf8(model.Path(model.index(3, 0, root))), R"($["x.y"])");
  EXPECT_EQ(Typed(document, R"($["x.y"])"), "3");
}

// The path box reads quoted steps, in either quotes and with JSON escapes, mixed with
// dotted steps and indexes; what it read before reads as before.
TEST(EvaluatePath, ReadsQuotedStepsAsTyped) {
  TViewerDocument document;
  document.Parse(
      FromUtf8(R"({"foo": "bar", "array": [10, 20, {"key1": "value1", "subarray": [100, 200]}],)"
               R"( "a": {"b.c": [0, 1, {"d": "deep"}], "b": "trap"}, "it's": "apostrophe",)"
               R"( "q\"uote": 1, "/\\": 2, "n": null, "$": "dollar", "\u00fc": "u", "e": {}})"));
  struct Row {
    const char* typed;
    const char* shown;
  };
  const Row rows[] = {
      {R"($["foo"])", "bar"},
      {R"($['foo'])", "bar"},
      {R"(["foo"])", "bar"},
      {R"(  $["foo"]  )", "bar"},
      {R"($["array"][1])", "20"},
      {R"($["array"][2]["subarray"][1])", "200"},
      {R"($.array[2]['key1'])", "value1"},
      {R"($.a["b.c"][2].d)", "deep"},
      {R"(a["b.c"][2]["d"])", "deep"},
      {R"($["a"]["b.c"][])", "0"},
      {R"($['it\'s'])", "apostrophe"},
      {R"($["it's"])", "apostrophe"},
      {R"($["q\"uote"])", "1"},
      {R"($['q"uote'])", "1"},
      {R"($["\/\\"])", "2"},
      {R"($["\u0066\u006F\u006f"])", "bar"},
      {R"($["\u00FC"])", "u"},
      {R"($["$"])", "dollar"},
      {R"($["e"])", "{}\n"},
      {R"($["n"])", "null"},
      // Missing members, nulls and kinds as the dotted form has them.
      {R"($["nosuch"])", ""},
      {R"($["nosuch"]["x"].y)", ""},
      {R"($["n"]["x"])", ""},
      {R"($["n"]["x"].y)", R"(error: JSON path contains null value ("$["n"]"))"},
      {R"($["n"][0])", "error: Cannot cast Object into Array"},
      {R"($["nosuch"][0])", R"(error: JSON path index out of bounds (0) "$["nosuch"][0]")"},
      {R"($["array"][9])", R"(error: JSON path index out of bounds (3) "$["array"][9]")"},
      {R"($["array"][99999999999])",
       R"(error: JSON path index out of bounds (3) "$["array"][99999999999]")"},
      {R"($["array"]["x"])", "error: Cannot cast Array into Object"},
      {R"(foo["x"])", "error: Cannot cast String into Object"},
      {R"($[0]["foo"])", "error: Cannot cast Object into Array"},
      // Text that is not a path.
      {R"($["foo")", R"(error: Invalid JSON path "$["foo"")"},
      {R"($["foo)", R"(error: Invalid JSON path "$["foo")"},
      {R"($["foo"]x)", R"(error: Invalid JSON path "$["foo"]x")"},
      {R"($["foo"].)", R"(error: Invalid JSON path "$["foo"].")"},
      {R"($["foo"]..a)", R"(error: Invalid JSON path "$["foo"]..")"},
      {R"($.["foo"])", R"(error: Invalid JSON path "$.[")"},
      {R"(.a["b"])", R"(error: Invalid JSON path ".")"},
      {R"($["a"][x])", R"(error: Invalid JSON path "$["a"][x")"},
      {R"($["a"][-1])", R"(error: Invalid JSON path "$["a"][-")"},
      {R"($["a"][1)", R"(error: Invalid JSON path "$["a"][1")"},
      {R"($["\q"])", R"(error: Invalid JSON path "$["\q")"},
      {R"($["\u00g0"])", R"(error: Invalid JSON path "$["\u00g")"},
      {R"($["\u00)", R"(error: Invalid JSON path "$["\u00")"},
      {R"($["x\)", R"(error: Invalid JSON path "$["x\")"},
      // Without a quoted step, the model's syntax as before: "a.b" is two names.
      {"$.a.b", "trap"},
      {"a.b", "trap"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Typed(document, row.typed), row.shown) << row.typed;
  }

  // A top-level array: "$" is the array; no document: "$" is a null.
  TViewerDocument wrapped;
  wrapped.Parse(QStringLiteral(R"([1, {"a.b": null}, [2, {"c": 3}]])"));
  EXPECT_EQ(Typed(wrapped, R"($[1]["a.b"])"), "null");
  EXPECT_EQ(Typed(wrapped, R"($[2][1]['c'])"), "3");
  EXPECT_EQ(Typed(wrapped, R"([2][1]["c"])"), "3");
  EXPECT_EQ(Typed(wrapped, R"($["c"])"), "error: Cannot cast Array into Object");
  const TViewerDocument none;
  EXPECT_EQ(Typed(none, R"($["a"])"), "");
  EXPECT_EQ(Typed(none, R"($["a"].b)"), R"(error: JSON path contains null value ("$"))");
  EXPECT_EQ(Typed(none, R"($[0]["a"])"), "error: Cannot cast Object into Array");
}

// Only identifier-like names are dotted: the path box reads a dotted name back as one
// name, unchanged, whatever follows it.
TEST(IsDottedName, IdentifierLikeNamesOnly) {
  for (const char16_t* name : {u"a", u"_", u"foo_1", u"A9", u"\u00fc", u"\u00e9t\u00e9", u"e\u0301",
                               u"\u4e2d\u6587", u"x\u00b2"}) {
    EXPECT_TRUE(IsDottedName(name)) << Utf8(QString::fromUtf16(name));
  }
  for (const char16_t* name :
       {u"",       u"1",      u"1a",     u"a.b",    u"a[0]",       u"a]", u"$",
        u"a$",     u"x y",    u" a",     u"a ",     u"\"",         u"'",  u"a-b",
        u"\u00a0", u"\u0085", u"\u0301", u"\u00b2", u"\U0001F600", u"a\t"}) {
    EXPECT_FALSE(IsDottedName(name)) << Utf8(QString::fromUtf16(name));
  }
}

}  // namespace
}  // namespace quillmere::app
