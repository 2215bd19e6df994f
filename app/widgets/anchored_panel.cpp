#include "app/widgets/anchored_panel.h"

#include <QResizeEvent>
#include <algorithm>
#include <limits>

namespace quillmere::app {

namespace {

// How the edges of a control move along one axis when the panel grows along it.
struct TAxis {
  int Start;       // designed position of the near edge
  int End;         // designed position just past the far edge
  bool NearMoves;  // anchored to the far edge only
  bool FarMoves;   // anchored to the far edge
};

TAxis Horizontal(QRect designed, unsigned anchors) {
  const bool far = (anchors & akRight) != 0;
  return {designed.left(), designed.left() + designed.width(), far && (anchors & akLeft) == 0, far};
}

TAxis Vertical(QRect designed, unsigned anchors) {
  const bool far = (anchors & akBottom) != 0;
  return {designed.top(), designed.top() + designed.height(), far && (anchors & akTop) == 0, far};
}

// The smallest growth (negative: shrinking) of the panel along one axis at which `a` keeps
// its minimum length and, when `b` lies after it, the two keep their gap.
int SmallestGrowth(const TAxis& a, int minimum_length, const TAxis* b) {
  int growth = std::numeric_limits<int>::min();
  if (a.FarMoves && !a.NearMoves) growth = minimum_length - (a.End - a.Start);
  if (b != nullptr && a.End <= b->Start && b->NearMoves && !a.FarMoves) {
    // The gap shrinks with the panel.
    const int gap = b->Start - a.End;
    growth = std::max(growth, std::min(gap, TAnchoredPanel::kMinimumGap) - gap);
  }
  return growth;
}

// The minimum size a layout would keep for `control`: its minimum size where set, else its
// minimum size hint.
QSize MinimumOf(const QWidget* control) {
  const QSize set = control->minimumSize();
  const QSize hint = control->minimumSizeHint();
  return {set.width() > 0 ? set.width() : std::max(hint.width(), 0),
          set.height() > 0 ? set.height() : std::max(hint.height(), 0)};
}

bool Overlap(int a_start, int a_end, int b_start, int b_end) {
  return a_start < b_end && b_start < a_end;
}

}  // namespace

TAnchoredPanel::TAnchoredPanel(QSize designed_size, QWidget* parent)
    : QWidget(parent), FDesignedSize(designed_size) {
  resize(designed_size);
}

void TAnchoredPanel::Place(QWidget* control, QRect designed, unsigned anchors) {
  FPlacements.push_back({control, designed, anchors});
  Apply(FPlacements.back());
  updateGeometry();
}

QSize TAnchoredPanel::minimumSizeHint() const {
  int grow_x = -FDesignedSize.width();
  int grow_y = -FDesignedSize.height();
  for (const TPlacement& a : FPlacements) {
    const QSize minimum = MinimumOf(a.Control);
    const TAxis ax = Horizontal(a.Designed, a.Anchors);
    const TAxis ay = Vertical(a.Designed, a.Anchors);
    grow_x = std::max(grow_x, SmallestGrowth(ax, minimum.width(), nullptr));
    grow_y = std::max(grow_y, SmallestGrowth(ay, minimum.height(), nullptr));
    for (const TPlacement& b : FPlacements) {
      if (&a == &b) continue;
      const TAxis bx = Horizontal(b.Designed, b.Anchors);
      const TAxis by = Vertical(b.Designed, b.Anchors);
      // Side by side: sharing rows, a before b; one above the other: sharing columns.
      if (Overlap(ay.Start, ay.End, by.Start, by.End)) {
        grow_x = std::max(grow_x, SmallestGrowth(ax, minimum.width(), &bx));
      }
      if (Overlap(ax.Start, ax.End, bx.Start, bx.End)) {
        grow_y = std::max(grow_y, SmallestGrowth(ay, minimum.height(), &by));
      }
    }
  }
  return {FDesignedSize.width() + grow_x, FDesignedSize.height() + grow_y};
}

void TAnchoredPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const TPlacement& placement : FPlacements) Apply(placement);
}

void TAnchoredPanel::Apply(const TPlacement& placement) const {
  const QRect& d = placement.Designed;
  // Below its minimum size (a window manager may not keep a window's minimum, and the
  // X server keeps none) the panel cuts its controls off at its edge instead of pushing
  // them onto each other.
  const QSize size = this->size().expandedTo(minimumSizeHint());
  const int dw = size.width() - FDesignedSize.width();
  const int dh = size.height() - FDesignedSize.height();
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
