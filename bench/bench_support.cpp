/*
 * Loads the benchmark inputs once and keeps them in function-local statics. ClassicFiles reads the
 * three corpus files from the folder that QUILLMERE_PERF_DIR names, PerfFiles adds any .json files
 * from the QUILLMERE_BENCH_SHAPES folder, and LargeDocument joins the classic files into one JSON
 * array for each size asked for. Every file holds both its raw bytes and a UTF-16 copy of them.
 */
#include "bench_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "platform/utf.h"

namespace quillmere::bench {

namespace {

// Binary mode keeps the bytes as stored; a file that cannot be opened throws, and the message
// names the corpus variable.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path +
                             " (the performance corpus: QUILLMERE_PERF_DIR names its folder)");
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TPerfFile ReadPerfFile(std::string name, const std::string& path) {
  TPerfFile file{std::move(name), ReadFile(path), {}};
  file.Utf16 = utf::Utf8ToUtf16(file.Utf8);
  return file;
}

const std::vector<TPerfFile>& ClassicFiles() {
  static const std::vector<TPerfFile> files = [] {
    std::vector<TPerfFile> result;
    for (const char* name : {"canada.json", "citm_catalog.json", "twitter.json"}) {
      result.push_back(ReadPerfFile(name, std::string(QUILLMERE_PERF_DIR) + "/" + name));
    }
    return result;
  }();
  return files;
}

}  // namespace

const std::vector<TPerfFile>& PerfFiles() {
  static const std::vector<TPerfFile> files = [] {
    std::vector<TPerfFile> result = ClassicFiles();
    const char* shapes = std::getenv("QUILLMERE_BENCH_SHAPES");
    // When the variable is unset or empty, only the three corpus files are returned.
    if (shapes == nullptr || *shapes == 0) return result;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(shapes)) {
      if (entry.path().extension() == ".json") paths.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps the order of the benchmarks the same from
    // run to run.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      result.push_back(ReadPerfFile(path.filename().string(), path.string()));
    }
    return result;
  }();
  return files;
}

const TPerfFile& LargeDocument(std::size_t megabytes) {
  // Cached per size; std::map keeps the references it has handed out valid when other sizes are
  // added later.
  static std::map<std::size_t, TPerfFile> documents;
  auto found = documents.find(megabytes);
  if (found != documents.end()) return found->second;
  TPerfFile large{std::to_string(megabytes) + "MB", "[", {}};
  const std::size_t target = megabytes * 1000 * 1000;
  // Whole rounds of all three files are appended, so the result can overshoot the target by up to
  // one round's bytes.
  while (large.Utf8.size() < target) {
    for (const TPerfFile& file : ClassicFiles()) {
      // A size above 1 means something besides the opening "[" is already there, so every file but
      // the first is preceded by a comma.
      if (large.Utf8.size() > 1) large.Utf8 += ",\n";
      large.Utf8 += file.Utf8;
    }
  }
  large.Utf8 += "]";
  large.Utf16 = utf::Utf8ToUtf16(large.Utf8);
  return documents.emplace(megabytes, std::move(large)).first->second;
}

}  // namespace quillmere::bench
