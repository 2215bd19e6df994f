// The texts the logger writes for typed values.
//
// All functions are thread-safe as far as their arguments are: FloatText reads the
// process's LC_NUMERIC decimal separator under a lock of its own (setlocale itself must not
// run concurrently, as the C library requires); ObjectText moves a data table's cursor and
// so needs the table to itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/type_info.h"
#include "platform/variant.h"

namespace quillmere::log {

// The decimal separator of the current LC_NUMERIC locale (localeconv); "." when it is not a
// single UTF-16 code unit.
char16_t LocaleDecimalSeparator();

// At most 15 significant digits in general format (GeneralFloatText) with `separator`, by
// default the locale's. Not-a-number and infinities are "NaN", "Infinity", "-Infinity", as
// the text writer of the conversion library writes them.
std::u16string FloatText(double value);
std::u16string FloatText(double value, char16_t separator);

const char16_t* BoolText(bool value) noexcept;

// For an array variant, "[" + i + "]=>" + element text + tab for each index i from the lower
// bound on; for a string variant the string; for any other kind nothing. An element that has
// no text (an array, or a code without a value) raises EInvalidCast.
std::optional<std::u16string> VariantText(const TVariant& value);

// "(TArray is empty)", or "," before each element.
std::u16string StringArrayText(const std::vector<std::u16string>& values);

// A string list: its lines each followed by a line feed. A TMemTable: the table with
// three-space separators and nested tables; any other TDataSet: the table with tab
// separators; both leave the cursor after the last row. Anything else, or null:
// "Object is UnKnown". Raises what the table raises.
std::u16string ObjectText(TObject* object);

// Record text of the record at `record` described by `info`: for each field, a line feed is
// put before all built so far and one line appended ("name:value", "name:(e1,e2)" for an
// array, "Record Type:name:" + nested record text for a nested record). A field whose reader
// raises is left out. Raises EInvalidPointer for a null record; on any error `text` holds
// what was built so far.
void BuildRecordText(const TRecordTypeInfo& info, const void* record, std::u16string& text);
std::u16string RecordText(const TRecordTypeInfo& info, const void* record);

// The text of one value inside a record: strings as they are, integers in decimal, floats as
// FloatText, booleans "True"/"False", characters as themselves, enumerations by member name
// (the ordinal in decimal when it has none), sets as "[" + member names joined by "," + "]",
// records by their type name.
std::u16string FieldValueText(const TFieldValue& value);

}  // namespace quillmere::log
