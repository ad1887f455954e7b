// appendJsonString against nlohmann-json's public interface (a value made and dumped for
// each string) on the strings of a field capture's records: why the tool's JSON goes
// through a serializer of nlohmann-json's kept for each thread rather than dump().
//
//   build/default/bin/json_string_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bootrom.h"
#include "console_corpus.h"
#include "json_string.h"

namespace {

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::ParsedMessage;

std::vector<std::string> linesOf(const std::string& capture) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < capture.size();) {
    const std::size_t end = std::min(capture.find('\n', at), capture.size());
    lines.push_back(capture.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The texts and type names of the records of a corpus: 0, a field capture (mostly
// ASCII); 1, the differential lines (near-misses, random bytes, lines of many kilobytes).
std::vector<std::string> textsOf(int corpusKind) {
  zib::telvik::quon::testing::ConsoleCorpus corpus(42);
  const std::vector<std::string> lines =
      corpusKind == 0 ? linesOf(corpus.fieldCapture(200000)) : corpus.differentialLines(20000);
  std::vector<std::string> out;
  std::list<ParsedMessage> records;
  for (const std::string& line : lines) {
    records.clear();
    Bootrom::parseLine(line, records, false);
    for (const ParsedMessage& record : records) {
      out.push_back(Bootrom::typeName(record.type));
      out.insert(out.end(), record.submatches.begin(), record.submatches.end());
    }
  }
  return out;
}

const std::vector<std::string>& recordTexts(int corpusKind) {
  static const std::vector<std::string> texts[] = {textsOf(0), textsOf(1)};
  return texts[corpusKind];
}

void JsonString_Tool(benchmark::State& state) {
  const std::vector<std::string>& texts = recordTexts(static_cast<int>(state.range(0)));
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    for (const std::string& text : texts) bootrom_classify::appendJsonString(out, text);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void JsonString_PublicDump(benchmark::State& state) {
  using Json = nlohmann::json;
  const std::vector<std::string>& texts = recordTexts(static_cast<int>(state.range(0)));
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    for (const std::string& text : texts) {
      out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(JsonString_Tool)->Arg(0)->Arg(1);
BENCHMARK(JsonString_PublicDump)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
