// JSONPath evaluation against the parse of the same document: four queries of the kinds
// users type (names and wildcards, a descendant name, a filter on a comparison, a filter
// on an I-Regexp match), each on the document parsed beforehand, and the parse itself, on
// the performance corpus and on a 100 MB document built from it.
//
// Areas (benchmark names <area>/<implementation>/<file>, throughput in bytes of the UTF-8
// file per second), for <query> names, descendant, filter and match:
//   jsonpath_<query>/quillmere   the query evaluated on the document parsed beforehand
//   jsonpath_<query>/parse       the UTF-8 text parsed into the document
// So bench/run's "RATIO jsonpath_<query>/parse <file> x" is the parse time over the
// evaluation time: at 4 and above the evaluation takes at most a quarter of the parse.
// The 100 MB document is an array of the corpus documents: the names query starts with
// $[*] there.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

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

void Evaluate(benchmark::State& state, const TPerfFile& file, const std::u16string& text) {
  const auto document = TJsonBaseObject::ParseUtf8(file.Utf8);
  const TJsonPathQuery query = TJsonPathQuery::Parse(text);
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
  const struct {
    const char* Area;
    const char16_t* Query;  // from the root of one corpus document
  } queries[] = {
      {"jsonpath_names", u".statuses[*].user.screen_name"},
      {"jsonpath_descendant", u"..id"},
      {"jsonpath_filter", u"..[?@.retweet_count > 10].id"},
      {"jsonpath_match", u"..[?match(@.lang, 'e[ns]')]"},
  };
  for (const TPerfFile* file : files) {
    const std::string name = file->Name.substr(0, file->Name.rfind('.'));
    const bool array_of_documents = file == files.back();
    for (const auto& query : queries) {
      const std::string area = query.Area;
      std::u16string text = array_of_documents ? u"$[*]" : u"$";
      text += query.Query;
      if (array_of_documents && text.starts_with(u"$[*]..")) text.replace(0, 4, u"$");
      benchmark::RegisterBenchmark((area + "/quillmere/" + name).c_str(),
                                   [file, text](benchmark::State& s) { Evaluate(s, *file, text); });
      benchmark::RegisterBenchmark((area + "/parse/" + name).c_str(),
                                   [file](benchmark::State& s) { Parse(s, *file); });
    }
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
