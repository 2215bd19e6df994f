#include "app/core/tree_dump.h"

#include <vector>

#include "app/core/json_tree_model.h"
#include "model/json_base.h"

namespace quillmere::app {

namespace {

// The units written as an escape: the controls of C0, DEL and C1, and the backslash that
// starts every escape, so that a name holding a backslash stays distinguishable.
constexpr bool NeedsEscape(char16_t c) noexcept {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'\\';
}

// The letter of a two-character escape, or 0 for the units written as \u00xx.
constexpr char16_t ShortEscape(char16_t c) noexcept {
  switch (c) {
    case u'\\':
      return u'\\';
    case u'\b':
      return u'b';
    case u'\t':
      return u't';
    case u'\n':
      return u'n';
    case u'\f':
      return u'f';
    case u'\r':
      return u'r';
    default:
      return 0;
  }
}

// Appends `text` to `line` with the units above escaped; runs without one go in one piece.
void AppendEscaped(QString& line, const QString& text) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  const QChar* const units = text.constData();
  const qsizetype count = text.size();
  qsizetype run = 0;
  for (qsizetype i = 0; i < count; ++i) {
    const char16_t c = units[i].unicode();
    if (!NeedsEscape(c)) continue;
    line.append(units + run, i - run);
    run = i + 1;
    if (const char16_t letter = ShortEscape(c)) {
      const char16_t escape[2] = {u'\\', letter};
      line.append(QStringView(escape, 2));
    } else {
      const char16_t escape[6] = {u'\\', u'u', u'0', u'0', kHex[c >> 4], kHex[c & 15]};
      line.append(QStringView(escape, 6));
    }
  }
  line.append(units + run, count - run);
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
              const std::function<void(const QString& line)>& sink) {
  QString line = QStringLiteral("$\t$\n");
  sink(line);
  if (root == nullptr || root->Count() == 0) return;
  // One frame per open level: the container, the next of its entries to visit, and the
  // length of its item's escaped path, which `path` keeps as the prefix of its children's.
  struct TFrame {
    const json::TJsonBaseObject* Container;
    int Next;
    qsizetype PathLength;
  };
  std::vector<TFrame> stack{{root, 0, 1}};
  QString path = QStringLiteral("$");
  QString text;  // a label or a path step before escaping
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (frame.Next == frame.Container->Count()) {
      stack.pop_back();
      continue;
    }
    const json::TJsonBaseObject& holder = *frame.Container;
    const int row = frame.Next++;
    path.truncate(frame.PathLength);
    text.clear();
    TJsonTreeModel::AppendPathStep(text, holder, row);
    AppendEscaped(path, text);
    text.clear();
    TJsonTreeModel::AppendLabel(text, holder, row);
    line.fill(u' ', static_cast<qsizetype>(stack.size()) * 2);
    AppendEscaped(line, text);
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
