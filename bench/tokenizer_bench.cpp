// Tokenizer figures, printed beside the reference package measured in the same run:
// - encode_ordinary throughput over the texts of real-documents.jsonl (6.3 MB) for o200k_base
//   and cl100k_base, single-threaded, best of 5 passes; the reference's (npm tiktoken@1.0.22
//   under Node.js, bench/tokenizer_reference.mjs) when node and the package are at hand;
// - long runs without spaces (one letter, base64) at two lengths: linear time shows as equal MB/s;
// - the cost of getting the tokenizer for "gpt-4o-mini";
// - one whole ChunkOptimiser (new_ and optimise_chunks) over a 200-byte text.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "chunk_optimiser/chunk_optimiser.h"
#include "markdown_fixtures.h"
#include "tokenizer/core_bpe.h"
#include "tokenizer/model_table.h"

namespace {

using velmic::tokenizer::CoreBPE;
using velmic::tokenizer::Encoding;

using Clock = std::chrono::steady_clock;

// Elapsed wall time on the steady clock, in seconds as a double.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Best time of `passes` runs of work().
template <typename Work>
double best_seconds(int passes, Work work) {
  // Starts far above any real timing so the first pass always replaces it. With passes = 0 this
  // value is returned unchanged.
  double best = 1e300;
  for (int pass = 0; pass < passes; ++pass) {
    const auto start = Clock::now();
    work();
    // Keeps the minimum, the least disturbed pass, rather than an average.
    best = std::min(best, seconds_since(start));
  }
  return best;
}

// Total bytes over all texts divided by the best of five passes, in units of 10^6 bytes. For
// example, 6.3 MB in 0.05 s gives 126 MB/s.
double encode_megabytes_per_second(const CoreBPE& bpe, const std::vector<std::string>& texts) {
  std::size_t bytes = 0;
  for (const auto& text : texts) bytes += text.size();
  const double seconds = best_seconds(5, [&] {
    for (const auto& text : texts) benchmark::DoNotOptimize(bpe.encode_ordinary(text).data());
  });
  return static_cast<double>(bytes) / seconds / 1e6;
}

// "ENCODING MB/s" lines of the reference script, or nothing when it cannot run.
std::map<std::string, std::string> reference_figures() {
  std::map<std::string, std::string> figures;
  // Passes both encoding names to the reference script. stderr is discarded, so a missing node or
  // package shows up only as no output.
  const std::string command =
      "node " VELMIC_SOURCE_DIR "/bench/tokenizer_reference.mjs o200k_base cl100k_base 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  // Without a pipe the map stays empty, and every encoding is later printed as unavailable.
  if (!pipe) return figures;
  char name[64];
  char value[64];
  while (std::fscanf(pipe, "%63s %63s", name, value) == 2) figures[name] = value;
  pclose(pipe);
  return figures;
}

}  // namespace

int main() {
  std::vector<std::string> texts;
  for (auto& document : velmic::bench::read_markdown_fixtures(
           VELMIC_SOURCE_DIR "/tests/data/markdown/real-documents.jsonl")) {
    texts.push_back(std::move(document.text));
  }

  std::printf("encode_ordinary over real-documents.jsonl, MB/s (10^6 bytes/s), one thread:\n");
  // Runs the reference script once, before our own encodings are timed. Its figures are then
  // looked up by encoding name.
  const auto reference = reference_figures();
  for (const Encoding encoding : {Encoding::O200kBase, Encoding::Cl100kBase}) {
    const std::string name(velmic::tokenizer::encoding_name(encoding));
    const double ours = encode_megabytes_per_second(velmic::tokenizer::core_bpe(encoding), texts);
    const auto theirs = reference.find(name);
    std::printf(
        "  %-12s velmic %7.1f   npm tiktoken %s\n", name.c_str(), ours,
        theirs == reference.end() ? "(node or the package unavailable)" : theirs->second.c_str());
  }

  std::printf("long runs without spaces, o200k_base, MB/s:\n");
  const CoreBPE& o200k = velmic::tokenizer::core_bpe(Encoding::O200kBase);
  // Two lengths ten times apart. Equal MB/s at both lengths means encoding takes linear time.
  for (const std::size_t length : {100000u, 1000000u}) {
    std::string letters(length, 'a');
    std::string blob;
    // A fixed-seed xorshift generator, so the base64-alphabet blob is the same on every run. state
    // % 64 picks one of the 64 alphabet characters.
    std::uint32_t state = 12345;
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < length; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      blob += alphabet[state % 64];
    }
    // The pairs hold pointers, so the two long strings are not copied.
    const std::pair<const char*, const std::string*> runs[] = {{"one letter", &letters},
                                                               {"base64", &blob}};
    for (const auto& run : runs) {
      const std::string& text = *run.second;
      const double seconds =
          best_seconds(3, [&] { benchmark::DoNotOptimize(o200k.encode_ordinary(text).data()); });
      std::printf("  %-10s %8zu bytes: %7.1f\n", run.first, length,
                  static_cast<double>(length) / seconds / 1e6);
    }
  }

  // Averages ten million lookups. For example, 0.2 s in total gives 0.2 / 10^7 × 10^9 = 20 ns per
  // lookup.
  constexpr int kLookups = 10'000'000;
  const double lookup_seconds = best_seconds(3, [&] {
    for (int i = 0; i < kLookups; ++i) {
      std::string_view model = "gpt-4o-mini";
      // Passing the model name through DoNotOptimize stops the compiler from treating it as a
      // constant and lifting the lookup out of the loop.
      benchmark::DoNotOptimize(model);
      benchmark::DoNotOptimize(&velmic::tokenizer::get_bpe_from_model(model));
    }
  });
  std::printf("get_bpe_from_model(\"gpt-4o-mini\"): %.1f ns\n", lookup_seconds / kLookups * 1e9);

  const std::string text =
      "# Notes\n\nThe quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor "
      "jugs!\n\n- one item\n- two items, naïve café\n\nSphinx of black quartz, judge my vow; "
      "done.\n\nSee [the guide](https://example.com).\n";
  velmic::rule_manager::PunishmentVector vector;
  // Synthetic punishments, one per byte of text, in the range 0 to 16. For example, i = 1 gives 31
  // % 17 = 14. They are not derived from a parse.
  for (std::size_t i = 0; i < text.size(); ++i) vector.punishments.push_back((i * 31) % 17);
  constexpr int kRequests = 100'000;
  for (const bool use_tokens : {false, true}) {
    const double seconds = best_seconds(3, [&] {
      for (int i = 0; i < kRequests; ++i) {
        // Construction is inside the loop, so each request pays for new_ as well as
        // optimise_chunks.
        const auto optimiser =
            velmic::chunk_optimiser::ChunkOptimiser::new_(text, vector, "gpt-4o-mini");
        benchmark::DoNotOptimize(
            optimiser.optimise_chunks(use_tokens ? 10 : 50, use_tokens).data());
      }
    });
    // Time per request in microseconds: the best pass divided by 100,000 requests, times 10^6.
    std::printf("ChunkOptimiser new_ + optimise_chunks, %zu-byte text, %s: %.2f us\n", text.size(),
                use_tokens ? "tokens, chunk_size 10" : "characters, chunk_size 50",
                seconds / kRequests * 1e6);
  }
  return 0;
}
