// What the console mode's text units cost per line, beside what the line costs anyway.
//
// Lines/*: removeTerminalControls on the lines of a generated field capture (no ESC, no
// backspace: the common case), against one memchr for ESC over the same lines (the
// floor) and against classifying them (Bootrom::parseLine); then on the same lines
// recorded from a terminal (a bold time stamp in front of each), against only copying
// them. Batch/*: the capture as one batch of lines, against one memchr for ESC over it.
// Decode/*: TextDecoder on the capture as plain bytes and as UTF-16LE, against
// copying the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "bootrom.h"
#include "console_corpus.h"
#include "terminal_controls.h"
#include "text_encoding.h"

namespace {

using bootrom_classify::removeTerminalControls;
using bootrom_classify::TextDecoder;
using zib::telvik::quon::Bootrom;
using zib::telvik::quon::ParsedMessage;
using zib::telvik::quon::testing::ConsoleCorpus;

constexpr std::size_t kLines = 4000;

const std::string& capture() {
  static const std::string text = ConsoleCorpus(1).fieldCapture(kLines);
  return text;
}

std::vector<std::string> linesOf(const std::string& text, const std::string& before,
                                 const std::string& after) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(before + line + after);
  return lines;
}

const std::vector<std::string>& cleanLines() {
  static const std::vector<std::string> lines = linesOf(capture(), "", "");
  return lines;
}

const std::vector<std::string>& terminalLines() {
  static const std::vector<std::string> lines =
      linesOf(capture(), "\x1b[1m[2026-12-23T10:44:59.984] \x1b[0m", "\r");
  return lines;
}

std::int64_t bytesOf(const std::vector<std::string>& lines) {
  std::int64_t bytes = 0;
  for (const std::string& line : lines) bytes += static_cast<std::int64_t>(line.size());
  return bytes;
}

template <typename PerLine>
void overLines(benchmark::State& state, const std::vector<std::string>& lines, PerLine perLine) {
  std::vector<std::string> work = lines;
  for (auto _ : state) {
    for (std::string& line : work) perLine(line);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
  state.SetBytesProcessed(state.iterations() * bytesOf(lines));
}

void BM_RemoveClean(benchmark::State& state) {
  overLines(state, cleanLines(), [](std::string& line) { removeTerminalControls(line); });
}

void BM_MemchrClean(benchmark::State& state) {
  overLines(state, cleanLines(), [](std::string& line) {
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): memchr searches bytes, no string
    benchmark::DoNotOptimize(std::memchr(line.data(), 0x1b, line.size()));
  });
}

void BM_ParseLineClean(benchmark::State& state) {
  std::list<ParsedMessage> records;
  overLines(state, cleanLines(), [&records](std::string& line) {
    Bootrom::parseLine(line, records, false);
    records.clear();
  });
}

void BM_RemoveTerminal(benchmark::State& state) {
  std::string scratch;
  const std::vector<std::string>& lines = terminalLines();
  overLines(state, lines, [&scratch, it = lines.begin(), &lines](std::string&) mutable {
    scratch.assign(*it);
    removeTerminalControls(scratch);
    benchmark::DoNotOptimize(scratch.data());
    if (++it == lines.end()) it = lines.begin();
  });
}

void BM_CopyTerminal(benchmark::State& state) {
  std::string scratch;
  const std::vector<std::string>& lines = terminalLines();
  overLines(state, lines, [&scratch, it = lines.begin(), &lines](std::string&) mutable {
    scratch.assign(*it);
    benchmark::DoNotOptimize(scratch.data());
    if (++it == lines.end()) it = lines.begin();
  });
}

// The whole capture as one batch of lines, as the tool reads it.
void BM_RemoveFromLinesClean(benchmark::State& state) {
  std::string batch = capture();
  for (auto _ : state) {
    bootrom_classify::removeTerminalControlsFromLines(batch);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLines));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batch.size()));
}

void BM_MemchrBatchClean(benchmark::State& state) {
  const std::string& batch = capture();
  for (auto _ : state) {
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): memchr searches bytes, no string
    benchmark::DoNotOptimize(std::memchr(batch.data(), 0x1b, batch.size()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLines));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batch.size()));
}

std::string utf16le(const std::string& ascii) {
  std::string out = "\xff\xfe";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// The input in reads of 64 KiB, as a file is read.
void decodeInReads(benchmark::State& state, const std::string& input) {
  constexpr std::size_t kRead = 1 << 16;
  std::string scratch;
  for (auto _ : state) {
    TextDecoder decoder(nullptr);
    for (std::size_t at = 0; at < input.size(); at += kRead) {
      benchmark::DoNotOptimize(decoder.decode(std::string_view(input).substr(at, kRead), scratch));
    }
    benchmark::DoNotOptimize(decoder.finish(scratch));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

void BM_DecodeBytes(benchmark::State& state) { decodeInReads(state, capture()); }

void BM_DecodeUtf16(benchmark::State& state) {
  static const std::string input = utf16le(capture());
  decodeInReads(state, input);
}

void BM_CopyUtf16(benchmark::State& state) {
  static const std::string input = utf16le(capture());
  std::string copy;
  for (auto _ : state) {
    copy.assign(input);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

#define KELS_CONSOLE_BENCHMARK(function, name) \
  BENCHMARK(function)->Name(name)->Repetitions(5)->ReportAggregatesOnly(true)

KELS_CONSOLE_BENCHMARK(BM_RemoveClean, "Lines/removeTerminalControls_clean");
KELS_CONSOLE_BENCHMARK(BM_MemchrClean, "Lines/memchr_ESC_clean");
KELS_CONSOLE_BENCHMARK(BM_ParseLineClean, "Lines/parseLine_clean");
KELS_CONSOLE_BENCHMARK(BM_RemoveFromLinesClean, "Batch/removeTerminalControlsFromLines_clean");
KELS_CONSOLE_BENCHMARK(BM_MemchrBatchClean, "Batch/memchr_ESC_clean");
KELS_CONSOLE_BENCHMARK(BM_RemoveTerminal, "Lines/copy_and_removeTerminalControls_stamped");
KELS_CONSOLE_BENCHMARK(BM_CopyTerminal, "Lines/copy_stamped");
KELS_CONSOLE_BENCHMARK(BM_DecodeBytes, "Decode/bytes");
KELS_CONSOLE_BENCHMARK(BM_DecodeUtf16, "Decode/utf16le");
KELS_CONSOLE_BENCHMARK(BM_CopyUtf16, "Decode/copy_utf16le");

}  // namespace

BENCHMARK_MAIN();
