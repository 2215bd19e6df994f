// What the tree's node actions copy: a value as JSON text or raw text, a name, and the
// path in three forms.
#pragma once

#include <QString>
#include <vector>

#include "app/core/json_tree_model.h"

namespace quillmere::json {
struct TJsonDataValue;
class TJsonBaseObject;
}  // namespace quillmere::json

namespace quillmere::app {

using TPathSteps = std::vector<TJsonTreeModel::TPathStep>;

// The JSON Pointer (RFC 6901) of the steps: "" for the root, otherwise "/" before every
// step, a member's name with "~" written "~0" and "/" written "~1", an element's index in
// decimal ("/a~1b/0").
QString JsonPointer(const TPathSteps& steps);

// The bracket form: "$", then ["name"] for a member (the name as a JSON string, as in a
// shown path's quoted step, so names holding dots, brackets or quotes stay one step) and
// [i] for an element ($["a.b"][0]). The path box reads it back.
QString BracketPath(const TPathSteps& steps);

// The normalized path of JSONPath (RFC 9535): "$", then ['name'] for a member (apostrophe
// and backslash escaped, controls as \b \t \n \f \r or \u00xx) and [i] for an element
// ($['a.b'][0]): the path a JSONPath query gives for this node.
QString NormalizedPath(const TPathSteps& steps);

// The name of the last step: a member's name as stored, an element's index in decimal,
// "$" for the root.
QString NodeName(const TPathSteps& steps);

enum class TValueText {
  Indented,  // JSON text; a container with members or elements laid out over lines as the
             // output pane shows it (ending with a line feed), anything else as Compact
  Compact,   // JSON text without whitespace
  Raw,       // the output pane's text: a string's characters without quotes or escapes,
             // other scalars in the model's text forms, containers as Indented
};

// The value of a member or element as text of the chosen form. A scalar's JSON text is
// its literal ("\"a\\nb\"", 10, true, null). Raises the serializer's errors (a date-time
// out of range).
QString ValueText(const json::TJsonDataValue& cell, TValueText form);
// The same for a container itself (the value of the root item); "" for none.
QString ValueText(const json::TJsonBaseObject* container, TValueText form);

}  // namespace quillmere::app
