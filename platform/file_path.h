// File names: the libraries hold them as UTF-8 strings; the system takes them in its own
// form. On POSIX systems that is the same bytes. On Windows it is UTF-16: a narrow string
// given to std::filesystem::path or fopen would be read in the ANSI code page, which
// garbles every name outside it, so names go through char8_t (UTF-8 by definition).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmere::platform {

// The path of the UTF-8 file name `utf8`.
inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(utf8);
#endif
}

// The UTF-8 file name of `path`.
inline std::string PathToUtf8(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
#else
  return path.string();
#endif
}

}  // namespace quillmere::platform
