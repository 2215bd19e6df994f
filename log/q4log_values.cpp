// The typed overloads of TQ4log: each turns its value into text and hands it to the text
// form of d or r.
#include <string>

#include "log/log_text.h"
#include "log/q4log.h"
#include "platform/utf.h"

namespace quillmere::log {

void TQ4log::d(std::u16string_view file_name, std::u16string_view title, TObject* obj,
               std::u16string_view sub_dir) {
  // The check comes before ObjectText, so with the debug log off no text is built (a data table's
  // cursor is not moved) and the text form, with its system-log forward, is never reached.
  if (!EnableDebugLog()) return;
  d(file_name, title, std::u16string_view(ObjectText(obj)), sub_dir);
}

void TQ4log::d(std::u16string_view file_name, std::u16string_view title,
               const std::vector<std::u16string>& arr, std::u16string_view sub_dir) {
  if (!EnableDebugLog()) return;
  d(file_name, title, std::u16string_view(StringArrayText(arr)), sub_dir);
}

void TQ4log::d(std::u16string_view file_name, std::u16string_view title, std::int32_t value,
               std::u16string_view sub_dir) {
  // Widening to int64 sends every integer through the one decimal formatter below, so -5 logs "-5"
  // either way.
  d(file_name, title, std::int64_t{value}, sub_dir);
}

void TQ4log::d(std::u16string_view file_name, std::u16string_view title, std::int64_t value,
               std::u16string_view sub_dir) {
  // std::to_string yields only ASCII digits and a minus sign, so the ASCII conversion covers its
  // whole output; 42 logs "42".
  d(file_name, title, std::u16string_view(utf::AsciiToUtf16(std::to_string(value))), sub_dir);
}

void TQ4log::d(std::u16string_view file_name, std::u16string_view title, double a_extended,
               std::u16string_view sub_dir) {
  d(file_name, title, std::u16string_view(FloatText(a_extended)), sub_dir);
}

void TQ4log::d(std::u16string_view file_name, std::u16string_view title, bool value,
               std::u16string_view sub_dir) {
  d(file_name, title, std::u16string_view(BoolText(value)), sub_dir);
}

void TQ4log::d(std::u16string_view file_name, std::u16string_view title,
               const TEnumTypeInfo& a_typeinfo, std::int64_t enum_name_int,
               std::u16string_view sub_dir) {
  // MemberName returns null for an ordinal that has no member, which selects the fallback branch.
  if (const std::u16string* name = a_typeinfo.MemberName(enum_name_int)) {
    d(file_name, title, std::u16string_view(*name), sub_dir);
  } else {
    // The fallback is written with an empty sub_dir, so it lands in the debug-log directory itself
    // and not in the caller's sub folder.
    d(file_name, title, std::u16string_view(u"log Enumeration Error"), std::u16string_view());
  }
}

void TQ4log::d(std::u16string_view file_name, std::u16string_view title,
               const TRecordTypeInfo& a_typeinfo, const void* p_rec, std::u16string_view sub_dir) {
  // The record text is built before the text form checks whether the debug log is on, so it is
  // built even when that log is off.
  d(file_name, title, std::u16string_view(Record2String(a_typeinfo, p_rec)), sub_dir);
}

void TQ4log::d(std::u16string_view file_name, std::u16string_view title, const TVariant& a_variant,
               std::u16string_view sub_dir) {
  // VariantText's result tests false for a variant that is neither array nor string, and then
  // nothing is logged, not even to the system log.
  if (const auto text = VariantText(a_variant))
    d(file_name, title, std::u16string_view(*text), sub_dir);
}

std::u16string TQ4log::Record2String(const TRecordTypeInfo& a_typeinfo, const void* p_rec) {
  return RecordText(a_typeinfo, p_rec);
}

void TQ4log::r(std::u16string_view a_file_name, const TVariant& a_variant, TLogType a_log_type,
               std::u16string_view a_sub_dir, bool a_is_add_date_suffix) {
  // The text form of r decides whether the run log is on; this overload only filters out variants
  // with no text.
  if (const auto text = VariantText(a_variant)) {
    r(a_file_name, std::u16string_view(*text), a_log_type, a_sub_dir, a_is_add_date_suffix);
  }
}

}  // namespace quillmere::log
