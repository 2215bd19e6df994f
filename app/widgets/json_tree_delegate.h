// How the tree draws its items: each value coloured by its kind, as the panes colour JSON
// text, with a badge of the kind before the label; the items a query marked in bold on a
// tinted background. Colours follow the view's palette: the dark variant on a dark base.
// The style draws the rest of the item, the focus frame of the current item included.
#pragma once

#include <QIcon>
#include <QStyledItemDelegate>
#include <array>

namespace quillmere::app {

class TJsonTreeDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TJsonTreeDelegate(QObject* parent = nullptr);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  // One badge per TValueKind and colour scheme (light, dark), drawn once.
  std::array<std::array<QIcon, 7>, 2> FBadges;
};

}  // namespace quillmere::app
