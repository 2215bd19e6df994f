// JSONPath queries (RFC 9535) in the path box.
//
// The path box reads a text as a path whenever its path syntax accepts it
// (AcceptsPathSyntax, path_query.h), with every behaviour of paths unchanged. A text it does
// not accept that starts with "$" is a JSONPath query: its nodes are the tree items it
// selects, the output pane shows their values as one indented JSON array, and the count
// beside the box says how many there are. A query error names the offset of the offending
// character in code points; QueryErrorCursor turns it into the box's cursor position.
//
// A query reads the document the tree shows: the parsed object, or its wrapped top-level
// array, so "$" is the tree's root item "$".
#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/json_tree_model.h"
#include "app/core/prepared_text.h"
#include "query/jsonpath.h"

namespace quillmere::json {
class TJsonBaseObject;
}

namespace quillmere::app {

class TWorkControl;

// The query the path box runs for `path` (typed and trimmed, TrimTypedPath): none when the
// path syntax accepts it, or when it does not start with "$" (EvaluatePath then reads it or
// reports its path error); else the compiled query. Raises EJsonPathError for a text that
// starts with "$" and is neither a path nor a query. For a wrapped top-level array, a text
// that the path syntax accepts only through the wrapping ("$..a", read as myJsonArray.a,
// which always fails) is a query when it is one.
std::optional<query::TJsonPathQuery> PathBoxQuery(const QString& path, bool wrapped_array);

// The path box's cursor position (UTF-16 units in `typed`, the box's whole text) for a query
// error at `offset` code points into the trimmed text.
qsizetype QueryErrorCursor(const QString& typed, std::size_t offset);

// The nodes `query` selects in `tree_root` (the document as the tree shows it; none is a
// JSON null). With `control`, a stopping point every few thousand steps of work: raises
// ECancelled once it is cancelled.
query::TJsonPathNodeList RunPathBoxQuery(const query::TJsonPathQuery& query,
                                         const json::TJsonBaseObject* tree_root,
                                         TWorkControl* control = nullptr);

// The output pane's text for `nodes`: their values as one indented JSON array, in the
// query's order ("[]" for none). With `control`, a stopping point after every block of text.
QString NodeListText(const query::TJsonPathNodeList& nodes, TWorkControl* control = nullptr);

// The count beside the path box: "No matches", "1 match", "37 matches".
QString MatchCountText(std::size_t count);

// The rows of node `index` below the tree's root item, as TJsonTreeModel::IndexAt takes them.
std::vector<int> NodeRows(const query::TJsonPathNodeList& nodes, std::size_t index);

// At most this many nodes (the first) are marked in the tree and shown by its filter: a
// set of every node of $..* over a gigabyte would take several times the document's memory.
// The count, the output pane and stepping take every node.
inline constexpr std::size_t kMaxMarkedNodes = 1000000;

// The tree items of the first `limit` nodes, for TJsonTreeModel::SetMarks. With `control`,
// a stopping point every few thousand nodes.
TJsonTreeModel::TItemKeys NodeItemKeys(const query::TJsonPathNodeList& nodes,
                                       TWorkControl* control = nullptr,
                                       std::size_t limit = kMaxMarkedNodes);

// The rows of a tree of `tree_root` (as given to the tree model) that shows only the items
// of the first `limit` nodes and their ancestors. With `control`, a stopping point every
// few thousand nodes.
TJsonTreeModel::TRowFilter NodeRowFilter(const query::TJsonPathNodeList& nodes,
                                         const json::TJsonBaseObject* tree_root,
                                         TWorkControl* control = nullptr,
                                         std::size_t limit = kMaxMarkedNodes);

// A query's outcome made off the user-interface thread: its nodes, their tree items, the
// rows of a tree of those items and the output pane's text.
struct TPathBoxResult {
  query::TJsonPathNodeList Nodes;
  TJsonTreeModel::TItemKeys Marks;
  std::shared_ptr<const TJsonTreeModel::TRowFilter> Filter;
  TPreparedPaneText Text;
};
TPathBoxResult RunPathBoxQueryForPane(const query::TJsonPathQuery& query,
                                      const json::TJsonBaseObject* tree_root,
                                      TWorkControl* control);

}  // namespace quillmere::app
