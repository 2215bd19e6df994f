#include "bench_support.h"

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "platform/utf.h"

namespace quillmere::bench {

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path +
                             " (the performance corpus: QUILLMERE_PERF_DIR names its folder)");
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

const std::vector<TPerfFile>& PerfFiles() {
  static const std::vector<TPerfFile> files = [] {
    std::vector<TPerfFile> result;
    for (const char* name : {"canada.json", "citm_catalog.json", "twitter.json"}) {
      TPerfFile file{name, ReadFile(std::string(QUILLMERE_PERF_DIR) + "/" + name), {}};
      file.Utf16 = utf::Utf8ToUtf16(file.Utf8);
      result.push_back(std::move(file));
    }
    return result;
  }();
  return files;
}

const TPerfFile& LargeDocument(std::size_t megabytes) {
  static std::map<std::size_t, TPerfFile> documents;
  auto found = documents.find(megabytes);
  if (found != documents.end()) return found->second;
  TPerfFile large{std::to_string(megabytes) + "MB", "[", {}};
  const std::size_t target = megabytes * 1000 * 1000;
  while (large.Utf8.size() < target) {
    for (const TPerfFile& file : PerfFiles()) {
      if (large.Utf8.size() > 1) large.Utf8 += ",\n";
      large.Utf8 += file.Utf8;
    }
  }
  large.Utf8 += "]";
  large.Utf16 = utf::Utf8ToUtf16(large.Utf8);
  return documents.emplace(megabytes, std::move(large)).first->second;
}

}  // namespace quillmere::bench
