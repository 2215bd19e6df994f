// A small reader of ini files: "[section]" headers and "key=value" lines.
//
// Section and key names compare without regard to ASCII case; names and values are
// trimmed of blanks; lines starting with ";" or "#", blank lines and lines without "="
// are skipped; when a key appears twice in a section the first one counts. The file is
// read as UTF-8, a byte-order mark skipped. A TIniFile is an immutable value once built
// and may be read from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::log {

class TIniFile {
 public:
  // The largest file Load reads: settings files are a few lines long.
  static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

  // Reads the regular file at `path` without blocking (ReadRegularFile in log/log_file.h);
  // raises EInOutError "Cannot open file "%s". <reason>" when it cannot be opened, and
  // "Cannot read file "%s". <reason>" when it cannot be read, is no regular file (a FIFO,
  // device or directory is never read from) or holds more than kMaxFileBytes bytes.
  static TIniFile Load(const std::u16string& path);
  // Reads ini text given as UTF-8.
  static TIniFile Parse(std::string_view utf8);

  // The value of `key` in `section`, if the file has one.
  std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;
  std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view default_value) const;
  // The value as a 32-bit integer: optional sign and decimal digits, or "0x" and up to eight
  // hexadecimal digits (taken as the bits of the integer). Anything else, a value out of
  // range included, gives `default_value`.
  std::int32_t ReadInteger(std::u16string_view section, std::u16string_view key,
                           std::int32_t default_value) const;
  // ReadInteger(...) != 0, with `default_value` for a missing or non-integer value.
  bool ReadBool(std::u16string_view section, std::u16string_view key, bool default_value) const;

 private:
  struct TEntry {
    std::u16string section;
    std::u16string key;
    std::u16string value;
  };
  std::vector<TEntry> FEntries;
};

// The integer rule of TIniFile::ReadInteger applied to one text.
std::optional<std::int32_t> ParseIniInteger(std::u16string_view text);

}  // namespace quillmere::log
