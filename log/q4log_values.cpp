// The typed overloads of TQ4log: each turns its value into text and hands it to the text
// form of d or r.
#include <string>

#include "log/log_text.h"
#include "log/q4log.h"
#include "platform/utf.h"

namespace quillmere::log {

void TQ4log::d(std::u16string_view FileName, std::u16string_view Title, TObject* obj,
               std::u16string_view SubDir) {
  if (!EnableDebugLog()) return;
  d(FileName, Title, std::u16string_view(ObjectText(obj)), SubDir);
}

void TQ4log::d(std::u16string_view FileName, std::u16string_view Title,
               const std::vector<std::u16string>& Arr, std::u16string_view SubDir) {
  if (!EnableDebugLog()) return;
  d(FileName, Title, std::u16string_view(StringArrayText(Arr)), SubDir);
}

void TQ4log::d(std::u16string_view FileName, std::u16string_view Title, std::int32_t value,
               std::u16string_view SubDir) {
  d(FileName, Title, std::int64_t{value}, SubDir);
}

void TQ4log::d(std::u16string_view FileName, std::u16string_view Title, std::int64_t value,
               std::u16string_view SubDir) {
  d(FileName, Title, std::u16string_view(utf::AsciiToUtf16(std::to_string(value))), SubDir);
}

void TQ4log::d(std::u16string_view FileName, std::u16string_view Title, double AExtended,
               std::u16string_view SubDir) {
  d(FileName, Title, std::u16string_view(FloatText(AExtended)), SubDir);
}

void TQ4log::d(std::u16string_view FileName, std::u16string_view Title, bool value,
               std::u16string_view SubDir) {
  d(FileName, Title, std::u16string_view(BoolText(value)), SubDir);
}

void TQ4log::d(std::u16string_view FileName, std::u16string_view Title,
               const TEnumTypeInfo& ATypeinfo, std::int64_t EnumNameInt,
               std::u16string_view SubDir) {
  if (const std::u16string* name = ATypeinfo.MemberName(EnumNameInt)) {
    d(FileName, Title, std::u16string_view(*name), SubDir);
  } else {
    d(FileName, Title, std::u16string_view(u"log Enumeration Error"), std::u16string_view());
  }
}

void TQ4log::d(std::u16string_view FileName, std::u16string_view Title,
               const TRecordTypeInfo& ATypeinfo, const void* PRec, std::u16string_view SubDir) {
  d(FileName, Title, std::u16string_view(Record2String(ATypeinfo, PRec)), SubDir);
}

void TQ4log::d(std::u16string_view FileName, std::u16string_view Title, const TVariant& AVariant,
               std::u16string_view SubDir) {
  if (const auto text = VariantText(AVariant))
    d(FileName, Title, std::u16string_view(*text), SubDir);
}

std::u16string TQ4log::Record2String(const TRecordTypeInfo& ATypeinfo, const void* PRec) {
  return RecordText(ATypeinfo, PRec);
}

void TQ4log::r(std::u16string_view AFileName, const TVariant& AVariant, TLogType ALogType,
               std::u16string_view ASubDir, bool AIsAddDateSuffix) {
  if (const auto text = VariantText(AVariant)) {
    r(AFileName, std::u16string_view(*text), ALogType, ASubDir, AIsAddDateSuffix);
  }
}

}  // namespace quillmere::log
