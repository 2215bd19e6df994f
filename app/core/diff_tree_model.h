// One side of a comparison as a tree: the document's TJsonTreeModel with the state of each
// item (compare_rows.h) under kDiffStateRole, in both columns.
//
// An item that its side does not list takes the state of the nearest listed item above it
// when that is a value added, removed, moved or changed whole (everything below it is
// too), and Same otherwise. The states found that way are remembered per item until the
// model resets, so each item's ancestors are walked once.
#pragma once

#include <QIdentityProxyModel>
#include <unordered_map>

#include "app/core/compare_rows.h"

namespace quillmere::app {

class TJsonTreeModel;

class TDiffTreeModel final : public QIdentityProxyModel {
  Q_OBJECT

 public:
  // The item's TDiffState, as an int.
  static constexpr int kDiffStateRole = Qt::UserRole + 16;

  // Shows `source` (not owned) with the states of `side` (not owned); both must outlive
  // this model.
  TDiffTreeModel(TJsonTreeModel* source, const TDiffSide* side, QObject* parent = nullptr);

  TDiffState State(const QModelIndex& index) const;
  // The item of `side` (TDiffSide::Items), made on demand.
  QModelIndex IndexOfItem(int item) const;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  TJsonTreeModel* FSource;
  const TDiffSide* FSide;
  mutable std::unordered_map<const json::TJsonDataValue*, TDiffState> FInherited;
};

}  // namespace quillmere::app
