#include "app/widgets/anchored_panel.h"

#include <QResizeEvent>

namespace quillmere::app {

TAnchoredPanel::TAnchoredPanel(QSize designed_size, QWidget* parent)
    : QWidget(parent), FDesignedSize(designed_size) {
  resize(designed_size);
}

void TAnchoredPanel::Place(QWidget* control, QRect designed, unsigned anchors) {
  FPlacements.push_back({control, designed, anchors});
  Apply(FPlacements.back());
}

void TAnchoredPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const TPlacement& placement : FPlacements) Apply(placement);
}

void TAnchoredPanel::Apply(const TPlacement& placement) const {
  const QRect& d = placement.Designed;
  const int dw = width() - FDesignedSize.width();
  const int dh = height() - FDesignedSize.height();
  int x = d.x(), w = d.width(), y = d.y(), h = d.height();
  if ((placement.Anchors & akRight) != 0) {
    if ((placement.Anchors & akLeft) != 0) {
      w += dw;
    } else {
      x += dw;
    }
  }
  if ((placement.Anchors & akBottom) != 0) {
    if ((placement.Anchors & akTop) != 0) {
      h += dh;
    } else {
      y += dh;
    }
  }
  placement.Control->setGeometry(x, y, std::max(w, 0), std::max(h, 0));
}

}  // namespace quillmere::app
