/*
 * Maps a background to the light or dark scheme and gives each scheme's fixed text, mark and
 * reference background colours; SchemeFor picks the scheme that the other functions then take.
 */
#include "app/core/colour_scheme.h"

namespace quillmere::app {

TColourScheme SchemeFor(TRgb background) {
  return IsDarkBackground(background) ? TColourScheme::Dark : TColourScheme::Light;
}

TRgb SchemeColour(THighlightKind kind, TColourScheme scheme) {
  const bool dark = scheme == TColourScheme::Dark;
  switch (kind) {
    case hkKey:
      return dark ? TRgb{0x8A, 0xB4, 0xF8} : TRgb{0x1F, 0x4E, 0x9E};
    case hkString:
      return dark ? TRgb{0x81, 0xC9, 0x95} : TRgb{0x27, 0x6B, 0x2B};
    case hkNumber:
      return dark ? TRgb{0xFD, 0xB3, 0x6B} : TRgb{0xA3, 0x52, 0x00};
    case hkLiteral:
      return dark ? TRgb{0xD7, 0xA6, 0xF0} : TRgb{0x8E, 0x24, 0xAA};
    case hkPunctuation:
      // Punctuation, and any value not listed here, falls through to the grey below.
      break;
  }
  return dark ? TRgb{0xB4, 0xB4, 0xB4} : TRgb{0x61, 0x61, 0x61};
}

TRgb MarkBackground(TColourScheme scheme) {
  return scheme == TColourScheme::Dark ? TRgb{0x4A, 0x3F, 0x12} : TRgb{0xFF, 0xF0, 0xB3};
}

// Changing these backgrounds or any text colour above means rechecking the 4.5:1 contrast that
// each scheme's colours must keep.
std::array<TRgb, 3> TypicalBackgrounds(TColourScheme scheme) {
  if (scheme == TColourScheme::Dark) {
    return {TRgb{0x1E, 0x1E, 0x1E}, TRgb{0x2A, 0x2A, 0x2A}, TRgb{0x35, 0x35, 0x35}};
  }
  return {TRgb{0xFF, 0xFF, 0xFF}, TRgb{0xF5, 0xF5, 0xF5}, TRgb{0xEF, 0xEF, 0xEF}};
}

}  // namespace quillmere::app
