/*
 * Sends titled or untitled text to the operating system's log through SendToSystemLog, behind one
 * atomic process-wide switch that every overload checks before any output. The titled string
 * overload does the real work: the number, boolean, record, enumeration and variant overloads turn
 * their value into text and pass it there. That overload splits multi-line text into one line per
 * non-empty line. A failure while building or splitting the text becomes a single error line that
 * names the exception's class; a failure of that line, or of the untitled form, is dropped.
 */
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

// Off until SetSystemLogEnabled turns it on; atomic, so any thread may read or change it without a
// lock.
std::atomic<bool> g_system_log{false};

std::u16string IntText(std::int32_t value) {
  return utf::AsciiToUtf16(std::to_string(value));
}

// "Q4UI " + Title + " log string type Error " + class name + "  " + message; a failure of
// this last line has nowhere left to go and is dropped.
void SendErrorLine(std::u16string_view title, const std::exception& error) noexcept {
  // Building the strings can itself raise, so everything sits inside the try to keep this function
  // noexcept.
  try {
    std::u16string message = u"Q4UI " + std::u16string(title) + u" log string type Error " +
                             ExceptionClassName(error) + u"  ";
    // The library's own exceptions carry a UTF-16 message; any other std::exception only has
    // what(), which is read as UTF-8.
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
  // Example: "N9quillmere3log11EInOutErrorE" loses its N, reads quillmere, log and EInOutError in
  // turn, stops at the closing E and returns EInOutError; "St13runtime_error" gives runtime_error.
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
    // A length that runs past the end means the name does not have this form, so the whole name is
    // returned.
    if (length > rest.size()) return utf::AsciiToUtf16(mangled);
    last = rest.substr(0, length);
    rest.remove_prefix(length);
  }
  // When no name was read, or something other than the closing E is left after the last name, the
  // whole name is returned.
  if (last.empty() || !(rest.empty() || rest == "E")) return utf::AsciiToUtf16(mangled);
  return utf::AsciiToUtf16(last);
}

void TLogHelper::d(std::u16string_view title, std::u16string_view msg) {
  if (!SystemLogEnabled()) return;
  const std::u16string prefix = u"Q4UI " + std::u16string(title);
  try {
    TStringList lines;
    lines.SetText(msg);
    // Text with no line break, or empty text, goes out as one line with a space after the title.
    if (lines.Count() < 2) {
      SendToSystemLog(prefix + u" " + std::u16string(msg));
      return;
    }
    for (const auto& line : lines.Lines()) {
      if (line.empty()) continue;
      // Each line has its own try, so one failed send does not stop the rest; only a failure of
      // the split reaches the outer handler.
      try {
        SendToSystemLog(prefix + u" <==>" + line);
      } catch (...) {
        // One line lost; the others still go out.
      }
    }
  } catch (const std::exception& error) {
    SendErrorLine(title, error);
  }
}

void TLogHelper::d(std::u16string_view title, std::int32_t msg) {
  d(title, IntText(msg));
}
void TLogHelper::d(std::u16string_view title, double msg) {
  // The switch is checked here so that the float is not formatted while logging is off; the int
  // and bool forms leave the check to the string overload.
  if (SystemLogEnabled()) d(title, std::u16string_view(FloatText(msg)));
}
void TLogHelper::d(std::u16string_view title, bool msg) {
  d(title, BoolText(msg));
}

void TLogHelper::d(std::u16string_view title, const TRecordTypeInfo& a_typeinfo,
                   const void* p_rec) {
  if (!SystemLogEnabled()) return;
  std::u16string text;
  try {
    // On a failure BuildRecordText leaves the text built so far in text, and the note is appended
    // after it.
    BuildRecordText(a_typeinfo, p_rec, text);
  } catch (...) {
    text += u"\nlog Record or Pointer Error";
  }
  d(title, std::u16string_view(text));
}

void TLogHelper::d(std::u16string_view title, const TEnumTypeInfo& a_typeinfo,
                   std::int64_t enum_name_int) {
  const std::u16string* name = a_typeinfo.MemberName(enum_name_int);
  d(title, name ? std::u16string_view(*name) : std::u16string_view(u"log Enumeration Error"));
}

void TLogHelper::d(std::u16string_view title, const TVariant& a_variant) {
  if (!SystemLogEnabled()) return;
  std::optional<std::u16string> text;
  try {
    text = VariantText(a_variant);
  } catch (const std::exception& error) {
    SendErrorLine(title, error);
    return;
  }
  // An empty optional means the variant is neither an array nor a string, and nothing is sent.
  if (text) d(title, std::u16string_view(*text));
}

void TLogHelper::d(std::u16string_view msg) {
  if (!SystemLogEnabled()) return;
  try {
    SendToSystemLog(u"Q4UI " + std::u16string(msg));
  } catch (...) {
    // The untitled form ignores failures by design.
  }
}

void TLogHelper::d(std::int32_t msg) {
  d(std::u16string_view(IntText(msg)));
}
void TLogHelper::d(double msg) {
  if (SystemLogEnabled()) d(std::u16string_view(FloatText(msg)));
}
void TLogHelper::d(bool msg) {
  d(BoolText(msg));
}

}  // namespace quillmere::log
