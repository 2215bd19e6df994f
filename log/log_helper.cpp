#include "log/log_helper.h"

#include <atomic>
#include <exception>
#include <string>
#include <typeinfo>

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
const char16_t* BoolText(bool value) {
  return value ? u"True" : u"False";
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
    std::u16string message =
        prefix + u" log string type Error " + ExceptionClassName(error) + u"  ";
    if (const auto* own = dynamic_cast<const Exception*>(&error)) {
      message += own->Message();
    } else {
      message += utf::Utf8ToUtf16(error.what());
    }
    try {
      SendToSystemLog(message);
    } catch (...) {
      // The system log refuses even the error line; there is nowhere left to report it.
    }
  }
}

void TLogHelper::d(std::u16string_view Title, std::int32_t Msg) {
  d(Title, IntText(Msg));
}
void TLogHelper::d(std::u16string_view Title, bool Msg) {
  d(Title, BoolText(Msg));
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
void TLogHelper::d(bool Msg) {
  d(BoolText(Msg));
}

}  // namespace quillmere::log
