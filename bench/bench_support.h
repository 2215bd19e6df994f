// Inputs shared by the benchmarks: the files of the performance corpus and a large
// document built from them for the linearity runs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillmere::bench {

struct TPerfFile {
  std::string Name;  // file name, e.g. "canada.json"
  std::string Utf8;  // the file's bytes
  std::u16string Utf16;
};

// The three files of the performance corpus, read once, followed by every .json file in
// the folder that QUILLMERE_BENCH_SHAPES names, if set (bench/shapes).
const std::vector<TPerfFile>& PerfFiles();

// A JSON array of copies of the three corpus files, about `megabytes` MB of UTF-8, built once
// per size.
const TPerfFile& LargeDocument(std::size_t megabytes = 100);

}  // namespace quillmere::bench
