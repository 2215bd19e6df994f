#include "app/core/tree_dump.h"

#include <utility>
#include <vector>

#include "app/core/json_tree_model.h"

namespace quillmere::app {

QString DumpTree(const TJsonTreeModel& model) {
  QString out;
  // Pending items, last to be visited first; each with its level.
  std::vector<std::pair<QModelIndex, int>> stack;
  for (int row = model.rowCount() - 1; row >= 0; --row) stack.emplace_back(model.index(row, 0), 0);
  while (!stack.empty()) {
    const auto [index, level] = stack.back();
    stack.pop_back();
    out += QString(level * 2, u' ');
    out += model.Label(index);
    out += u'\t';
    out += model.Path(index);
    out += u'\n';
    for (int row = model.rowCount(index) - 1; row >= 0; --row) {
      stack.emplace_back(model.index(row, 0, index), level + 1);
    }
  }
  return out;
}

}  // namespace quillmere::app
