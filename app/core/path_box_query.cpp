/*
 * Decides whether the path box's text runs as a JSONPath query, runs it against the tree, and
 * turns the node list into what the pane shows: the matches' JSON text, the items to mark and the
 * rows a filter keeps. RunPathBoxQueryForPane takes these steps in that order, since each later
 * step reads the node list. The evaluation, the text and both walks over the nodes take a
 * TWorkControl, which may be null.
 */
#include "app/core/path_box_query.h"

#include <QChar>
#include <algorithm>

#include "app/core/background_work.h"
#include "app/core/path_query.h"
#include "app/core/qt_text.h"
#include "model/json_base.h"
#include "model/json_value.h"
#include "model/json_writer.h"

namespace quillmere::app {

namespace {

// Work on every node stops this often to see whether it is cancelled.
constexpr std::size_t kStopEvery = 1 << 16;

}  // namespace

std::optional<query::TJsonPathQuery> PathBoxQuery(const QString& path, bool wrapped_array) {
  if (!path.startsWith(u'$')) return std::nullopt;
  // Text the path syntax rejects is parsed as a query, and a parse error reaches the caller.
  if (!AcceptsPathSyntax(path, wrapped_array)) return query::TJsonPathQuery::Parse(U16View(path));
  // Text the plain path syntax accepts, or that is accepted either way, stays a path, so no query
  // is returned.
  if (!wrapped_array || AcceptsPathSyntax(path, false)) return std::nullopt;
  // A path only through the wrapping: "$..a" is myJsonArray.a there, which always fails
  // (an array has no members). Such a text runs as the query it is, if it is one.
  try {
    return query::TJsonPathQuery::Parse(U16View(path));
  } catch (const query::EJsonPathError&) {
    return std::nullopt;
  }
}

qsizetype QueryErrorCursor(const QString& typed, std::size_t offset) {
  qsizetype pos = 0;
  while (pos < typed.size() && typed[pos].unicode() <= 32) ++pos;
  for (; offset > 0 && pos < typed.size(); --offset) {
    const bool pair = QChar::isHighSurrogate(typed[pos].unicode()) && pos + 1 < typed.size() &&
                      QChar::isLowSurrogate(typed[pos + 1].unicode());
    // A surrogate pair counts as one step: for "  $.a", then a pair, then "b", offset 4 passes two
    // blanks, three units and the pair, and lands on the "b" at 7; the result never passes the
    // text's end.
    pos += pair ? 2 : 1;
  }
  return pos;
}

query::TJsonPathNodeList RunPathBoxQuery(const query::TJsonPathQuery& query,
                                         const json::TJsonBaseObject* tree_root,
                                         TWorkControl* control) {
  query::TJsonPathLimits limits;
  // Each progress call of the evaluation checks the control for cancellation.
  if (control != nullptr) limits.Progress = [control](std::uint64_t) { control->CheckCancelled(); };
  if (tree_root != nullptr) return query.Evaluate(*tree_root, limits);
  // No document: the query's argument is a null, which lives as long as the node list.
  static const json::TJsonDataValue kNull = [] {
    json::TJsonDataValue cell;
    cell.Reset();
    return cell;
  }();
  return query.Evaluate(kNull, limits);
}

QString NodeListText(const query::TJsonPathNodeList& nodes, TWorkControl* control) {
  return IndentedTextCancellable(
      [&nodes](json::TJsonOutputWriter& writer) {
        writer.OpenBlock(u'[');
        for (std::size_t i = 0; i < nodes.Count(); ++i) {
          // The nodes become the elements of one array, with a comma before each one but the
          // first.
          if (i > 0) writer.WriteComma(u',');
          json::WriteTo(nodes.Value(i), writer);
        }
        writer.CloseBlock(u']');
      },
      control);
}

QString MatchCountText(std::size_t count) {
  if (count == 0) return QStringLiteral("No matches");
  if (count == 1) return QStringLiteral("1 match");
  return QStringLiteral("%1 matches").arg(count);
}

std::vector<int> NodeRows(const query::TJsonPathNodeList& nodes, std::size_t index) {
  const std::vector<std::int32_t> positions = nodes.Positions(index);
  return {positions.begin(), positions.end()};
}

TJsonTreeModel::TItemKeys NodeItemKeys(const query::TJsonPathNodeList& nodes, TWorkControl* control,
                                       std::size_t limit) {
  const std::size_t count = std::min(nodes.Count(), limit);
  TJsonTreeModel::TItemKeys keys;
  keys.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Checks at i = 65535, 131071 and so on, once every kStopEvery nodes.
    if (control != nullptr && i % kStopEvery == kStopEvery - 1) control->CheckCancelled();
    keys.insert({nodes.Container(i), nodes.Position(i)});
  }
  return keys;
}

TJsonTreeModel::TRowFilter NodeRowFilter(const query::TJsonPathNodeList& nodes,
                                         const json::TJsonBaseObject* tree_root,
                                         TWorkControl* control, std::size_t limit) {
  const std::size_t count = std::min(nodes.Count(), limit);
  TJsonTreeModel::TRowFilter filter;
  for (std::size_t i = 0; i < count; ++i) {
    if (control != nullptr && i % kStopEvery == kStopEvery - 1) control->CheckCancelled();
    const json::TJsonBaseObject* holder = tree_root;
    for (const std::int32_t position : nodes.Positions(i)) {
      // Each container on the node's path records the row that leads down, so the filter keeps
      // every match with all its ancestors: nodes at [0, 2] and [0, 5] keep row 0 of the root and
      // rows 2 and 5 below it.
      std::vector<int>& shown = filter[holder];
      // Nodes come mostly in document order: an ancestor's position repeats in a row.
      if (shown.empty() || shown.back() != position) shown.push_back(position);
      holder = TJsonTreeModel::ChildContainer(*holder, position);
    }
  }
  for (auto& [holder, shown] : filter) {
    // Matches out of document order leave repeats that the test above lets through; sort and
    // unique remove them.
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
  }
  return filter;
}

TPathBoxResult RunPathBoxQueryForPane(const query::TJsonPathQuery& query,
                                      const json::TJsonBaseObject* tree_root,
                                      TWorkControl* control) {
  TPathBoxResult result;
  result.Nodes = RunPathBoxQuery(query, tree_root, control);
  result.Marks = NodeItemKeys(result.Nodes, control);
  result.Filter = std::make_shared<const TJsonTreeModel::TRowFilter>(
      NodeRowFilter(result.Nodes, tree_root, control));
  result.Text = PreparePaneText(NodeListText(result.Nodes, control));
  return result;
}

}  // namespace quillmere::app
