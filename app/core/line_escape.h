// JSON string escapes for text that must stay on one line and reach a terminal or an edit
// box as printable characters: the tree dump's labels and paths, and the quoted names of
// shown paths.
//
// Always escaped: the backslash as \\, BS, TAB, LF, FF and CR as \b, \t, \n, \f, \r, and
// every other unit of U+0000-U+001F, U+007F and U+0080-U+009F as \u00xx (lower-case
// hexadecimal). A JSON string unescape gives the text back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quillmere::app {

enum class TLineEscape {
  Controls,    // the units above only
  QuotedName,  // also the quotation mark as \" and a surrogate without its partner as
               // \udxxx, so that the text is a JSON string's content in valid UTF-16
};

void AppendLineEscaped(QString& out, std::u16string_view text, TLineEscape escape);
void AppendLineEscaped(std::u16string& out, std::u16string_view text, TLineEscape escape);

}  // namespace quillmere::app
