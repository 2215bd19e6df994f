// JSONPath queries in the path box: which texts stay paths, what a query shows and counts,
// where a query error puts the cursor, how nodes map to tree rows, and cancellation.
#include "app/core/path_box_query.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/json_tree_model.h"
#include "app/core/path_query.h"
#include "app/core/tree_dump.h"
#include "app/core/viewer_document.h"
#include "cancel_at_step.h"
#include "model/json.h"

namespace quillmere::app {
namespace {

const QString kDocument = QStringLiteral(
    R"({"foo": "bar", "array": [10, 20, {"key1": "value1", "subarray": [100, 200]}],)"
    R"( "m": [[1, 2]], "*": "star"})");

std::string Utf8(const QString& text) {
  return text.toStdString();
}

// What the path box shows for a trimmed text: the output pane's text, or the error.
struct TBoxOutcome {
  std::string Output;
  std::string Count;  // empty for a path
  std::string Error;
};

TBoxOutcome Run(const TViewerDocument& document, const QString& text) {
  TBoxOutcome outcome;
  try {
    if (std::optional<query::TJsonPathQuery> query = PathBoxQuery(text, document.WrappedArray())) {
      const query::TJsonPathNodeList nodes = RunPathBoxQuery(*query, document.TreeRoot());
      outcome.Output = Utf8(NodeListText(nodes));
      outcome.Count = Utf8(MatchCountText(nodes.Count()));
    } else {
      outcome.Output = Utf8(QueryText(document.JsonRoot(), document.WrappedArray(), text));
    }
  } catch (const Exception& e) {
    outcome.Error = e.what();
  }
  return outcome;
}

struct TBoxCase {
  const char* Text;
  const char* Output;
  const char* Count;
  const char* Error;
};

void ExpectOutcomes(const TViewerDocument& document, const std::vector<TBoxCase>& cases) {
  for (const TBoxCase& c : cases) {
    const TBoxOutcome outcome = Run(document, QString::fromUtf8(c.Text));
    EXPECT_EQ(outcome.Output, c.Output) << c.Text;
    EXPECT_EQ(outcome.Count, c.Count) << c.Text;
    EXPECT_EQ(outcome.Error, c.Error) << c.Text;
  }
}

// Every text the path syntax accepts keeps the path's behaviour, errors included, however
// it would read as a query; only texts it rejects that start with "$" are queries.
TEST(PathBoxQuery, PathsStayPathsAndOtherDollarTextsAreQueries) {
  TViewerDocument document;
  document.Parse(kDocument);
  ExpectOutcomes(
      document,
      {
          // Paths, as the model reads them.
          {"$.foo", "bar", "", ""},
          {"$.array[2].key1", "value1", "", ""},
          {"$.*", "star", "", ""},       // a member named "*"
          {"$[\"*\"]", "star", "", ""},  // a quoted step
          {"$.m[0][1]", "2", "", ""},    // indexes in a row
          {"$.nosuch", "", "", ""},
          {"$.array[9]", "", "", "JSON path index out of bounds (3) \"array[9]\""},
          {"$[0]", "", "", "JSON path index out of bounds (0) \"$[0]\""},
          {".foo", "", "", "Invalid JSON path \".\""},
          {"a..b", "", "", "Invalid JSON path \"a..\""},
          {"foo[x]", "", "", "Cannot cast String into Array"},  // its first error
                                                                // Queries.
          {"$..key1", "[\n\t\"value1\"\n]\n", "1 match", ""},
          {"$.array[*]",
           "[\n\t10,\n\t20,\n\t{\n\t\t\"key1\": \"value1\",\n\t\t\"subarray\": [\n\t\t\t100,\n"
           "\t\t\t200\n\t\t]\n\t}\n]\n",
           "3 matches", ""},
          {"$.array[?@ > 15]", "[\n\t20\n]\n", "1 match", ""},
          {"$..subarray[-1]", "[\n\t200\n]\n", "1 match", ""},
          {"$.nosuch[*]", "[]\n", "No matches", ""},
          {"$['foo','foo']", "[\n\t\"bar\",\n\t\"bar\"\n]\n", "2 matches", ""},
          // Neither a path nor a query.
          {"$.array[", "", "", "Expected a selector at offset 8"},
          {"$[?@.a ==]", "", "", "Expected an expression at offset 9"},
      });
}

TEST(PathBoxQuery, RootIsTheTreesRoot) {
  TViewerDocument wrapped;
  wrapped.Parse(QStringLiteral("[1, [2, 3]]"));
  ASSERT_TRUE(wrapped.WrappedArray());
  ExpectOutcomes(wrapped,
                 {
                     {"$[1][0]", "2", "", ""},  // a path into the wrapper's array
                     {"$[*]", "[\n\t1,\n\t[\n\t\t2,\n\t\t3\n\t]\n]\n", "2 matches", ""},
                     {"$..[1]", "[\n\t[\n\t\t2,\n\t\t3\n\t],\n\t3\n]\n", "2 matches", ""},
                     // Paths only through the wrapping: a query when it is one.
                     {"$..*", "[\n\t1,\n\t[\n\t\t2,\n\t\t3\n\t],\n\t2,\n\t3\n]\n", "4 matches", ""},
                     {"$.[0]", "1", "", ""},
                 });
  TViewerDocument records;
  records.Parse(QStringLiteral(R"([{"a": 1}, {"b": 2}])"));
  ExpectOutcomes(records, {{"$..a", "[\n\t1\n]\n", "1 match", ""}});
  // No document: "$" is a null.
  const TViewerDocument none;
  ExpectOutcomes(none, {
                           {"$[*]", "[]\n", "No matches", ""},
                           {"$..*", "[]\n", "No matches", ""},
                       });
}

TEST(PathBoxQuery, ErrorCursorCountsCodePointsAfterTheTrimmedBlanks) {
  struct TCursorCase {
    QString Typed;
    std::size_t Offset;
    qsizetype Cursor;
  };
  const std::vector<TCursorCase> cases = {
      {QStringLiteral("$.a["), 4, 4},
      {QStringLiteral("  \t$.a["), 4, 7},
      // U+1F600 is one code point and two units.
      {QString::fromUtf16(u"$['\U0001F600'x"), 5, 6},
      {QString::fromUtf16(u" $['\U0001F600\U0001F600']]"), 7, 10},
      // Past the end: the end of the text.
      {QStringLiteral("$["), 5, 2},
  };
  for (const TCursorCase& c : cases) {
    EXPECT_EQ(QueryErrorCursor(c.Typed, c.Offset), c.Cursor) << Utf8(c.Typed);
  }
  // The offset the query library reports lands on the offending character.
  const QString typed = QString::fromUtf16(u" $['\U0001F600'x");
  try {
    (void)PathBoxQuery(TrimTypedPath(typed), false);
    ADD_FAILURE() << "no error";
  } catch (const query::EJsonPathError& e) {
    EXPECT_EQ(typed.at(QueryErrorCursor(typed, e.Offset())), u'x');
  }
}

TEST(PathBoxQuery, MatchCountText) {
  EXPECT_EQ(Utf8(MatchCountText(0)), "No matches");
  EXPECT_EQ(Utf8(MatchCountText(1)), "1 match");
  EXPECT_EQ(Utf8(MatchCountText(37)), "37 matches");
}

// A node's rows lead the tree model to the item of that node, whose path the tree shows.
TEST(PathBoxQuery, NodeRowsFindTheTreeItems) {
  TViewerDocument document;
  document.Parse(kDocument);
  TJsonTreeModel model;
  model.SetDocument(document.TreeRoot());
  const query::TJsonPathNodeList nodes =
      RunPathBoxQuery(query::TJsonPathQuery::Parse(u"$..[1]"), document.TreeRoot());
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < nodes.Count(); ++i) {
    paths.push_back(Utf8(model.Path(model.IndexAt(NodeRows(nodes, i)))));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"$.array[1]", "$.array[2].subarray[1]", "$.m[0][1]"}));
  const query::TJsonPathNodeList root =
      RunPathBoxQuery(query::TJsonPathQuery::Parse(u"$"), document.TreeRoot());
  EXPECT_EQ(Utf8(model.Path(model.IndexAt(NodeRows(root, 0)))), "$");

  // Marks: the items of the nodes, in both columns, and no other; a new document drops them.
  model.SetMarks(NodeItemKeys(nodes));
  const auto marked = [&model](std::vector<int> rows, int column = 0) {
    const QModelIndex item = model.IndexAt(rows);
    return model.index(item.row(), column, item.parent())
        .data(TJsonTreeModel::kMarkedRole)
        .toBool();
  };
  EXPECT_TRUE(marked({1, 1}));
  EXPECT_TRUE(marked({1, 1}, TJsonTreeModel::kValueColumn));
  EXPECT_TRUE(marked({1, 2, 1, 1}));
  EXPECT_TRUE(marked({2, 0, 1}));
  EXPECT_FALSE(marked({}));
  EXPECT_FALSE(marked({1, 0}));
  EXPECT_FALSE(marked({2, 0, 0}));
  model.SetMarks(NodeItemKeys(root));
  EXPECT_TRUE(marked({}));
  EXPECT_FALSE(marked({1, 1}));
  model.SetDocument(document.TreeRoot());
  EXPECT_FALSE(marked({}));
}

// The filtered tree shows the nodes' items and their ancestors, each item's row its place
// among the entries shown; positions still lead to the items shown.
TEST(PathBoxQuery, RowFilterShowsNodesAndAncestors) {
  TViewerDocument document;
  document.Parse(kDocument);
  TJsonTreeModel model;
  model.SetDocument(document.TreeRoot());
  const QString full = DumpTree(model);
  const query::TJsonPathNodeList nodes =
      RunPathBoxQuery(query::TJsonPathQuery::Parse(u"$..[1]"), document.TreeRoot());
  model.SetRowFilter(std::make_shared<const TJsonTreeModel::TRowFilter>(
      NodeRowFilter(nodes, document.TreeRoot())));
  EXPECT_TRUE(model.IsFiltered());
  EXPECT_EQ(Utf8(DumpTree(model)),
            "$\t$\n"
            "  array : []\t$.array\n"
            "    Array[1]\t$.array[1]\n"
            "    Array[2] : {}\t$.array[2]\n"
            "      subarray : []\t$.array[2].subarray\n"
            "        Array[1]\t$.array[2].subarray[1]\n"
            "  m : []\t$.m\n"
            "    Array[0] : []\t$.m[0]\n"
            "      Array[1]\t$.m[0][1]\n");
  const QModelIndex deep = model.IndexAt({1, 2, 1, 1});
  ASSERT_TRUE(deep.isValid());
  EXPECT_EQ(deep.row(), 0);
  EXPECT_EQ(deep.parent().row(), 0);           // subarray, the only entry shown of its object
  EXPECT_EQ(deep.parent().parent().row(), 1);  // Array[2], after Array[1]
  EXPECT_EQ(Utf8(model.Path(deep)), "$.array[2].subarray[1]");
  EXPECT_EQ(model.Cell(deep), &nodes.Value(1));
  EXPECT_FALSE(model.IndexAt({0}).isValid());     // foo: not shown
  EXPECT_FALSE(model.IndexAt({1, 0}).isValid());  // array[0]
  EXPECT_EQ(model.MadeChildren(model.IndexAt({1})).size(), 2u);
  // Beyond the limit nodes are neither shown nor marked.
  model.SetRowFilter(std::make_shared<const TJsonTreeModel::TRowFilter>(
      NodeRowFilter(nodes, document.TreeRoot(), nullptr, 1)));
  EXPECT_EQ(Utf8(DumpTree(model)),
            "$\t$\n"
            "  array : []\t$.array\n"
            "    Array[1]\t$.array[1]\n");
  EXPECT_EQ(NodeItemKeys(nodes, nullptr, 2).size(), 2u);
  model.SetRowFilter(nullptr);
  EXPECT_EQ(DumpTree(model), full);
  // A new document drops the filter.
  model.SetRowFilter(std::make_shared<const TJsonTreeModel::TRowFilter>());
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
  model.SetDocument(document.TreeRoot());
  EXPECT_FALSE(model.IsFiltered());
  EXPECT_EQ(DumpTree(model), full);
}

TEST(PathBoxQuery, StopsAtEveryStoppingPoint) {
  TViewerDocument document;
  QString text = QStringLiteral("[");
  for (int i = 0; i < 200000; ++i) text += QStringLiteral("{\"id\": %1},").arg(i);
  text += QStringLiteral("0]");
  document.Parse(text);
  const query::TJsonPathQuery query = query::TJsonPathQuery::Parse(u"$..id");
  int cancelled = 0;
  const TPathBoxResult result = RunCancellingAtEveryStop(
      [&](TWorkControl& control) {
        return RunPathBoxQueryForPane(query, document.TreeRoot(), &control);
      },
      cancelled);
  EXPECT_GE(cancelled, 2);  // within the evaluation and within the text
  EXPECT_EQ(result.Nodes.Count(), 200000u);
  EXPECT_EQ(result.Text.Text, NodeListText(result.Nodes));
}

}  // namespace
}  // namespace quillmere::app
