// Document speed and size: parsing into a document and writing it back, ours against the
// DOM libraries users would pick instead (RapidJSON, Boost.JSON, nlohmann/json, simdjson,
// Qt's QJsonDocument), on the performance corpus held in memory.
//
// Areas (benchmark names <area>/<implementation>/<file>, throughput in bytes of the UTF-8
// file per second, whatever the text's form):
//   parse_utf8         UTF-8 text into a document (ours transcodes every string to UTF-16)
//   parse_utf16        ours from UTF-16 text; the peers as in parse_utf8, except RapidJSON,
//                      which parses UTF-8 into its UTF-16 DOM (the same kind of work)
//   tojson_compact     ours to a UTF-16 string; the peers' compact writers
//   tojson_indented    ours indented to a UTF-16 string; the peers' pretty writers
//   toutf8json_compact ours compact to UTF-8 text; the peers' compact writers
// memory/<implementation>/<file> reports the bytes the parsed document holds on the heap
// (malloc statistics around the parse) over the file's bytes, as the counter "ratio".
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <simdjson.h>
#include <boost/json.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#if __has_include(<QtCore/QJsonDocument>)
#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#define QUILLMERE_BENCH_QT 1
#endif

#include "bench_support.h"
#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_object.h"

namespace {

using quillmere::bench::TPerfFile;
using quillmere::json::TJsonBaseObject;

using RapidUtf16Document =
    rapidjson::GenericDocument<rapidjson::UTF16<>, rapidjson::MemoryPoolAllocator<>>;

// Cuts the name at its last dot ("twitter.json" gives "twitter"); with no dot, rfind returns npos
// and substr keeps the whole name.
std::string Stem(const std::string& name) {
  return name.substr(0, name.rfind('.'));
}

// Throughput is iterations times the UTF-8 size, even for UTF-16 input and for writers, so every
// area's bytes per second compare directly: 200 iterations over a 500,000-byte file report
// 100,000,000 bytes.
void SetThroughput(benchmark::State& state, const TPerfFile& file) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.Utf8.size()));
}

// ---------------------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------------------

void ParseOursUtf8(benchmark::State& state, const TPerfFile& file) {
  for (auto _ : state) {
    // The document is built and destroyed inside each iteration, so the timing includes freeing
    // it.
    auto doc = TJsonBaseObject::ParseUtf8(file.Utf8);
    benchmark::DoNotOptimize(doc.get());
  }
  SetThroughput(state, file);
}

void ParseOursUtf16(benchmark::State& state, const TPerfFile& file) {
  for (auto _ : state) {
    // The UTF-16 copy of the file is read as it is; its bytes differ from the UTF-8 size used for
    // throughput.
    auto doc = TJsonBaseObject::Parse(std::u16string_view(file.Utf16));
    benchmark::DoNotOptimize(doc.get());
  }
  SetThroughput(state, file);
}

void ParseRapidJson(benchmark::State& state, const TPerfFile& file) {
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse(file.Utf8.data(), file.Utf8.size());
    // A rejected input marks the run as failed, so an error path is never reported as a parse
    // time.
    if (doc.HasParseError()) state.SkipWithError("RapidJSON rejected the input");
    benchmark::DoNotOptimize(&doc);
  }
  SetThroughput(state, file);
}

void ParseRapidJsonUtf16(benchmark::State& state, const TPerfFile& file) {
  for (auto _ : state) {
    RapidUtf16Document doc;
    // The template arguments name UTF-8 as the source encoding while the document type stores
    // UTF-16, so every string is transcoded during the parse.
    doc.Parse<0, rapidjson::UTF8<>>(file.Utf8.data(), file.Utf8.size());
    if (doc.HasParseError()) state.SkipWithError("RapidJSON rejected the input");
    benchmark::DoNotOptimize(&doc);
  }
  SetThroughput(state, file);
}

// Boost.JSON stops at depth 32 unless told otherwise; the other libraries read far deeper.
boost::json::value BoostParse(const std::string& text) {
  boost::json::parse_options options;
  // The limit is raised far beyond any corpus document, so deep files are not rejected by
  // Boost.JSON alone.
  options.max_depth = 100000;
  return boost::json::parse(text, {}, options);
}

void ParseBoostJson(benchmark::State& state, const TPerfFile& file) {
  for (auto _ : state) {
    boost::json::value doc = BoostParse(file.Utf8);
    benchmark::DoNotOptimize(&doc);
  }
  SetThroughput(state, file);
}

void ParseNlohmann(benchmark::State& state, const TPerfFile& file) {
  for (auto _ : state) {
    nlohmann::json doc = nlohmann::json::parse(file.Utf8);
    benchmark::DoNotOptimize(&doc);
  }
  SetThroughput(state, file);
}

void ParseSimdjson(benchmark::State& state, const TPerfFile& file) {
  // The parser is reused across iterations, so its internal buffers are allocated once;
  // padded_string copies the text once, outside the loop, into the padded buffer simdjson reads.
  simdjson::dom::parser parser;
  const simdjson::padded_string text(file.Utf8);
  for (auto _ : state) {
    simdjson::dom::element doc;
    if (parser.parse(text).get(doc) != simdjson::SUCCESS) {
      state.SkipWithError("simdjson rejected the input");
    }
    benchmark::DoNotOptimize(&doc);
  }
  SetThroughput(state, file);
}

#ifdef QUILLMERE_BENCH_QT
void ParseQt(benchmark::State& state, const TPerfFile& file) {
  // fromRawData wraps the bytes without copying them, so file.Utf8 has to outlive text and no copy
  // is timed.
  const QByteArray text =
      QByteArray::fromRawData(file.Utf8.data(), static_cast<qsizetype>(file.Utf8.size()));
  for (auto _ : state) {
    QJsonDocument doc = QJsonDocument::fromJson(text);
    if (doc.isNull()) state.SkipWithError("QJsonDocument rejected the input");
    benchmark::DoNotOptimize(&doc);
  }
  SetThroughput(state, file);
}
#endif

// ---------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------

void ToJsonOurs(benchmark::State& state, const TPerfFile& file, bool compact) {
  // Parsed once before the loop, so only the writing is timed.
  auto doc = TJsonBaseObject::ParseUtf8(file.Utf8);
  for (auto _ : state) {
    quillmere::json::TJsonString text = doc->ToJSON(compact);
    benchmark::DoNotOptimize(text.Data());
  }
  SetThroughput(state, file);
}

void ToUtf8JsonOurs(benchmark::State& state, const TPerfFile& file) {
  auto doc = TJsonBaseObject::ParseUtf8(file.Utf8);
  for (auto _ : state) {
    // The argument asks for compact output, which is what the toutf8json_compact area compares.
    std::string text = doc->ToUtf8JSON(true);
    benchmark::DoNotOptimize(text.data());
  }
  SetThroughput(state, file);
}

// TWriter is a template-template parameter taking a variadic list; the two aliases below give
// RapidJSON's Writer and PrettyWriter that form.
template <template <typename...> class TWriter>
void WriteRapidJson(benchmark::State& state, const TPerfFile& file) {
  rapidjson::Document doc;
  doc.Parse(file.Utf8.data(), file.Utf8.size());
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    // The buffer and writer are made inside the loop, so each iteration serialises into an empty
    // buffer.
    TWriter<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  SetThroughput(state, file);
}

template <typename... Ts>
using RapidWriter = rapidjson::Writer<Ts...>;
template <typename... Ts>
using RapidPrettyWriter = rapidjson::PrettyWriter<Ts...>;

void WriteBoostJson(benchmark::State& state, const TPerfFile& file) {
  const boost::json::value doc = BoostParse(file.Utf8);
  for (auto _ : state) {
    std::string text = boost::json::serialize(doc);
    benchmark::DoNotOptimize(text.data());
  }
  SetThroughput(state, file);
}

void WriteNlohmann(benchmark::State& state, const TPerfFile& file, bool compact) {
  const nlohmann::json doc = nlohmann::json::parse(file.Utf8);
  for (auto _ : state) {
    // The indented form uses one tab per nesting level.
    std::string text = compact ? doc.dump() : doc.dump(1, '\t');
    benchmark::DoNotOptimize(text.data());
  }
  SetThroughput(state, file);
}

void WriteSimdjson(benchmark::State& state, const TPerfFile& file) {
  simdjson::dom::parser parser;
  const simdjson::padded_string text(file.Utf8);
  simdjson::dom::element doc;
  // Parsed once; if simdjson rejects the text, the run is skipped before any timing.
  if (parser.parse(text).get(doc) != simdjson::SUCCESS) {
    state.SkipWithError("simdjson rejected the input");
    return;
  }
  for (auto _ : state) {
    std::string out = simdjson::to_string(doc);
    benchmark::DoNotOptimize(out.data());
  }
  SetThroughput(state, file);
}

#ifdef QUILLMERE_BENCH_QT
void WriteQt(benchmark::State& state, const TPerfFile& file, bool compact) {
  const QJsonDocument doc = QJsonDocument::fromJson(
      QByteArray::fromRawData(file.Utf8.data(), static_cast<qsizetype>(file.Utf8.size())));
  for (auto _ : state) {
    QByteArray text = doc.toJson(compact ? QJsonDocument::Compact : QJsonDocument::Indented);
    benchmark::DoNotOptimize(text.data());
  }
  SetThroughput(state, file);
}
#endif

// ---------------------------------------------------------------------------------------
// Memory held by a parsed document
// ---------------------------------------------------------------------------------------

std::size_t HeapInUse() {
  // mallinfo2 is glibc's heap statistic: uordblks counts bytes in arena chunks in use, hblkhd
  // bytes in blocks obtained by mmap.
  const struct mallinfo2 info = mallinfo2();
  // Both are summed because large allocations go to mmap and would be missed by uordblks alone.
  return info.uordblks + info.hblkhd;
}

// Parses once per iteration and reports the heap the document holds over the file size.
template <class Parse>
void Memory(benchmark::State& state, const TPerfFile& file, Parse parse) {
  double ratio = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    auto doc = parse();
    const std::size_t after = HeapInUse();
    // Each iteration's document is destroyed at its end, so the next before starts from the same
    // baseline; a parse that adds 3,000,000 bytes for a 1,000,000-byte file gives ratio 3.0.
    ratio = static_cast<double>(after - before) / static_cast<double>(file.Utf8.size());
    // parse has to return something with get(), which is why the RapidJSON and Qt documents below
    // are wrapped in unique_ptr.
    benchmark::DoNotOptimize(doc.get());
  }
  // Only the last iteration's ratio is reported.
  state.counters["ratio"] = ratio;
}

void RegisterAll() {
  for (const TPerfFile& file : quillmere::bench::PerfFiles()) {
    const TPerfFile* f = &file;
    const std::string name = Stem(file.Name);
    // The registered lambda copies f and body, since it runs after this loop has ended; name is
    // only read while the benchmark name is built here.
    auto add = [&](const std::string& area, const char* who, auto body) {
      benchmark::RegisterBenchmark((area + "/" + who + "/" + name).c_str(),
                                   [f, body](benchmark::State& s) { body(s, *f); });
    };
    using S = benchmark::State;
    using F = const TPerfFile&;
    for (const char* area : {"parse_utf8", "parse_utf16"}) {
      // In parse_utf16 only ours and RapidJSON switch to their UTF-16 variants; the other
      // libraries run the same UTF-8 parse in both areas.
      const bool utf16 = std::string(area) == "parse_utf16";
      add(area, "quillmere", utf16 ? ParseOursUtf16 : ParseOursUtf8);
      add(area, "rapidjson", utf16 ? ParseRapidJsonUtf16 : ParseRapidJson);
      add(area, "boostjson", ParseBoostJson);
      add(area, "nlohmann", ParseNlohmann);
      add(area, "simdjson", ParseSimdjson);
#ifdef QUILLMERE_BENCH_QT
      add(area, "qjson", ParseQt);
#endif
    }
    for (const bool compact : {true, false}) {
      const std::string area = compact ? "tojson_compact" : "tojson_indented";
      add(area, "quillmere", [compact](S& s, F input) { ToJsonOurs(s, input, compact); });
      // Boost.JSON's serialize and simdjson's to_string produce compact text only, so they appear
      // only in the compact area.
      if (compact) {
        add(area, "rapidjson", WriteRapidJson<RapidWriter>);
        add(area, "boostjson", WriteBoostJson);
        add(area, "simdjson", WriteSimdjson);
      } else {
        add(area, "rapidjson", WriteRapidJson<RapidPrettyWriter>);
      }
      add(area, "nlohmann", [compact](S& s, F input) { WriteNlohmann(s, input, compact); });
#ifdef QUILLMERE_BENCH_QT
      add(area, "qjson", [compact](S& s, F input) { WriteQt(s, input, compact); });
#endif
    }
    add("toutf8json_compact", "quillmere", ToUtf8JsonOurs);
    add("toutf8json_compact", "rapidjson", WriteRapidJson<RapidWriter>);
    add("toutf8json_compact", "boostjson", WriteBoostJson);
    add("toutf8json_compact", "nlohmann", [](S& s, F input) { WriteNlohmann(s, input, true); });
    add("toutf8json_compact", "simdjson", WriteSimdjson);
#ifdef QUILLMERE_BENCH_QT
    add("toutf8json_compact", "qjson", [](S& s, F input) { WriteQt(s, input, true); });
#endif

    add("memory", "quillmere", [](S& s, F input) {
      Memory(s, input, [&] { return TJsonBaseObject::ParseUtf8(input.Utf8); });
    });
    add("memory", "rapidjson", [](S& s, F input) {
      Memory(s, input, [&] {
        // The UTF-16 DOM is measured, because ours also stores its strings as UTF-16.
        auto doc = std::make_unique<RapidUtf16Document>();
        doc->Parse<0, rapidjson::UTF8<>>(input.Utf8.data(), input.Utf8.size());
        return doc;
      });
    });
#ifdef QUILLMERE_BENCH_QT
    add("memory", "qjson", [](S& s, F input) {
      Memory(s, input, [&] {
        // The QJsonDocument's data lives on the heap it shares, so the small wrapper object is not
        // what the counter measures.
        return std::make_unique<QJsonDocument>(QJsonDocument::fromJson(
            QByteArray::fromRawData(input.Utf8.data(), static_cast<qsizetype>(input.Utf8.size()))));
      });
    });
#endif
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  // Leftover flags that Initialize did not recognise end the program with status 1 before anything
  // runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
