// TLogHelper: titled messages to the operating system's log, and the process-wide
// system-log switch.
//
// Every output here happens only while the switch is on (it is off until start-up reads
// "VX_EnableSystemLog" from Debug.ini). Lines go through SendToSystemLog
// (platform/system_log.h), one message per line, each starting with "Q4UI ". Nothing here
// raises: failures of the system log are replaced or ignored as each function states.
// All functions may be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/type_info.h"
#include "platform/variant.h"

namespace quillmere::log {

bool SystemLogEnabled() noexcept;
void SetSystemLogEnabled(bool enabled) noexcept;

class TLogHelper {
 public:
  // Titled message: a message of fewer than two lines is sent as "Q4UI " + Title + " " + Msg;
  // otherwise each non-empty line as "Q4UI " + Title + " <==>" + line (a failing line is
  // skipped). When that fails, sends "Q4UI " + Title + " log string type Error " + the error's
  // class name + "  " + its message instead.
  static void d(std::u16string_view title, std::u16string_view msg);
  static void d(std::u16string_view title, const char16_t* msg) {
    d(title, std::u16string_view(msg));
  }
  static void d(std::u16string_view title, std::int32_t msg);
  static void d(std::u16string_view title, double msg);  // float text
  static void d(std::u16string_view title, bool msg);
  // Objects and lists of mixed values send nothing.
  static void d(std::u16string_view, const TObject*) {}
  static void d(std::u16string_view, const std::vector<TVariant>&) {}
  // Titled message of the record text; when producing it fails, of the text built so far, a
  // line feed and "log Record or Pointer Error".
  static void d(std::u16string_view title, const TRecordTypeInfo& a_typeinfo, const void* p_rec);
  // Titled message of the member name ("log Enumeration Error" when it has none).
  static void d(std::u16string_view title, const TEnumTypeInfo& a_typeinfo,
                std::int64_t enum_name_int);
  // Titled message of the variant text; a variant of another kind sends nothing.
  static void d(std::u16string_view title, const TVariant& a_variant);

  // One line "Q4UI " + Msg; a failure is ignored.
  static void d(std::u16string_view msg);
  static void d(const char16_t* msg) { d(std::u16string_view(msg)); }
  static void d(std::int32_t msg);
  static void d(double msg);
  static void d(bool msg);
};

// The class name of an exception for messages: the unqualified name of its dynamic type.
std::u16string ExceptionClassName(const std::exception& error);

}  // namespace quillmere::log
