// Structural index speed and size: one pass over the bytes that records every container,
// against simdjson (its on-demand reader's structural pass with a walk over the document,
// and its DOM parse) and our own document parse, on the performance corpus and on a large
// twitter-like document (the corpus' statuses repeated; BENCH_INDEX_MB, 256 by default,
// sets its size in MB).
//
// Areas (benchmark names <area>/<implementation>/<file>, throughput in bytes of the file
// per second):
//   index           quillmere: TStructuralIndex::Build; simdjson_ondemand: iterate and
//                   raw_json() of the whole document (its stage 1 and a skip over every
//                   value); simdjson_dom: a DOM parse; model: TJsonBaseObject::ParseUtf8
// index_size/quillmere/<file> reports the index's bytes per byte of the file as the counter
// "ratio" (bench/run prints an INDEX line per file).
#include <benchmark/benchmark.h>

#include <simdjson.h>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_support.h"
#include "index/structural_index.h"
#include "model/json_base.h"

namespace {

using quillmere::bench::TPerfFile;
using quillmere::index::TIndexChild;
using quillmere::index::TStructuralIndex;

struct TInput {
  std::string Name;
  std::string Utf8;
};

void SetThroughput(benchmark::State& state, const TInput& input) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(input.Utf8.size()));
}

// {"statuses":[...]} with twitter.json's statuses repeated up to `megabytes` MB.
TInput TwitterLike(std::size_t megabytes) {
  const TPerfFile* twitter = nullptr;
  for (const TPerfFile& file : quillmere::bench::PerfFiles()) {
    if (file.Name == "twitter.json") twitter = &file;
  }
  if (twitter == nullptr) throw std::runtime_error("twitter.json is missing");
  TStructuralIndex index{std::string_view(twitter->Utf8)};
  index.Build();
  const auto statuses = index.LookupPath(u"$.statuses");
  std::vector<std::string> records;
  for (const TIndexChild& child : statuses.Children(0, statuses.ChildCount())) {
    const auto span = child.Value.Span();
    records.push_back(twitter->Utf8.substr(span.Offset, span.Length));
  }
  TInput input{"twitter_like_" + std::to_string(megabytes) + "MB", "{\"statuses\":["};
  const std::size_t target = megabytes * 1000000;
  input.Utf8.reserve(target + 100000);
  for (std::size_t i = 0; input.Utf8.size() < target; ++i) {
    if (i > 0) input.Utf8 += ",";
    input.Utf8 += records[i % records.size()];
  }
  input.Utf8 += "]}";
  return input;
}

const std::vector<TInput>& Inputs() {
  static const std::vector<TInput> inputs = [] {
    std::vector<TInput> result;
    for (const TPerfFile& file : quillmere::bench::PerfFiles()) {
      result.push_back({file.Name.substr(0, file.Name.rfind('.')), file.Utf8});
    }
    const char* size = std::getenv("BENCH_INDEX_MB");
    result.push_back(TwitterLike(size != nullptr && *size != 0 ? std::stoul(size) : 256));
    return result;
  }();
  return inputs;
}

void BuildIndex(benchmark::State& state, const TInput& input) {
  for (auto _ : state) {
    TStructuralIndex index{std::string_view(input.Utf8)};
    index.Build();
    benchmark::DoNotOptimize(index.ContainerCount());
  }
  SetThroughput(state, input);
}

void IndexSize(benchmark::State& state, const TInput& input) {
  double ratio = 0;
  for (auto _ : state) {
    TStructuralIndex index{std::string_view(input.Utf8)};
    index.Build();
    ratio = static_cast<double>(index.IndexBytes()) / static_cast<double>(input.Utf8.size());
  }
  SetThroughput(state, input);
  state.counters["ratio"] = ratio;
}

void OnDemand(benchmark::State& state, const TInput& input) {
  simdjson::ondemand::parser parser;
  const simdjson::padded_string text(input.Utf8);
  for (auto _ : state) {
    simdjson::ondemand::document doc;
    std::string_view raw;
    if (parser.iterate(text).get(doc) != simdjson::SUCCESS ||
        doc.raw_json().get(raw) != simdjson::SUCCESS) {
      state.SkipWithError("simdjson rejected the input");
    }
    benchmark::DoNotOptimize(raw.data());
  }
  SetThroughput(state, input);
}

void Dom(benchmark::State& state, const TInput& input) {
  simdjson::dom::parser parser;
  const simdjson::padded_string text(input.Utf8);
  for (auto _ : state) {
    simdjson::dom::element doc;
    if (parser.parse(text).get(doc) != simdjson::SUCCESS) {
      state.SkipWithError("simdjson rejected the input");
    }
    benchmark::DoNotOptimize(&doc);
  }
  SetThroughput(state, input);
}

void Model(benchmark::State& state, const TInput& input) {
  for (auto _ : state) {
    auto doc = quillmere::json::TJsonBaseObject::ParseUtf8(input.Utf8);
    benchmark::DoNotOptimize(doc.get());
  }
  SetThroughput(state, input);
}

void RegisterAll() {
  for (const TInput& input : Inputs()) {
    const TInput* in = &input;
    auto add = [&](const std::string& area, const char* who, auto body) {
      benchmark::RegisterBenchmark((area + "/" + who + "/" + input.Name).c_str(),
                                   [in, body](benchmark::State& s) { body(s, *in); })
          ->UseRealTime();
    };
    add("index", "quillmere", BuildIndex);
    add("index", "simdjson_ondemand", OnDemand);
    add("index", "simdjson_dom", Dom);
    add("index", "model", Model);
    add("index_size", "quillmere", IndexSize);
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
