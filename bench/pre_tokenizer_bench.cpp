// Pre-tokenizer throughput (bytes/s) over the 282 documents of real-documents.jsonl, one
// benchmark per split pattern.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "markdown_fixtures.h"
#include "tokenizer/pre_tokenizer.h"

namespace {

using velmic::tokenizer::SplitPattern;

const std::vector<std::string>& documents() {
  // The file is read only on the first call, because function-local statics are initialised once.
  // The expected nodes are dropped and only the texts are kept.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    for (auto& document :
         velmic::bench::read_markdown_fixtures(VELMIC_TEST_DATA "/markdown/real-documents.jsonl"))
      out.push_back(std::move(document.text));
    return out;
  }();
  return texts;
}

void BM_PreTokenize(benchmark::State& state, SplitPattern pattern) {
  const std::vector<std::string>& texts = documents();
  std::int64_t bytes = 0;
  // The vector is shared across texts and iterations. clear() empties it but keeps its capacity,
  // so each call starts empty.
  std::vector<std::uint32_t> piece_ends;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      piece_ends.clear();
      velmic::tokenizer::pre_tokenize(pattern, text, piece_ends);
      // Keeps the result observable so the pre_tokenize call cannot be optimised away.
      benchmark::DoNotOptimize(piece_ends.data());
      // Counts every byte of every iteration. SetBytesProcessed turns the total into the
      // bytes-per-second figure.
      bytes += static_cast<std::int64_t>(text.size());
    }
  }
  state.SetBytesProcessed(bytes);
}

// One registration per split pattern. The capture name is appended to the benchmark name, e.g.
// BM_PreTokenize/r50k.
BENCHMARK_CAPTURE(BM_PreTokenize, r50k, SplitPattern::R50k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreTokenize, cl100k, SplitPattern::Cl100k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreTokenize, o200k, SplitPattern::O200k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
