#include "app/core/compare_rows.h"

#include <string>
#include <string_view>
#include <utility>

#include "app/core/background_work.h"
#include "app/core/import_file.h"
#include "model/json_base.h"
#include "model/json_object.h"
#include "model/json_value.h"
#include "platform/exception.h"

namespace quillmere::app {

using json::TJsonBaseObject;
using json::TJsonDataValue;

TDiffState TDiffSide::State(const TJsonDataValue* cell) const {
  const auto found = FIndex.find(cell);
  return found != FIndex.end() ? FItems[static_cast<std::size_t>(found->second)].State
                               : TDiffState::Same;
}

std::vector<int> TDiffSide::Rows(int item) const {
  std::vector<int> rows;
  for (int at = item; at >= 0 && FItems[static_cast<std::size_t>(at)].Parent >= 0;
       at = FItems[static_cast<std::size_t>(at)].Parent) {
    rows.push_back(FItems[static_cast<std::size_t>(at)].Row);
  }
  return {rows.rbegin(), rows.rend()};
}

int TDiffSide::Add(const TJsonDataValue* cell, int parent, int row, TDiffState state) {
  const auto [found, added] = FIndex.try_emplace(cell, static_cast<int>(FItems.size()));
  if (added) {
    FItems.push_back({cell, parent, row, state});
  } else if (state != TDiffState::Holds) {
    FItems[static_cast<std::size_t>(found->second)].State = state;
  }
  return found->second;
}

namespace {

// Cells looked at between two stopping points.
constexpr std::size_t kCellsPerCheck = 1 << 16;

const TJsonBaseObject* NonEmptyContainer(const TJsonDataValue& cell) {
  if (cell.FTyp != json::jdtArray && cell.FTyp != json::jdtObject) return nullptr;
  const TJsonBaseObject* container = cell.Container();
  return container != nullptr && container->Count() > 0 ? container : nullptr;
}

// The changes whose cells lie in one document: cell -> (state, change).
struct TTarget {
  TDiffState State;
  std::size_t Change;
};
using TTargets = std::unordered_map<const TJsonDataValue*, TTarget>;

// Walks `root` in document order and lists every target it meets with the containers on
// its way; `stops` receives each target's item.
void ListTargets(const TJsonBaseObject& root, const TTargets& targets, TDiffSide& side,
                 std::vector<int>& stops, TWorkControl* control) {
  struct TFrame {
    const TJsonBaseObject* Container;
    int Next;
    const TJsonDataValue* Cell;  // the cell holding the container; null for the root
    int Row;
    int Item;  // -1 while the container is not listed
  };
  std::vector<TFrame> stack{{&root, 0, nullptr, -1, -1}};
  // Lists the open containers that are not listed yet, outermost first: each is listed
  // once, so the walk stays linear however many targets a container holds.
  const auto list_frames = [&] {
    std::size_t first = stack.size();
    while (first > 0 && stack[first - 1].Item < 0) --first;
    for (std::size_t i = first; i < stack.size(); ++i) {
      const int parent = i == 0 ? -1 : stack[i - 1].Item;
      stack[i].Item = side.Add(stack[i].Cell, parent, stack[i].Row, TDiffState::Holds);
    }
    return stack.back().Item;
  };
  std::size_t seen = 0;
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.Next == top.Container->Count()) {
      stack.pop_back();
      continue;
    }
    const int row = top.Next++;
    const TJsonDataValue* cell = top.Container->Cells() + row;
    int item = -1;
    if (const auto found = targets.find(cell); found != targets.end()) {
      item = side.Add(cell, list_frames(), row, found->second.State);
      stops[found->second.Change] = item;
    }
    if (control != nullptr && ++seen % kCellsPerCheck == 0) control->CheckCancelled();
    if (const TJsonBaseObject* child = NonEmptyContainer(*cell)) {
      stack.push_back({child, 0, cell, row, item});
    }
  }
}

// The steps of an RFC 6901 pointer, unescaped; "" has none.
std::vector<std::u16string> PointerSteps(std::u16string_view pointer) {
  std::vector<std::u16string> steps;
  std::size_t at = 0;
  while (at < pointer.size() && pointer[at] == u'/') {
    const std::size_t end = std::min(pointer.find(u'/', at + 1), pointer.size());
    std::u16string step;
    for (std::size_t i = at + 1; i < end; ++i) {
      if (pointer[i] == u'~' && i + 1 < end && (pointer[i + 1] == u'0' || pointer[i + 1] == u'1')) {
        step += pointer[++i] == u'0' ? u'~' : u'/';
      } else {
        step += pointer[i];
      }
    }
    steps.push_back(std::move(step));
    at = end;
  }
  return steps;
}

// An array index of a pointer step: decimal digits without a leading zero; -1 otherwise.
int ElementIndex(std::u16string_view step) {
  if (step.empty() || step.size() > 9 || (step.size() > 1 && step[0] == u'0')) return -1;
  int index = 0;
  for (const char16_t unit : step) {
    if (unit < u'0' || unit > u'9') return -1;
    index = index * 10 + (unit - u'0');
  }
  return index;
}

// Resolves pointers in one document as far as it has their steps. A name reaches the first
// member of that name; each object's names are indexed once, when a pointer first passes it.
class TPointerWalk {
 public:
  TPointerWalk(const TJsonBaseObject& root, TDiffSide& side) : FRoot(root), FSide(side) {}

  // Lists the items on the way and gives the deepest one reached.
  int Resolve(std::u16string_view pointer) {
    int item = FSide.Add(nullptr, -1, -1, TDiffState::Holds);
    const TJsonBaseObject* container = &FRoot;
    for (const std::u16string& step : PointerSteps(pointer)) {
      if (container == nullptr) break;
      const int row = container->ContainerKind() == json::jdtObject
                          ? MemberRow(static_cast<const json::TJsonObject&>(*container), step)
                          : ElementIndex(step);
      if (row < 0 || row >= container->Count()) break;
      const TJsonDataValue* cell = container->Cells() + row;
      item = FSide.Add(cell, item, row, TDiffState::Holds);
      container = NonEmptyContainer(*cell);
    }
    return item;
  }

 private:
  int MemberRow(const json::TJsonObject& object, std::u16string_view name) {
    auto [names, added] = FNames.try_emplace(&object);
    if (added) {
      // The views stay valid: the object holds a reference to each of its names.
      for (int i = 0; i < object.Count(); ++i)
        names->second.try_emplace(object.GetName(i).View(), i);
    }
    const auto found = names->second.find(name);
    return found != names->second.end() ? found->second : -1;
  }

  const TJsonBaseObject& FRoot;
  TDiffSide& FSide;
  std::unordered_map<const TJsonBaseObject*, std::unordered_map<std::u16string_view, int>> FNames;
};

std::u16string_view ParentPointer(std::u16string_view pointer) {
  const std::size_t slash = pointer.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string_view() : pointer.substr(0, slash);
}

}  // namespace

TDiffRows MapDiffRows(const TJsonBaseObject& left, const TJsonBaseObject& right,
                      const diff::TDiffResult& result, TWorkControl* control) {
  TDiffRows rows;
  const std::vector<diff::TJsonChange>& changes = result.Changes;
  rows.Stops.resize(changes.size());
  TTargets left_targets;
  TTargets right_targets;
  std::vector<int> left_stops(changes.size(), -1);
  std::vector<int> right_stops(changes.size(), -1);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const diff::TJsonChange& change = changes[i];
    if (change.OldRoot != nullptr || change.NewRoot != nullptr) {
      // The whole document changed (an object against an array): both root items.
      left_stops[i] = rows.Left.Add(nullptr, -1, -1, TDiffState::Changed);
      right_stops[i] = rows.Right.Add(nullptr, -1, -1, TDiffState::Changed);
      continue;
    }
    TDiffState state = TDiffState::Changed;
    if (change.Kind == diff::ckAdded) state = TDiffState::Added;
    if (change.Kind == diff::ckRemoved) state = TDiffState::Removed;
    if (change.Kind == diff::ckMoved) state = TDiffState::Moved;
    if (change.OldValue != nullptr) left_targets.try_emplace(change.OldValue, TTarget{state, i});
    if (change.NewValue != nullptr) right_targets.try_emplace(change.NewValue, TTarget{state, i});
  }
  ListTargets(left, left_targets, rows.Left, left_stops, control);
  ListTargets(right, right_targets, rows.Right, right_stops, control);
  // A value found on one side only: on the other, the container its pointer adds it to or
  // removes it from.
  TPointerWalk left_walk(left, rows.Left);
  TPointerWalk right_walk(right, rows.Right);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (left_stops[i] < 0) left_stops[i] = left_walk.Resolve(ParentPointer(changes[i].Path));
    if (right_stops[i] < 0) right_stops[i] = right_walk.Resolve(ParentPointer(changes[i].Path));
    rows.Stops[i] = {left_stops[i], right_stops[i]};
  }
  return rows;
}

TComparison CompareWithFile(const TJsonBaseObject& current, const QString& file_name,
                            TWorkControl* control) {
  TComparison comparison;
  {
    const QString text = ReadImportedFile(file_name, control);
    comparison.Right = TViewerDocument::ParseText(text, control);
  }
  if (comparison.Right.TreeRoot == nullptr) {
    throw Exception(u"Nothing to compare: the file is empty.");
  }
  comparison.Left = current.Clone();
  if (control != nullptr) control->CheckCancelled();
  diff::TDiffOptions options;
  if (control != nullptr) {
    // A stopping point of the control's own, so that it counts as one.
    options.Progress = [control](std::size_t) {
      try {
        control->CheckCancelled();
      } catch (const ECancelled&) {
        return false;
      }
      return true;
    };
  }
  try {
    comparison.Result = diff::Diff(*comparison.Left, *comparison.Right.TreeRoot, options);
  } catch (const diff::EDiffCancelled&) {
    throw ECancelled();
  }
  comparison.Rows =
      MapDiffRows(*comparison.Left, *comparison.Right.TreeRoot, comparison.Result, control);
  return comparison;
}

QString ChangeCountText(std::size_t count) {
  if (count == 0) return QStringLiteral("The documents are equal");
  if (count == 1) return QStringLiteral("1 change");
  return QStringLiteral("%1 changes").arg(count);
}

}  // namespace quillmere::app
