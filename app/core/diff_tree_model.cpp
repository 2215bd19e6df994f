#include "app/core/diff_tree_model.h"

#include <vector>

#include "app/core/json_tree_model.h"

namespace quillmere::app {

namespace {

// What the items below an item of `state` show when their side does not list them.
TDiffState InheritedState(TDiffState state) {
  switch (state) {
    case TDiffState::Added:
    case TDiffState::Removed:
    case TDiffState::Changed:
    case TDiffState::Moved:
      return state;
    case TDiffState::Same:
    case TDiffState::Holds:
      break;
  }
  return TDiffState::Same;
}

}  // namespace

TDiffTreeModel::TDiffTreeModel(TJsonTreeModel* source, const TDiffSide* side, QObject* parent)
    : QIdentityProxyModel(parent), FSource(source), FSide(side) {
  setSourceModel(source);
  connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { FInherited.clear(); });
}

TDiffState TDiffTreeModel::State(const QModelIndex& index) const {
  QModelIndex item = mapToSource(index).siblingAtColumn(0);
  if (!item.isValid()) return TDiffState::Same;
  // The items on the way up whose state is not known yet; they all take the one found.
  std::vector<const json::TJsonDataValue*> unknown;
  TDiffState state = TDiffState::Same;
  for (; item.isValid(); item = item.parent()) {
    const json::TJsonDataValue* cell = FSource->Cell(item);
    if (FSide->Contains(cell)) {
      state = FSide->State(cell);
      if (!unknown.empty()) state = InheritedState(state);
      break;
    }
    if (const auto found = FInherited.find(cell); found != FInherited.end()) {
      state = found->second;
      break;
    }
    unknown.push_back(cell);
  }
  for (const json::TJsonDataValue* cell : unknown) FInherited.emplace(cell, state);
  return state;
}

QModelIndex TDiffTreeModel::IndexOfItem(int item) const {
  return mapFromSource(FSource->IndexAt(FSide->Rows(item)));
}

QVariant TDiffTreeModel::data(const QModelIndex& index, int role) const {
  if (role == kDiffStateRole) return index.isValid() ? static_cast<int>(State(index)) : QVariant();
  return QIdentityProxyModel::data(index, role);
}

}  // namespace quillmere::app
