// JSONPath evaluation against the parse of the same document: a query that walks the whole
// document ($..id, a descendant segment with a name) on the parsed document, and the parse
// itself, on the performance corpus and on a 100 MB document built from it.
//
// Areas (benchmark names <area>/<implementation>/<file>, throughput in bytes of the UTF-8
// file per second):
//   jsonpath_descendant/quillmere   $..id evaluated on the document parsed beforehand
//   jsonpath_descendant/parse       the UTF-8 text parsed into the document
// So bench/run's "RATIO jsonpath_descendant/parse <file> x" is the parse time over the
// evaluation time: at 4 and above the evaluation takes at most a quarter of the parse.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "model/json_base.h"
#include "query/jsonpath.h"

namespace {

using quillmere::bench::TPerfFile;
using quillmere::json::TJsonBaseObject;
using quillmere::query::TJsonPathQuery;

void SetThroughput(benchmark::State& state, const TPerfFile& file) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.Utf8.size()));
}

void Evaluate(benchmark::State& state, const TPerfFile& file) {
  const auto document = TJsonBaseObject::ParseUtf8(file.Utf8);
  const TJsonPathQuery query = TJsonPathQuery::Parse(u"$..id");
  for (auto _ : state) {
    auto nodes = query.Evaluate(*document);
    benchmark::DoNotOptimize(nodes.Count());
  }
  SetThroughput(state, file);
}

void Parse(benchmark::State& state, const TPerfFile& file) {
  for (auto _ : state) {
    auto document = TJsonBaseObject::ParseUtf8(file.Utf8);
    benchmark::DoNotOptimize(document.get());
  }
  SetThroughput(state, file);
}

void RegisterAll() {
  std::vector<const TPerfFile*> files;
  for (const TPerfFile& file : quillmere::bench::PerfFiles()) files.push_back(&file);
  files.push_back(&quillmere::bench::LargeDocument(100));
  for (const TPerfFile* file : files) {
    const std::string name = file->Name.substr(0, file->Name.rfind('.'));
    benchmark::RegisterBenchmark(("jsonpath_descendant/quillmere/" + name).c_str(),
                                 [file](benchmark::State& s) { Evaluate(s, *file); });
    benchmark::RegisterBenchmark(("jsonpath_descendant/parse/" + name).c_str(),
                                 [file](benchmark::State& s) { Parse(s, *file); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
