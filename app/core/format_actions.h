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

// Format: the converter's indented text; else FormatJson with four spaces; when that
// fails as well (out of memory) nothing, and the pane keeps its text.
std::optional<QString> FormatAction(const QString& text);

// Minify: the converter's compact text; else MinifyJson, whose own failure (out of
// memory) is raised to the caller.
QString MinifyAction(const QString& text);

}  // namespace quillmere::app
