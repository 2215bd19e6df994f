// How the tree draws its items: each value coloured by its kind, as the panes colour JSON
// text, with a badge of the kind before the label; the items a query marked in bold on a
// light background.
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
  // One badge per TValueKind, drawn once.
  std::array<QIcon, 7> FBadges;
};

}  // namespace quillmere::app
