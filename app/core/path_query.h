// Node inspection and the path box: from a shown path to the text of the output pane.
//
// Shown paths. An item's path is "$", then one step per level below the root item:
// - ".name" for a member whose name is identifier-like (IsDottedName): a letter or "_",
//   then letters, digits, marks and "_";
// - ["name"] for any other member: the name as a JSON string (a quote as \", a backslash
//   as \\, the C0 controls as \b \t \n \f \r or \u00xx), with DEL, the C1 controls
//   (U+007F-U+009F) and unpaired surrogates also written as \u00xx or \udxxx, so that the
//   path is printable text;
// - "[i]" for an element ("$[0]" for a top-level array).
// So $.array[2].key1, $["a.b"][0], $[""].x, $["x y"]["\n"].
//
// Typed paths. A path with no quoted step keeps the model's path syntax: ConvertPathToQuery
// turns it into a query, EvaluateQuery reads the value at it without changing the document
// (the read-only lookup: a query never adds members, unlike the model's GetPath). A path
// with a quoted step ([" or [') is read step by step instead (EvaluatePath), so every
// shown path reads back to its own item, except that of two members with one name a path
// reaches the first. RenderValue gives the output pane's text.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "model/json_path.h"

namespace quillmere::json {
class TJsonObject;
}

namespace quillmere::app {

// Removes every "$." (case matters), then, for a wrapped top-level array, every "$" and
// puts "myJsonArray" in front: "$.foo" -> "foo", "$[1].a" (wrapped) -> "myJsonArray[1].a".
QString ConvertPathToQuery(const QString& shown_path, bool wrapped_array);

// Whether a member named `name` is shown as ".name" rather than ["name"]: the name is not
// empty, starts with an ASCII letter, "_" or another letter of the Basic Multilingual Plane,
// and goes on with those, ASCII digits, and other letters, numbers and marks of that plane.
// Such a name holds no ".", "[", "$", quote, space or control, so the path box reads it
// back unchanged.
bool IsDottedName(std::u16string_view name) noexcept;

// Appends a member's step to a shown path: ".name" or ["name"] (see above).
void AppendMemberStep(QString& path, std::u16string_view name);
void AppendMemberStep(std::u16string& path, std::u16string_view name);
// Appends ["name"] whatever the name (the bracket form of a path).
void AppendQuotedMemberStep(QString& path, std::u16string_view name);

// The value at `query` in `root`; with no current document (`root` null) an empty query
// gives a null value, a single name gives no value, and a longer query the null-value
// error. Raises the path and cast errors of the model's path access.
json::TJsonPathValue EvaluateQuery(const json::TJsonObject* root, const QString& query);

// The output pane's text for a value: an array, or an object that is not null, as indented
// JSON; a null as "null"; any other value through the model's string conversion (no value
// gives the empty text). Raises the conversion's errors.
QString RenderValue(const json::TJsonPathValue& value);

// A shown path as typed into the path box, with the characters of code 32 or less
// stripped from both ends.
QString TrimTypedPath(const QString& typed);

// The value at the shown path `shown_path` (clicked, or typed and trimmed), for the current
// document `root`; reads nothing but the document and changes nothing.
//
// A path holding [" or [' is read as steps: an optional leading "$" (the root: the
// document, or its top-level array when `wrapped_array`; a "$" followed by anything but
// ".", "[" or the end starts a name instead), then
// - "." and a name (a run of units other than "." and "["), or, first and without the "$",
//   a bare name;
// - "[" decimal digits "]": an element (no digits mean 0, as in the model's syntax);
// - "[" a quoted name "]", in double or single quotes, with the escapes \" \' \\ \/ \b \f
//   \n \r \t and \uXXXX; any other unit stands for itself.
// Nothing else may follow a step. The steps are evaluated as the model's read-only lookup evaluates
// its paths: a member is the first of its name; a missing member gives no value, and so does every
// member below it, while an index into it raises the index error with 0; a null or a member without
// value gives no value as the last step's container and the null-value error before that; a
// container of the wrong kind raises the cast error (the root object indexed: "Cannot cast Object
// into Array"); with no document the root is a null. Quoted in the path errors is the leading part
// of `shown_path`: through the offending unit ("Invalid JSON path"), before the step into the null,
// through the "]" of the index. Any other path goes through ConvertPathToQuery and EvaluateQuery.
json::TJsonPathValue EvaluatePath(const json::TJsonObject* root, bool wrapped_array,
                                  const QString& shown_path);

// Whether EvaluatePath reads `shown_path` as a path: a path with [" or [' when its steps
// read as described there, any other when ConvertPathToQuery makes of it a path of the
// model's syntax (names, "." between them, "[" digits "]" after a name or an index). Only
// whether it is written as a path: evaluating it may still raise the index, null-value and
// cast errors.
bool AcceptsPathSyntax(const QString& shown_path, bool wrapped_array);

// The output pane's text for the path `shown_path` (typed or clicked), as above.
QString QueryText(const json::TJsonObject* root, bool wrapped_array, const QString& shown_path);

}  // namespace quillmere::app
