// A panel that places its controls at designed positions and keeps them anchored.
//
// Each control is given its rectangle in a panel of the designed size and the edges it is
// anchored to. When the panel changes size, a control anchored to both opposite edges
// stretches with it, one anchored to the far edge only moves with that edge, and one
// anchored to the near edge only stays where it was designed. The panel's minimum size
// (minimumSizeHint) keeps every stretching control at its own minimum size and two controls
// side by side apart, so that no size the layouts give the panel makes them overlap.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace quillmere::app {

enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

class TAnchoredPanel : public QWidget {
  Q_OBJECT

 public:
  TAnchoredPanel(QSize designed_size, QWidget* parent = nullptr);

  // Places `control` (a child of this panel) at `designed` with `anchors` (TAnchor flags).
  void Place(QWidget* control, QRect designed, unsigned anchors = akLeft | akTop);

  QSize minimumSizeHint() const override;

  // Two controls side by side come no closer than this, or than they were designed if less.
  static constexpr int kMinimumGap = 8;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct TPlacement {
    QWidget* Control;
    QRect Designed;
    unsigned Anchors;
  };
  void Apply(const TPlacement& placement) const;

  QSize FDesignedSize;
  std::vector<TPlacement> FPlacements;
};

}  // namespace quillmere::app
