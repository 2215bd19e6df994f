/*
 * Measures sRGB colours as WCAG 2 does, by relative luminance and contrast ratio, and judges a
 * background dark by its HSL lightness.
 */
#include "app/core/colour_contrast.h"

#include <algorithm>
#include <cmath>

namespace quillmere::app {

namespace {

// An sRGB channel (0..255) made linear.
double LinearChannel(std::uint8_t channel) {
  const double value = channel / 255.0;
  // Below the 0.04045 knee the sRGB curve is linear: channel 10 gives 0.0392 / 12.92 ≈ 0.00304.
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(TRgb colour) {
  return 0.2126 * LinearChannel(colour.R) + 0.7152 * LinearChannel(colour.G) +
         0.0722 * LinearChannel(colour.B);
}

double ContrastRatio(TRgb first, TRgb second) {
  const double a = RelativeLuminance(first);
  const double b = RelativeLuminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool IsDarkBackground(TRgb background) {
  const int high = std::max({background.R, background.G, background.B});
  const int low = std::min({background.R, background.G, background.B});
  // Doubled lightness is compared with 255: grey 0x80 gives 256, so it counts as light.
  return high + low < 255;
}

}  // namespace quillmere::app
