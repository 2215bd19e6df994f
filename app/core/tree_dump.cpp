#include "app/core/tree_dump.h"

#include <vector>

#include "app/core/json_tree_model.h"

namespace quillmere::app {

QString DumpTree(const TJsonTreeModel& model) {
  QString out;
  DumpTree(model, [&out](const QString& line) { out += line; });
  return out;
}

void DumpTree(const TJsonTreeModel& model, const std::function<void(const QString& line)>& sink,
              TDumpItems items) {
  const bool forget = items == TDumpItems::Forget;
  QString line;
  // One frame per open level: the parent and the next of its rows to visit, so that the
  // walk holds memory for the depth, not for the rows still to come.
  struct TFrame {
    QModelIndex Parent;
    int Next;
    int Rows;
  };
  std::vector<TFrame> stack{{QModelIndex(), 0, model.rowCount()}};
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (frame.Next == frame.Rows) {
      if (forget) model.ForgetItem(frame.Parent);
      stack.pop_back();
      continue;
    }
    const QModelIndex index = model.index(frame.Next++, 0, frame.Parent);
    const auto level = static_cast<int>(stack.size()) - 1;
    line.fill(u' ', level * 2);
    line += model.Label(index);
    line += u'\t';
    line += model.Path(index);
    line += u'\n';
    sink(line);
    if (const int rows = model.rowCount(index); rows > 0) {
      stack.push_back({index, 0, rows});
    } else if (forget) {
      model.ForgetItem(index);
    }
  }
}

}  // namespace quillmere::app
