// Access to the test corpus (QUILLMERE_CORPUS_DIR, tests/data: the conformance files) for
// the test executables.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quillmere::testing {

inline std::filesystem::path CorpusDir() {
  return QUILLMERE_CORPUS_DIR;
}

// The files of a folder, sorted by name.
inline std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The files of a corpus folder, sorted by name.
inline std::vector<std::filesystem::path> CorpusFiles(const std::string& folder) {
  return FilesIn(CorpusDir() / folder);
}

// The bytes of a file.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quillmere::testing
