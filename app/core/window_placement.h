// Where the main window opens.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace quillmere::app {

// The geometry (frame excluded) of a window that would like to be `wanted` large and must
// not be smaller than `minimum`, on a screen whose available area is `available`, with a
// frame of `frame` around it: as large as fits with its frame, centred. A window whose
// minimum is larger than the area keeps the top left corner of its frame in the area, so
// that its menu stays reachable.
QRect PlaceWindow(QSize wanted, QSize minimum, const QRect& available, const QMargins& frame);

}  // namespace quillmere::app
