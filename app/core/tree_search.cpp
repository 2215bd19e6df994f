/*
 * Compiles the search text into a matcher, keeps matches as flat row lists, and walks a document
 * depth first with a stack of frames, testing each item's member name, value and path in that
 * order until one matches. The walk keeps `rows` in step with the stack: it holds one row for each
 * open container below the root, plus the current item while that item is tested. One `path`
 * string is shared by all items; each item cuts it back to its container's length and appends its
 * own step.
 */
#include "app/core/tree_search.h"

#include <QStringView>

#include "app/core/path_query.h"
#include "app/core/qt_text.h"
#include "model/json_array.h"
#include "model/json_object.h"
#include "model/json_value.h"
#include "platform/exception.h"

namespace quillmere::app {

using json::TJsonArray;
using json::TJsonBaseObject;
using json::TJsonDataValue;
using json::TJsonObject;

TSearchMatcher::TSearchMatcher(const TSearchOptions& options)
    : FText(options.Text),
      FUseRegex(options.RegularExpression),
      FCase(options.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) {
  // An empty text leaves FValid false, so IsValid is false and Matches never matches.
  if (FText.isEmpty()) return;
  if (FUseRegex) {
    FRegex.setPattern(FText);
    // The case-insensitive option is set only when asked for; otherwise the pattern keeps its
    // default options.
    if (!options.CaseSensitive) FRegex.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    if (!FRegex.isValid()) {
      FError = FRegex.errorString();
      return;
    }
    // Optimized only once the pattern is known to compile.
    FRegex.optimize();
  }
  FValid = true;
}

bool TSearchMatcher::Matches(std::u16string_view text) const {
  if (!FValid) return false;
  const QStringView view(text.data(), static_cast<qsizetype>(text.size()));
  // Plain text is a substring test under the chosen case rule.
  if (!FUseRegex) return view.contains(QStringView(FText), FCase);
  // A QString over the units without copying them; it lives only for this call.
  const QString subject =
      QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), view.size());
  return FRegex.match(subject).hasMatch();
}

void TMatchList::Add(std::span<const int> rows) {
  // FStarts records where each match's rows begin: adding [2, 0] and then [1] gives FRows {2, 0,
  // 1} and FStarts {0, 2}.
  FStarts.push_back(FRows.size());
  FRows.insert(FRows.end(), rows.begin(), rows.end());
}

void TMatchList::Append(const TMatchList& other) {
  const std::size_t base = FRows.size();
  FRows.insert(FRows.end(), other.FRows.begin(), other.FRows.end());
  FStarts.reserve(FStarts.size() + other.FStarts.size());
  // The other list's offsets are shifted by the rows already held, so they point into the joined
  // FRows.
  for (const std::size_t start : other.FStarts) FStarts.push_back(base + start);
}

void TMatchList::Clear() noexcept {
  FRows.clear();
  FStarts.clear();
}

std::span<const int> TMatchList::Rows(std::size_t i) const noexcept {
  const std::size_t begin = FStarts[i];
  // The last match runs to the end of FRows: with FStarts {0, 2} and three rows, Rows(1) is begin
  // 2, end 3, so {1}.
  const std::size_t end = i + 1 < FStarts.size() ? FStarts[i + 1] : FRows.size();
  return {FRows.data() + begin, end - begin};
}

std::vector<int> TMatchList::RowVector(std::size_t i) const {
  const std::span<const int> rows = Rows(i);
  return {rows.begin(), rows.end()};
}

namespace {

// One open container: its children are visited from `Next` on.
struct TFrame {
  const TJsonBaseObject* Container;
  int Next;
  std::size_t PathLength;  // the length of the container's own path
};

const TJsonDataValue& ChildCell(const TJsonBaseObject* container, int row) {
  if (container->ContainerKind() == json::jdtObject) {
    return *static_cast<const TJsonObject*>(container)->GetItem(row);
  }
  return *static_cast<const TJsonArray*>(container)->GetItem(row);
}

const TJsonBaseObject* NonEmptyContainer(const TJsonDataValue& cell) {
  // Only containers with children get a frame, so the walk never pushes an empty one.
  if (cell.FTyp != json::jdtArray && cell.FTyp != json::jdtObject) return nullptr;
  const TJsonBaseObject* container = cell.Container();
  return container != nullptr && container->Count() > 0 ? container : nullptr;
}

bool ValueMatches(const TJsonDataValue& cell, const TSearchMatcher& matcher) {
  switch (cell.FTyp) {
    case json::jdtNone:
    case json::jdtArray:
      return false;
    case json::jdtObject:
      // A null object cell stands for JSON null and matches as the text "null"; an object with
      // members never matches by value.
      return cell.IsNull() && matcher.Matches(u"null");
    case json::jdtString:
      return matcher.Matches(cell.StringView());
    default:
      try {
        return matcher.Matches(cell.ReadString().View());
      } catch (const Exception&) {
        return false;  // a date-time without a text form (out of range) matches nothing
      }
  }
}

void AppendIndexStep(std::u16string& path, int row) {
  path += u'[';
  char digits[16];
  int n = 0;
  unsigned value = static_cast<unsigned>(row);
  do {
    // Digits are collected lowest first and written back in reverse, so row 42 gives "[42]"; the
    // do-while still writes "0" for row 0.
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) path += static_cast<char16_t>(digits[--n]);
  path += u']';
}

}  // namespace

bool SearchTree(const TJsonBaseObject* root, const TSearchOptions& options,
                const TSearchMatcher& matcher, const std::atomic<bool>& cancel,
                const TMatchSink& sink) {
  // Nothing to search counts as a finished walk, not a cancelled one.
  if (root == nullptr || root->Count() == 0 || !matcher.IsValid()) return true;
  std::vector<TFrame> stack;
  std::vector<int> rows;
  std::u16string path = u"$";
  // The root frame's path is "$", of length 1; the root item has no row of its own.
  stack.push_back({root, 0, path.size()});
  while (!stack.empty()) {
    if (cancel.load(std::memory_order_relaxed)) return false;
    TFrame& frame = stack.back();
    // A finished container is popped together with its own row; the root has none, so `rows` is
    // already empty when the root frame goes.
    if (frame.Next == frame.Container->Count()) {
      stack.pop_back();
      if (!rows.empty()) rows.pop_back();
      continue;
    }
    const int row = frame.Next++;
    const TJsonBaseObject* container = frame.Container;
    const TJsonDataValue& cell = ChildCell(container, row);
    const bool member = container->ContainerKind() == json::jdtObject;
    bool match = false;
    if (options.Keys && member) {
      match = matcher.Matches(static_cast<const TJsonObject*>(container)->NameView(row));
    }
    if (!match && options.Values) match = ValueMatches(cell, matcher);
    if (options.Paths) {
      // When Paths is off the path stays "$", and children record that length; it is only read
      // when Paths is on.
      path.resize(frame.PathLength);
      if (member) {
        AppendMemberStep(path, static_cast<const TJsonObject*>(container)->NameView(row));
      } else {
        AppendIndexStep(path, row);
      }
      if (!match) match = matcher.Matches(path);
    }
    rows.push_back(row);
    if (match) sink(rows);
    // `frame` may move when the stack grows; it is not used below.
    if (const TJsonBaseObject* child = NonEmptyContainer(cell)) {
      // The container's row stays in `rows` and its path length includes its own step, so its
      // children extend both.
      stack.push_back({child, 0, path.size()});
    } else {
      // A leaf or empty container drops its row at once, since nothing below it will be visited.
      rows.pop_back();
    }
  }
  return true;
}

}  // namespace quillmere::app
