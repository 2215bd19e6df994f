// Process-wide settings of the document model. They are set when the program starts and
// never changed by it; everything reads them without locking, so a program that changes
// them must do so before any document is read or written on another thread.
#pragma once

#include <string>

namespace quillmere::json {

struct TJsonSerializationConfig {
  std::u16string LineBreak = u"\n";   // line end of indented output
  std::u16string IndentChar = u"\t";  // one indentation step of indented output
  // Local date-times (jdtDateTime) are written as UTC text by ReadString and the serializer.
  bool UseUtcTime = true;
  // A JSON null read as string, number, date-time or Boolean gives the empty value
  // instead of a cast error.
  bool NullConvertsToValueTypes = false;
};

inline TJsonSerializationConfig JsonSerializationConfig;

// Number format of every float/text conversion in the model: '.' as the decimal
// separator, whatever the user's locale.
struct TJsonFormatSettings {
  char16_t DecimalSeparator = u'.';
};

inline constexpr TJsonFormatSettings JsonFormatSettings;

}  // namespace quillmere::json
