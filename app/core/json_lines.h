// JSON Lines: a text of one JSON value per line (logs, data exports).
//
// Such a text is read as one array, whose elements are the values of its non-blank lines
// in order, so the tree, the path box, Find and copying work on it as on any array. Beside
// the array a TJsonLines keeps the text line of each element and which elements stand for
// lines that failed to parse: such an element is the string "error: " followed by the
// parser's message, and the lines after it are read all the same.
//
// A line is read by the document model's parser on its own, straight from the text (no
// copy), except a line that holds a scalar: the parser reads only containers at the top,
// so a scalar's line is read as the one element of an array around it (a copy of that
// line). An error's position is that in the whole text: the line's number, the column in
// that line. Only white space may follow a line's value.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "convert/converters.h"

namespace quillmere::json {
class TJsonArray;
}  // namespace quillmere::json

namespace quillmere::app {

class TWorkControl;

// Where the elements of a JSON Lines array came from.
class TJsonLines {
 public:
  // The text line (from 1) of element `row`.
  std::int32_t LineOf(int row) const { return FLines.at(static_cast<std::size_t>(row)); }
  // Whether element `row` stands for a line that failed to parse.
  bool IsError(int row) const;
  std::size_t Count() const noexcept { return FLines.size(); }
  std::size_t ErrorCount() const noexcept { return FErrors.size(); }

  void Append(std::int32_t line, bool error);
  // The rows of `more` after these.
  void Append(const TJsonLines& more);

 private:
  std::vector<std::int32_t> FLines;
  std::vector<int> FErrors;  // ascending
};

// What the tree adds to the label of the item of a line: " (line N)".
std::u16string LineLabelSuffix(std::int32_t line);

// Whether a file of this name holds JSON Lines: its extension is ".jsonl" or ".ndjson",
// in any case.
bool IsJsonLinesFileName(QStringView file_name);

// Whether `text` reads as JSON Lines rather than as one document with text after it: its
// first non-blank line begins with "{" or "[" and holds one whole value with nothing but
// white space after it, and the next non-blank line begins a JSON value ("{", "[", a
// quote, a minus sign, a digit, or the word true, false or null). A document over several
// lines, a document followed by other text and a single line are not JSON Lines. Costs a
// scan of the first line and a parse of it only when the second line looks right.
bool LooksLikeJsonLines(std::u16string_view text);

// Calls `visit` for each line of `text` that is not blank (units up to U+0020 only), with
// its number (from 1) and its units without the line end (LF; a CR before it is dropped).
// With a `control`, a stopping point comes before the first line and after each line that
// passes another MiB of text, with the share of the text read as its percentage. A text
// longer than the parser takes raises EOutOfMemory (CheckParseableLength).
void ForEachJsonLine(
    std::u16string_view text, TWorkControl* control,
    const std::function<void(std::int32_t number, std::u16string_view line)>& visit);

// What to do with a line that fails to parse.
enum class TLineErrors {
  Keep,   // it becomes an error element, and the lines after it are read
  Raise,  // its error is raised as "line N: " and the parser's message
};

struct TJsonLinesDocument {
  std::unique_ptr<json::TJsonArray> Array;  // never null; empty for blank text
  std::shared_ptr<TJsonLines> Lines;        // never null
};

// Reads `text` as JSON Lines. Raises the parser's EJsonParserException with the message
// "line N: <message>" for the first line that fails with TLineErrors::Raise, and ECancelled
// when `control` is cancelled (what was read is released).
TJsonLinesDocument ParseJsonLines(std::u16string_view text, TLineErrors errors,
                                  TWorkControl* control = nullptr);

// The BSON documents of the lines of `text`, one per line, concatenated: an object's line
// becomes that object's document; any other line raises the converter's error with the
// message "line N: <message>". `options` are the converter's (Json2Bson).
std::vector<std::uint8_t> JsonLinesToBson(std::u16string_view text,
                                          convert::TConverterOptions options = {});

}  // namespace quillmere::app
