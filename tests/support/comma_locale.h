// Switches LC_NUMERIC to a locale whose decimal separator is a comma for the life of a
// scope: an installed one, else one compiled with localedef into a private folder named
// by LOCPATH (not on Windows, whose C library names locales "de-DE" and has them all).
// Restores the locale and LOCPATH on destruction. Tests check Active() and
// skip when no such locale could be set.
#pragma once

#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace quillmere::testing {

class CommaLocale {
 public:
  CommaLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de-DE", "German"}) {
      if (std::setlocale(LC_NUMERIC, name)) return;
    }
#ifndef _WIN32
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillmere-locale-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    folder_ = pattern;
    const std::string target = (*folder_ / "de_DE.UTF-8").string();
    const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == -1) return;
    if (const char* old = std::getenv("LOCPATH")) saved_locpath_ = old;
    setenv("LOCPATH", folder_->c_str(), 1);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
#endif
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, saved_.c_str());
#ifndef _WIN32
    if (saved_locpath_) {
      setenv("LOCPATH", saved_locpath_->c_str(), 1);
    } else if (folder_) {
      unsetenv("LOCPATH");
    }
#endif
    if (folder_) {
      std::error_code ignored;
      std::filesystem::remove_all(*folder_, ignored);
    }
  }
  bool Active() const { return std::string(std::setlocale(LC_NUMERIC, nullptr)) != saved_; }

 private:
  std::string saved_;
  std::optional<std::string> saved_locpath_;
  std::optional<std::filesystem::path> folder_;
};

}  // namespace quillmere::testing
