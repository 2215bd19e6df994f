// Reformatting speed: JsonReformat (compact and indented) against RapidJSON's Reader
// feeding its Writer and PrettyWriter, and the text formatter's FormatJson and MinifyJson.
// Both sides start from text in memory (ours UTF-16, RapidJSON's UTF-8); throughput counts
// the bytes of the UTF-8 file. The "linearity" runs repeat the work on documents of 10 and
// 100 MB.
#include <benchmark/benchmark.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "bench_support.h"
#include "convert/converters.h"
#include "format/text_formatter.h"

namespace {

using quillmere::bench::TPerfFile;

void SetThroughput(benchmark::State& state, const TPerfFile& file) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.Utf8.size()));
}

void ReformatOurs(benchmark::State& state, const TPerfFile& file, bool indented) {
  for (auto _ : state) {
    // Reads the UTF-16 text and writes UTF-16 text directly, with indentation when indented is
    // true.
    std::u16string result = quillmere::convert::TConverters::JsonReformat(file.Utf16, indented);
    benchmark::DoNotOptimize(result.data());
  }
  SetThroughput(state, file);
}

template <template <typename...> class TWriter>
void ReformatRapidJson(benchmark::State& state, const TPerfFile& file) {
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    // The Reader's SAX events go straight to the writer, so no DOM is built and this matches a
    // text-to-text reformat.
    TWriter<rapidjson::StringBuffer> writer(buffer);
    rapidjson::Reader reader;
    // StringStream reads until the terminating NUL, which is why it is given c_str().
    rapidjson::StringStream stream(file.Utf8.c_str());
    if (!reader.Parse(stream, writer)) state.SkipWithError("RapidJSON rejected the input");
    benchmark::DoNotOptimize(buffer.GetString());
  }
  SetThroughput(state, file);
}

template <typename... Ts>
using RapidWriter = rapidjson::Writer<Ts...>;
template <typename... Ts>
using RapidPrettyWriter = rapidjson::PrettyWriter<Ts...>;

void FormatOurs(benchmark::State& state, const TPerfFile& file) {
  for (auto _ : state) {
    // Formats with an indent of four spaces per level.
    std::u16string result = quillmere::format::FormatJson(u"    ", file.Utf16);
    benchmark::DoNotOptimize(result.data());
  }
  SetThroughput(state, file);
}

void MinifyOurs(benchmark::State& state, const TPerfFile& file) {
  for (auto _ : state) {
    std::u16string result = quillmere::format::MinifyJson(file.Utf16);
    benchmark::DoNotOptimize(result.data());
  }
  SetThroughput(state, file);
}

void RegisterAll() {
  for (const TPerfFile& file : quillmere::bench::PerfFiles()) {
    const TPerfFile* f = &file;
    // These names keep the file's extension, unlike the stripped stems in the other benchmarks.
    benchmark::RegisterBenchmark(("reformat_compact/quillmere/" + file.Name).c_str(),
                                 [f](benchmark::State& s) { ReformatOurs(s, *f, false); });
    benchmark::RegisterBenchmark(
        ("reformat_compact/rapidjson/" + file.Name).c_str(),
        [f](benchmark::State& s) { ReformatRapidJson<RapidWriter>(s, *f); });
    benchmark::RegisterBenchmark(("reformat_indented/quillmere/" + file.Name).c_str(),
                                 [f](benchmark::State& s) { ReformatOurs(s, *f, true); });
    benchmark::RegisterBenchmark(
        ("reformat_indented/rapidjson/" + file.Name).c_str(),
        [f](benchmark::State& s) { ReformatRapidJson<RapidPrettyWriter>(s, *f); });
    benchmark::RegisterBenchmark(("format_json/quillmere/" + file.Name).c_str(),
                                 [f](benchmark::State& s) { FormatOurs(s, *f); });
    benchmark::RegisterBenchmark(("minify_json/quillmere/" + file.Name).c_str(),
                                 [f](benchmark::State& s) { MinifyOurs(s, *f); });
  }
  // Linearity: the same operations on documents of about 10 and 100 MB built from the
  // corpus; linear work shows the same throughput on both.
  for (const std::size_t megabytes : {10, 100}) {
    // LargeDocument builds a document of about this many megabytes from the corpus.
    const TPerfFile* large = &quillmere::bench::LargeDocument(megabytes);
    const std::string size = "/" + large->Name;
    // The iteration count is fixed at 10 for 10 MB and 2 for 100 MB, so the large runs end in
    // bounded time, and times are shown in milliseconds.
    const auto add = [&](const std::string& name, auto body) {
      benchmark::RegisterBenchmark(("linearity/" + name + size).c_str(), body)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(megabytes == 10 ? 10 : 2);
    };
    // The lambdas copy the pointer large, so they stay valid after this loop iteration ends.
    add("reformat_compact", [large](benchmark::State& s) { ReformatOurs(s, *large, false); });
    add("reformat_indented", [large](benchmark::State& s) { ReformatOurs(s, *large, true); });
    add("format_json", [large](benchmark::State& s) { FormatOurs(s, *large); });
    add("minify_json", [large](benchmark::State& s) { MinifyOurs(s, *large); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Flags are checked before registration here; filtering still applies because it happens only in
  // RunSpecifiedBenchmarks.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
