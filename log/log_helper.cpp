#include "log/log_helper.h"

#include <atomic>
#include <exception>
#include <string>
#include <typeinfo>

#include "log/log_text.h"
#include "platform/exception.h"
#include "platform/string_list.h"
#include "platform/system_log.h"
#include "platform/utf.h"

namespace quillmere::log {

namespace {

std::atomic<bool> g_system_log{false};

std::u16string IntText(std::int32_t value) {
  return utf::AsciiToUtf16(std::to_string(value));
}

// "Q4UI " + Title + " log string type Error " + class name + "  " + message; a failure of
// this last line has nowhere left to go and is dropped.
void SendErrorLine(std::u16string_view Title, const std::exception& error) noexcept {
  try {
    std::u16string message = u"Q4UI " + std::u16string(Title) + u" log string type Error " +
                             ExceptionClassName(error) + u"  ";
    if (const auto* own = dynamic_cast<const Exception*>(&error)) {
      message += own->Message();
    } else {
      message += utf::Utf8ToUtf16(error.what());
    }
    SendToSystemLog(message);
  } catch (...) {
  }
}

}  // namespace

bool SystemLogEnabled() noexcept {
  return g_system_log.load();
}
void SetSystemLogEnabled(bool enabled) noexcept {
  g_system_log.store(enabled);
}

// typeid names are mangled; for a class at namespace scope the Itanium form is
// "N" (<length><name>)+ "E" or plain <length><name>, and the last name is the class;
// anything else (templates, local classes) is shown as it is.
std::u16string ExceptionClassName(const std::exception& error) {
  const std::string mangled = typeid(error).name();
  std::string_view rest = mangled;
  if (!rest.empty() && rest.front() == 'N') rest.remove_prefix(1);
  if (rest.substr(0, 2) == "St") rest.remove_prefix(2);  // "St" abbreviates "std::"
  std::string_view last;
  while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
    std::size_t length = 0;
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
      length = length * 10 + static_cast<std::size_t>(rest.front() - '0');
      rest.remove_prefix(1);
    }
    if (length > rest.size()) return utf::AsciiToUtf16(mangled);
    last = rest.substr(0, length);
    rest.remove_prefix(length);
  }
  if (last.empty() || !(rest.empty() || rest == "E")) return utf::AsciiToUtf16(mangled);
  return utf::AsciiToUtf16(last);
}

void TLogHelper::d(std::u16string_view Title, std::u16string_view Msg) {
  if (!SystemLogEnabled()) return;
  const std::u16string prefix = u"Q4UI " + std::u16string(Title);
  try {
    TStringList lines;
    lines.SetText(Msg);
    if (lines.Count() < 2) {
      SendToSystemLog(prefix + u" " + std::u16string(Msg));
      return;
    }
    for (const auto& line : lines.Lines()) {
      if (line.empty()) continue;
      try {
        SendToSystemLog(prefix + u" <==>" + line);
      } catch (...) {
        // One line lost; the others still go out.
      }
    }
  } catch (const std::exception& error) {
    SendErrorLine(Title, error);
  }
}

void TLogHelper::d(std::u16string_view Title, std::int32_t Msg) {
  d(Title, IntText(Msg));
}
void TLogHelper::d(std::u16string_view Title, double Msg) {
  if (SystemLogEnabled()) d(Title, std::u16string_view(FloatText(Msg)));
}
void TLogHelper::d(std::u16string_view Title, bool Msg) {
  d(Title, BoolText(Msg));
}

void TLogHelper::d(std::u16string_view Title, const TRecordTypeInfo& ATypeinfo, const void* PRec) {
  if (!SystemLogEnabled()) return;
  std::u16string text;
  try {
    BuildRecordText(ATypeinfo, PRec, text);
  } catch (...) {
    text += u"\nlog Record or Pointer Error";
  }
  d(Title, std::u16string_view(text));
}

void TLogHelper::d(std::u16string_view Title, const TEnumTypeInfo& ATypeinfo,
                   std::int64_t EnumNameInt) {
  const std::u16string* name = ATypeinfo.MemberName(EnumNameInt);
  d(Title, name ? std::u16string_view(*name) : std::u16string_view(u"log Enumeration Error"));
}

void TLogHelper::d(std::u16string_view Title, const TVariant& AVariant) {
  if (!SystemLogEnabled()) return;
  std::optional<std::u16string> text;
  try {
    text = VariantText(AVariant);
  } catch (const std::exception& error) {
    SendErrorLine(Title, error);
    return;
  }
  if (text) d(Title, std::u16string_view(*text));
}

void TLogHelper::d(std::u16string_view Msg) {
  if (!SystemLogEnabled()) return;
  try {
    SendToSystemLog(u"Q4UI " + std::u16string(Msg));
  } catch (...) {
    // The untitled form ignores failures by design.
  }
}

void TLogHelper::d(std::int32_t Msg) {
  d(std::u16string_view(IntText(Msg)));
}
void TLogHelper::d(double Msg) {
  if (SystemLogEnabled()) d(std::u16string_view(FloatText(Msg)));
}
void TLogHelper::d(bool Msg) {
  d(BoolText(Msg));
}

}  // namespace quillmere::log
