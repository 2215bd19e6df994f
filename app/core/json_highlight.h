// The classes of JSON text that the panes colour, found line by line.
//
// The panes hold any text, valid JSON or not, so this is a forgiving scanner, not a parser:
// a string runs to its closing quotation mark or to the end of the line, a string
// followed (after blanks) by ":" on the same line is a key, a word is a literal only when
// it is true, false or null, and a number is a run that starts with a digit or a minus
// sign. Everything else (blanks, other words, stray characters) is left uncoloured. JSON
// strings hold no raw line break, so each line is scanned on its own.
#pragma once

#include <QStringView>
#include <QtGlobal>
#include <vector>

namespace quillmere::app {

enum THighlightKind : unsigned char { hkKey, hkString, hkNumber, hkLiteral, hkPunctuation };

struct THighlightSpan {
  qsizetype Start;   // position in the line
  qsizetype Length;  // in UTF-16 units
  THighlightKind Kind;
  friend bool operator==(const THighlightSpan&, const THighlightSpan&) = default;
};

// The coloured spans of one line, in order, not overlapping.
std::vector<THighlightSpan> HighlightLine(QStringView line);

// Above this many characters a pane does not colour its text: the first colouring of a
// text runs over every line at once and would hold up typing and showing it.
inline constexpr qsizetype kHighlightChars = 1024 * 1024;

}  // namespace quillmere::app
