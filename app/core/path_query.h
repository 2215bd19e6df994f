// Node inspection and the path box: from a shown path to the text of the output pane.
//
// Paths are shown as the tree builds them ("$.array[2].key1", "$[0]" for a top-level
// array). ConvertPathToQuery turns one into the model's path syntax; EvaluateQuery reads
// the value at a query without changing the document (the read-only lookup: a query never
// adds members, unlike the model's GetPath); RenderValue gives the output pane's text.
#pragma once

#include <QString>

#include "model/json_path.h"

namespace quillmere::json {
class TJsonObject;
}

namespace quillmere::app {

// Removes every "$." (case matters), then, for a wrapped top-level array, every "$" and
// puts "myJsonArray" in front: "$.foo" -> "foo", "$[1].a" (wrapped) -> "myJsonArray[1].a".
QString ConvertPathToQuery(const QString& shown_path, bool wrapped_array);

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

// The output pane's text for the path `shown_path` (typed or clicked), as above.
QString QueryText(const json::TJsonObject* root, bool wrapped_array, const QString& shown_path);

}  // namespace quillmere::app
