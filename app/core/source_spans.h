// Where the tree's values lie in the text they were parsed from, and which value lies
// under a place in that text.
//
// The document model keeps no positions (they would cost the parser time and every cell
// memory), so these look them up in the text on demand: one scan from the start of the
// text to the place asked for, that reads the text by the parser's rules (strings in double
// quotes in which a backslash takes the next unit whatever it is, numbers, unquoted words,
// names that are any of those, every unit up to 32 blank) and agrees with it on what the
// values are. A sibling before the place asked for is passed over whole: the units of a
// string in vector steps, a container by its brackets alone. The text must be the one the
// tree was parsed from; any other gives no span and no path, never a wrong one from a text
// the parser would refuse.
//
// A path is the positions of an item below the tree's root item (TJsonTreeModel::IndexAt
// and PathSteps): member positions, never names, since names may repeat. The root item is
// the text's top-level container (wrapped or not), or for JSON Lines the array of lines,
// whose entries are the values of their text lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quillmere::app {

class TJsonLines;

// [Start, End) in UTF-16 units of the text.
struct TSourceSpan {
  std::size_t Start = 0;
  std::size_t End = 0;
  friend bool operator==(const TSourceSpan&, const TSourceSpan&) = default;
};

// What a text's tree is made of: one document, or (lines not null) the values of JSON
// Lines, one per text line as `lines` records them.
struct TSourceShape {
  const TJsonLines* Lines = nullptr;
};

// The span of the value at `path`: a member's from its name's first unit (the opening
// quote of a quoted name) to its value's end when `with_name`, else the value's alone.
// None when the path leads nowhere in the text or to a line that failed to parse.
std::optional<TSourceSpan> FindValueSpan(std::u16string_view text, TSourceShape shape,
                                         const std::vector<int>& path, bool with_name = true);

// The path of the innermost value whose span (with its member name, and including the
// place right after its end) holds `offset`; the root's (empty) path for a place outside
// every entry, none when the text does not read as its tree was read.
std::optional<std::vector<int>> FindPathAt(std::u16string_view text, TSourceShape shape,
                                           std::size_t offset);

}  // namespace quillmere::app
