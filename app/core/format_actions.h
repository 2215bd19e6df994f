// The Format and Minify actions on the input pane's text.
//
// Each asks the strict reformatting converter first and, when it rejects the text for any
// reason, falls back to the character-level formatter, which rejects nothing. The
// converter's error is never shown. Neither changes a value: the converter runs with
// ExactValues (numbers in the strict JSON grammar keep their text, lone surrogate escapes
// stay), and the text formatter copies every character it keeps.
#pragma once

#include <QString>
#include <optional>

namespace quillmere::app {

class TWorkControl;

// Format: the converter's indented text; else FormatJson with four spaces; when that
// fails as well (out of memory) nothing, and the pane keeps its text.
// With a `control` (work off the user-interface thread) the converter reads the text in
// blocks of 1 Mi characters, each a stopping point that reports how far it has read, and
// the fallback is a stopping point before and after it: a Cancel raises ECancelled, and
// the partial result is released.
std::optional<QString> FormatAction(const QString& text, TWorkControl* control = nullptr);

// Minify: the converter's compact text; else MinifyJson, whose own failure (out of
// memory) is raised to the caller. `control` as for FormatAction.
QString MinifyAction(const QString& text, TWorkControl* control = nullptr);

}  // namespace quillmere::app
