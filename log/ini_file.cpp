/*
 * Turns ini text into a flat list of section, key and value entries and answers lookups by
 * scanning that list. Parse decodes the UTF-8 to UTF-16, splits it at CR or LF and tags each
 * "key=value" line with the section of the last header above it. Value returns the first entry
 * whose section and key match without regard to ASCII case. ReadString, ReadInteger and ReadBool
 * build on Value and give the caller's default when it finds nothing.
 */
#include "log/ini_file.h"

#include "log/log_file.h"
#include "platform/hex_digit.h"
#include "platform/utf.h"

namespace quillmere::log {

namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char16_t AsciiLower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// A digit counts only when its hexadecimal value is below `base`, so 'a' fails in decimal.
int DigitValue(char16_t c, int base) {
  const int v = HexDigitValue(c);
  return v < base ? v : -1;
}

}  // namespace

std::optional<std::int32_t> ParseIniInteger(std::u16string_view text) {
  text = Trim(text);
  // The prefix needs at least one digit after it. A bare "0x" falls through to the decimal path,
  // where 'x' fails.
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    text.remove_prefix(2);
    if (text.size() > 8) return std::nullopt;
    std::uint32_t bits = 0;
    for (char16_t c : text) {
      const int v = DigitValue(c, 16);
      if (v < 0) return std::nullopt;
      bits = bits * 16 + static_cast<std::uint32_t>(v);
    }
    // Eight digits fill exactly 32 bits, so "0xFFFFFFFF" gives -1.
    return static_cast<std::int32_t>(bits);
  }
  bool negative = false;
  if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
    negative = text[0] == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char16_t c : text) {
    const int v = DigitValue(c, 10);
    if (v < 0) return std::nullopt;
    value = value * 10 + v;
    // The bound of 2^31 is checked at every digit, so the int64 cannot overflow and "-2147483648"
    // still passes. The range check after it then rejects "2147483648".
    if (value > std::int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

TIniFile TIniFile::Load(const std::u16string& path) {
  return Parse(ReadRegularFile(path, kMaxFileBytes));
}

TIniFile TIniFile::Parse(std::string_view utf8) {
  // The mark is removed before decoding; otherwise it would become U+FEFF, which Trim keeps, at
  // the front of the first line.
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  const std::u16string text = utf::Utf8ToUtf16(utf8);
  TIniFile ini;
  std::u16string section;
  std::size_t start = 0;
  // Using <= gives a last line with no line end a pass too. CRLF yields an empty line between CR
  // and LF, which is skipped.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view line = Trim(std::u16string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    // A header with no ']' is ignored and the previous section stays in force.
    if (line.front() == u'[') {
      const std::size_t close = line.find(u']');
      if (close != std::u16string_view::npos) section = Trim(line.substr(1, close - 1));
      continue;
    }
    const std::size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    ini.FEntries.push_back({section, std::u16string(Trim(line.substr(0, eq))),
                            std::u16string(Trim(line.substr(eq + 1)))});
  }
  return ini;
}

std::optional<std::u16string> TIniFile::Value(std::u16string_view section,
                                              std::u16string_view key) const {
  for (const auto& entry : FEntries) {
    if (SameName(entry.section, section) && SameName(entry.key, key)) return entry.value;
  }
  return std::nullopt;
}

std::u16string TIniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                    std::u16string_view default_value) const {
  auto value = Value(section, key);
  return value ? std::move(*value) : std::u16string(default_value);
}

std::int32_t TIniFile::ReadInteger(std::u16string_view section, std::u16string_view key,
                                   std::int32_t default_value) const {
  const auto value = Value(section, key);
  if (!value) return default_value;
  return ParseIniInteger(*value).value_or(default_value);
}

bool TIniFile::ReadBool(std::u16string_view section, std::u16string_view key,
                        bool default_value) const {
  // Any non-zero integer, such as "-1" or "0x10", is true. Text such as "yes" gives the default.
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

}  // namespace quillmere::log
