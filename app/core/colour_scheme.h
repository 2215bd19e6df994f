// The colours the viewer draws JSON in, in a light and a dark variant: the variant follows
// the lightness of the background it is drawn on (IsDarkBackground), so a dark desktop
// theme gets light text. Every text colour of a variant keeps a contrast of at least 4.5:1
// (WCAG AA) on that variant's usual backgrounds and on its mark background.
#pragma once

#include <array>

#include "app/core/colour_contrast.h"
#include "app/core/json_highlight.h"

namespace quillmere::app {

enum class TColourScheme { Light, Dark };

TColourScheme SchemeFor(TRgb background);

// The text colour of a class of JSON text (the panes, and the tree's value column).
TRgb SchemeColour(THighlightKind kind, TColourScheme scheme);
// The background of the tree items a JSONPath query marks.
TRgb MarkBackground(TColourScheme scheme);
// The backgrounds each variant is made for (the base colours of common themes), which
// the colours are checked against.
std::array<TRgb, 3> TypicalBackgrounds(TColourScheme scheme);

}  // namespace quillmere::app
