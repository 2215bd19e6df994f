// Contrast of two colours as WCAG 2 measures it, for choosing text colours that stay
// readable on a background. Plain C++: nothing here needs Qt.
#pragma once

#include <cstdint>

namespace quillmere::app {

// A colour of the sRGB space, 8 bits a channel.
struct TRgb {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
  friend bool operator==(const TRgb&, const TRgb&) = default;
};

// WCAG 2's relative luminance: 0 for black, 1 for white.
double RelativeLuminance(TRgb colour);

// (L1 + 0.05) / (L2 + 0.05) of the lighter L1 and the darker L2: from 1 (equal) to 21
// (black on white), whichever colour is given first. WCAG AA asks at least 4.5 for text.
double ContrastRatio(TRgb first, TRgb second);
inline constexpr double kMinimumTextContrast = 4.5;

// Whether a background is dark: its HSL lightness ((max + min) / 2 of the channels) lies
// below the middle. Text on it is then drawn in light colours.
bool IsDarkBackground(TRgb background);

}  // namespace quillmere::app
