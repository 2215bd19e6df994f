// The tree's second column: each value in short.
#pragma once

#include <QString>

namespace quillmere::json {
struct TJsonDataValue;
class TJsonBaseObject;
}  // namespace quillmere::json

namespace quillmere::app {

// The longest string content shown before it is cut with an ellipsis.
inline constexpr int kSummaryStringLength = 60;

// The value of `cell` in short: an object "{n}" and an array "[n]" with their member or
// element count; a string quoted and escaped as JSON, its content cut after
// kSummaryStringLength units (never inside a surrogate pair) and ended with "…" inside the
// quotes; null "null"; numbers, booleans and date-times in the model's text forms. Costs
// no more than the cut length, whatever the size of the value. Raises nothing: a date-time
// without a text form (out of range) gives "".
QString ValueSummary(const json::TJsonDataValue& cell);

// The summary of a container itself ("{n}" or "[n]"); "" for none.
QString ContainerSummary(const json::TJsonBaseObject* container);

}  // namespace quillmere::app
