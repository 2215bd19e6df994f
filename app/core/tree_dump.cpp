#include "app/core/tree_dump.h"

#include <string>
#include <vector>

#include "app/core/json_lines.h"
#include "app/core/json_tree_model.h"
#include "app/core/line_escape.h"
#include "app/core/qt_text.h"
#include "model/json_base.h"

namespace quillmere::app {

namespace {

void AppendEscaped(QString& line, const QString& text) {
  AppendLineEscaped(line, U16View(text), TLineEscape::Controls);
}

}  // namespace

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
    AppendEscaped(line, model.Label(index));
    line += u'\t';
    AppendEscaped(line, model.Path(index));
    line += u'\n';
    sink(line);
    if (const int rows = model.rowCount(index); rows > 0) {
      stack.push_back({index, 0, rows});
    } else if (forget) {
      model.ForgetItem(index);
    }
  }
}

void DumpTree(const json::TJsonBaseObject* root,
              const std::function<void(std::u16string_view line)>& sink, const TJsonLines* lines) {
  std::u16string line = u"$\t$\n";
  sink(line);
  if (root == nullptr || root->Count() == 0) return;
  // One frame per open level: the container, the next of its entries to visit, and the
  // length of its item's escaped path, which `path` keeps as the prefix of its children's.
  struct TFrame {
    const json::TJsonBaseObject* Container;
    int Next;
    std::size_t PathLength;
  };
  std::vector<TFrame> stack{{root, 0, 1}};
  std::u16string path = u"$";
  std::u16string text;  // a label or a path step before escaping
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (frame.Next == frame.Container->Count()) {
      stack.pop_back();
      continue;
    }
    const json::TJsonBaseObject& holder = *frame.Container;
    const int row = frame.Next++;
    path.resize(frame.PathLength);
    text.clear();
    TJsonTreeModel::AppendPathStep(text, holder, row);
    AppendLineEscaped(path, text, TLineEscape::Controls);
    text.clear();
    TJsonTreeModel::AppendLabel(text, holder, row);
    if (lines != nullptr && stack.size() == 1) text += LineLabelSuffix(lines->LineOf(row));
    line.assign(stack.size() * 2, u' ');
    AppendLineEscaped(line, text, TLineEscape::Controls);
    line += u'\t';
    line += path;
    line += u'\n';
    sink(line);
    if (const json::TJsonBaseObject* children = TJsonTreeModel::ChildContainer(holder, row)) {
      stack.push_back({children, 0, path.size()});
    }
  }
}

}  // namespace quillmere::app
