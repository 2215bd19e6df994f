#include "app/core/tree_dump.h"

#include <utility>
#include <vector>

#include "app/core/json_tree_model.h"

namespace quillmere::app {

QString DumpTree(const TJsonTreeModel& model) {
  QString out;
  DumpTree(model, [&out](const QString& line) { out += line; });
  return out;
}

void DumpTree(const TJsonTreeModel& model, const std::function<void(const QString& line)>& sink) {
  QString line;
  // Pending items, last to be visited first; each with its level.
  std::vector<std::pair<QModelIndex, int>> stack;
  for (int row = model.rowCount() - 1; row >= 0; --row) stack.emplace_back(model.index(row, 0), 0);
  while (!stack.empty()) {
    const auto [index, level] = stack.back();
    stack.pop_back();
    line.fill(u' ', level * 2);
    line += model.Label(index);
    line += u'\t';
    line += model.Path(index);
    line += u'\n';
    sink(line);
    for (int row = model.rowCount(index) - 1; row >= 0; --row) {
      stack.emplace_back(model.index(row, 0, index), level + 1);
    }
  }
}

}  // namespace quillmere::app
