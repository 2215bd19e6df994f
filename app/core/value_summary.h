// The tree's second column: each value in short.
#pragma once

#include <QString>

namespace quillmere::json {
struct TJsonDataValue;
class TJsonBaseObject;
}  // namespace quillmere::json

namespace quillmere::app {

// The longest string content shown whole; a longer one shows its first
// kSummaryHeadLength units, "…" and its last kSummaryStringLength - kSummaryHeadLength.
inline constexpr int kSummaryStringLength = 60;
inline constexpr int kSummaryHeadLength = 40;
// The longest string content a tooltip shows before it is cut with "…".
inline constexpr int kToolTipStringLength = 4000;

// The value of `cell` in short: an object "{n}" and an array "[n]" with their member or
// element count; a string quoted and escaped as JSON, a long one cut in the middle with
// "…" (never inside a surrogate pair), so that both its start and its end show; null
// "null"; numbers, booleans and date-times in the model's text forms. Costs no more than
// the cut length, whatever the size of the value. Raises nothing: a date-time without a
// text form (out of range) gives "".
QString ValueSummary(const json::TJsonDataValue& cell);

// For a string that ValueSummary cuts, its whole content quoted and escaped (cut after
// kToolTipStringLength units with "…"), in lines of kToolTipLineLength units (escaped
// text holds no line break of its own); "" for any other value.
inline constexpr int kToolTipLineLength = 100;
QString ValueToolTip(const json::TJsonDataValue& cell);

// What a value is, as the tree tells it at a glance (colour and badge). A JSON null (and
// a fresh cell) is Null; the model's date-times are DateTime.
enum class TValueKind { Object, Array, String, Number, Boolean, Null, DateTime };
TValueKind ValueKindOf(const json::TJsonDataValue& cell);

// The summary of a container itself ("{n}" or "[n]"); "" for none.
QString ContainerSummary(const json::TJsonBaseObject* container);

}  // namespace quillmere::app
