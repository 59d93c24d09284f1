// Throughput of the punishment vector and of the two cheapest-path passes.
//
// The corpus: the README-style documents of tests/data/markdown/real-documents.jsonl, repeated
// until the text reaches 10 MiB. Its node ranges are those MdParser::parse gives, with the tree
// lists taken from the fixtures' expected trees (what the Markdown layer returns for each
// document), so the figures do not depend on how far the parser has come.
//
// Printed figures: MB/s of build_punishment_vector with the 13 built-in rules (without and with
// the breakdown, and once on a short document, where fixed costs per call show); the backward
// scan and the window minimum over the first 1,000,000 punishments of the corpus for n = 100,
// 1,000 and 10,000, followed by the ratio of their times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "chunk_optimiser/dynamic_programing.h"
#include "markdown_fixtures.h"
#include "md_parser/md_parser.h"
#include "rule_manager/rule_manager.h"

namespace velmic::bench {
namespace {

constexpr std::size_t kCorpusBytes = std::size_t{10} << 20;
constexpr std::size_t kPathLength = 1'000'000;

struct Corpus {
  std::string text;
  md_parser::NodeRanges ranges;
  std::vector<std::uint64_t> punishments;
};

Corpus build_corpus() {
  const std::vector<FixtureDocument> documents =
      read_markdown_fixtures(VELMIC_TEST_DATA "/markdown/real-documents.jsonl");
  Corpus corpus;
  std::vector<FixtureNode> nodes;
  while (corpus.text.size() < kCorpusBytes) {
    for (const FixtureDocument& document : documents) {
      const auto base = static_cast<std::uint32_t>(corpus.text.size());
      corpus.text += document.text;
      for (FixtureNode node : document.nodes)
        nodes.push_back({node.kind, base + node.start, base + node.end});
      if (corpus.text.size() >= kCorpusBytes) break;
    }
  }
  corpus.ranges = md_parser::MdParser::parse(corpus.text);
  for (std::size_t kind = 1; kind < kTreeNodeKindCount; ++kind)
    corpus.ranges.ranges_by_type[kind].clear();
  for (const FixtureNode& node : nodes)
    corpus.ranges.ranges_by_type[node.kind].push_back({node.start, node.end});
  corpus.ranges.deduplicate_ranges();
  corpus.punishments = rule_manager::RuleManager::build_punishment_vector(
                           corpus.ranges, corpus.text.size(), std::nullopt, false)
                           .punishments;
  return corpus;
}

const Corpus& corpus() {
  static const Corpus built = build_corpus();
  return built;
}

void BM_BuildPunishmentVector(benchmark::State& state) {
  const Corpus& c = corpus();
  const bool return_vectors = state.range(0) != 0;
  for (auto _ : state) {
    rule_manager::PunishmentVector vector = rule_manager::RuleManager::build_punishment_vector(
        c.ranges, c.text.size(), std::nullopt, return_vectors);
    benchmark::DoNotOptimize(vector.punishments.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.text.size()));
  state.SetLabel(return_vectors ? "with breakdown" : "without breakdown");
}
BENCHMARK(BM_BuildPunishmentVector)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One call on a short document, where fixed costs per call show.
void BM_BuildPunishmentVectorShortText(benchmark::State& state) {
  const std::string text =
      "# Notes\n\nChunking splits a *Markdown* document at places that follow its structure. "
      "Each chunk fits the limit.\n\n- one item\n- another item with `code`\n- and a "
      "[link](https://example.org/chunks) too!!!\n";
  const md_parser::NodeRanges ranges = md_parser::MdParser::parse(text);
  for (auto _ : state) {
    rule_manager::PunishmentVector vector = rule_manager::RuleManager::build_punishment_vector(
        ranges, text.size(), std::nullopt, false);
    benchmark::DoNotOptimize(vector.punishments.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BuildPunishmentVectorShortText);

std::span<const std::uint64_t> path_punishments() {
  return std::span(corpus().punishments).first(kPathLength);
}

using PathPass = std::vector<std::uint64_t> (*)(std::span<const std::uint64_t>, std::uint64_t,
                                                std::span<const bool>);

void BM_CheapestPath(benchmark::State& state, PathPass pass) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(pass(path_punishments(), n, {}));
}
BENCHMARK_CAPTURE(BM_CheapestPath, backward_scan, &chunk_optimiser::cheapest_path_by_backward_scan)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheapestPath, window_minimum,
                  &chunk_optimiser::cheapest_path_by_window_minimum)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// The console report, remembering each run's time per iteration for the ratios at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      seconds_[run.benchmark_name()] =
          run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double seconds(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? 0.0 : found->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace velmic::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  velmic::bench::corpus();  // Built before any timing.
  velmic::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* n : {"100", "1000", "10000"}) {
    const double scan = reporter.seconds(std::string("BM_CheapestPath/backward_scan/") + n);
    const double window = reporter.seconds(std::string("BM_CheapestPath/window_minimum/") + n);
    if (scan > 0 && window > 0) {
      std::printf(
          "L = %zu, n = %s: window minimum %.2f ms, backward scan %.1f ms, %.0f times faster\n",
          velmic::bench::kPathLength, n, window * 1e3, scan * 1e3, scan / window);
    }
  }
  benchmark::Shutdown();
  return 0;
}
