/*
 * Checks PlaceWindow, which shrinks the wanted client size to fit the available area less the
 * frame, never below the minimum, and centres the framed window there.
 */
#include "app/core/window_placement.h"

#include <gtest/gtest.h>

namespace quillmere::app {
namespace {

struct PlacementCase {
  const char* name;
  QSize wanted;
  QRect available;
  QMargins frame;
  // The client rectangle: with margins (1, 30, 1, 1) an 841 x 660 client is framed as 843 x 691,
  // whose corner lands at (218, 54), which puts the client at (219, 84).
  QRect placed;
};

TEST(PlaceWindow, FitsTheAvailableAreaAndCentres) {
  // The minimum beats the area: in a 500 x 100 area at (10, 20), a 560 x 120 window sits at the
  // corner, shifted by the frame.
  const QSize minimum(560, 120);
  const QMargins none;
  const QMargins title(1, 30, 1, 1);
  const PlacementCase cases[] = {
      {"fits: centred", {841, 660}, {0, 0, 1280, 800}, none, {219, 70, 841, 660}},
      {"a panel above takes room", {841, 660}, {0, 30, 1280, 770}, none, {219, 85, 841, 660}},
      {"second screen", {841, 660}, {1280, 0, 1920, 1080}, none, {1819, 210, 841, 660}},
      {"with a frame", {841, 660}, {0, 0, 1280, 800}, title, {219, 84, 841, 660}},
      // QT_SCALE_FACTOR=2 on 1600 x 1000: 800 x 500 logical pixels.
      {"larger than the screen", {841, 660}, {0, 0, 800, 500}, none, {0, 0, 800, 500}},
      {"larger, with a frame", {841, 660}, {0, 0, 800, 500}, title, {1, 30, 798, 469}},
      {"too wide only", {900, 400}, {0, 0, 800, 600}, none, {0, 100, 800, 400}},
      {"minimum larger than the screen", {841, 660}, {10, 20, 500, 100}, title, {11, 50, 560, 120}},
      {"never below the minimum", {300, 100}, {0, 0, 1280, 800}, none, {360, 340, 560, 120}},
  };
  for (const PlacementCase& c : cases) {
    EXPECT_EQ(PlaceWindow(c.wanted, minimum, c.available, c.frame), c.placed) << c.name;
  }
}

}  // namespace
}  // namespace quillmere::app
