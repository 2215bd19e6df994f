#include "app/core/window_placement.h"

#include <algorithm>

namespace quillmere::app {

namespace {

// The start of a span of `length` centred in [start, start + room), never before `start`.
int CentredStart(int start, int room, int length) {
  return start + std::max((room - length) / 2, 0);
}

}  // namespace

QRect PlaceWindow(QSize wanted, QSize minimum, const QRect& available, const QMargins& frame) {
  const QRect room = available.marginsRemoved(frame);
  const QSize size = wanted.boundedTo(room.size()).expandedTo(minimum);
  return {CentredStart(room.x(), room.width(), size.width()),
          CentredStart(room.y(), room.height(), size.height()), size.width(), size.height()};
}

}  // namespace quillmere::app
