// libFuzzer target over the whole chunking request, chunk_text. The input's last bytes choose the
// request (chunk_size, overlap, granularity, model, return_vectors and up to eight rules of any
// node type, punishment functions and scales from 0 to 2^64 - 1); the bytes before them are the
// text, made valid UTF-8 as a Python str always is (each byte that begins no well-formed sequence
// becomes U+FFFD). A request must either fail with one of the failures that chunk_text states or
// give chunks that tile the text within its limits, with the vectors exactly when asked for:
// anything else (another failure, another exception, a broken result, a sanitizer report) stops
// the fuzzer. chunk_size stays below 1,000 or near 2^64, so that a request costs at most a few
// milliseconds on the texts of -max_len=4096 that tools/fuzz.sh gives.
// Build and run with tools/fuzz.sh chunking_request.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "chunk_optimiser/chunking_request.h"
#include "core/errors.h"
#include "core/node_type.h"
#include "rule_manager/punishments.h"
#include "unicode/unicode.h"

namespace {

using velmic::chunk_optimiser::ChunkingRequest;
using velmic::chunk_optimiser::ChunkingResult;
using velmic::rule_manager::rules::Rule;

constexpr std::string_view kGranularities[] = {
    "characters", "tokens", "", "Tokens", "bytes", std::string_view("tokens\0", 7)};
// Each encoding by a name or a prefix, and names that select none.
constexpr std::string_view kModels[] = {"gpt-4o-mini",
                                        "gpt-4",
                                        "text-davinci-003",
                                        "gpt2",
                                        "gpt-4o",
                                        "gpt-oss-20b",
                                        "gpt-3.5-turbo-16k",
                                        "text-davinci-edit-001",
                                        "gpt-4.5",
                                        "no-such-model",
                                        "",
                                        std::string_view("gpt-4\0o", 7)};
constexpr std::string_view kPunishments[] = {"const", "linear", "triangular", "reverse_linear",
                                             "inverse_triangular"};

std::uint64_t pick_scale(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return 0;
    case 1:
      return input.ConsumeIntegralInRange<std::uint64_t>(0, 1000);
    case 2:
      return UINT64_MAX - input.ConsumeIntegralInRange<std::uint64_t>(0, 2);
    default:
      return input.ConsumeIntegral<std::uint64_t>();
  }
}

Rule pick_rule(FuzzedDataProvider& input) {
  using velmic::rule_manager::punishments::lookup_punishment;
  Rule rule{};
  rule.nodetype = input.ConsumeIntegralInRange<std::uint8_t>(0, velmic::kNodeTypeCount - 1);
  rule.on_punishment = *lookup_punishment(input.PickValueInArray(kPunishments));
  rule.on_scale = pick_scale(input);
  rule.off_punishment = *lookup_punishment(input.PickValueInArray(kPunishments));
  rule.off_scale = pick_scale(input);
  return rule;
}

std::string valid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::uint32_t length = velmic::unicode::utf8_sequence_length(bytes, pos);
    text.append(length == 0 ? "\xEF\xBF\xBD" : bytes.substr(pos, length));
    pos += length == 0 ? 1 : length;
  }
  return text;
}

// Whether `message` is one of the failures that chunk_text states for a text below 4 GiB.
bool is_stated_failure(const std::string& message) {
  return message == "assertion failed: !punishments.is_empty()" ||
         message == "assertion failed: n > 0" || message == "Invalid UTF-8 slice" ||
         message == "granularity must be either 'characters' or 'tokens'" ||
         message.starts_with("invalid model or tokenizer selected: No tokenizer found for model ");
}

void require(bool condition) {
  if (!condition) std::abort();
}

// The chunks tile the text in order, each a copy of its range, with starts and ends at character
// boundaries; under "characters" every chunk keeps to chunk_size and overlap in bytes.
void check_chunks(const ChunkingRequest& request, const ChunkingResult& result) {
  const std::string_view text = request.text;
  const auto& chunks = result.chunks;
  require(!chunks.empty() && chunks.front().start_index == 0 &&
          chunks.back().end_index == text.size());
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    const auto& chunk = chunks[k];
    require(chunk.start_index <= chunk.end_index && chunk.end_index <= text.size());
    require(velmic::unicode::is_char_boundary(text, chunk.start_index) &&
            velmic::unicode::is_char_boundary(text, chunk.end_index));
    require(chunk.text == text.substr(chunk.start_index, chunk.end_index - chunk.start_index));
    if (k + 1 == chunks.size()) break;
    const std::uint64_t next = chunks[k + 1].start_index;
    require(chunk.start_index < next && next <= chunk.end_index);
    if (request.granularity == "characters") {
      require(next - chunk.start_index <= request.chunk_size);
      require(chunk.end_index - next <= request.overlap);
    }
  }
}

// The vectors are there exactly when asked for: one punishment a byte, the wrapping sum of one
// row a rule.
void check_vectors(const ChunkingRequest& request, const ChunkingResult& result) {
  require(result.punishments.has_value() == request.return_vectors &&
          result.punishment_breakdown.has_value() == request.return_vectors);
  if (!request.return_vectors) return;
  const std::size_t rule_count = request.rules ? request.rules->size() : 13;
  require(result.punishment_breakdown->size() == rule_count);
  for (const auto& row : *result.punishment_breakdown) require(row.size() == request.text.size());
  require(result.punishments->size() == request.text.size());
  for (std::size_t i = 0; i < request.text.size(); ++i) {
    std::uint64_t sum = 0;
    for (const auto& row : *result.punishment_breakdown) sum += row[i];
    require((*result.punishments)[i] == sum);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  ChunkingRequest request;
  const auto flags = input.ConsumeIntegral<std::uint8_t>();
  request.chunk_size = (flags & 1) != 0
                           ? UINT64_MAX - input.ConsumeIntegralInRange<std::uint64_t>(0, 3)
                           : input.ConsumeIntegralInRange<std::uint64_t>(0, 999);
  request.overlap = (flags & 2) != 0 ? input.ConsumeIntegral<std::uint64_t>()
                                     : input.ConsumeIntegralInRange<std::uint64_t>(0, 40);
  request.granularity = input.PickValueInArray(kGranularities);
  request.model = input.PickValueInArray(kModels);
  request.return_vectors = (flags & 4) != 0;
  std::vector<Rule> rules;
  if ((flags & 8) != 0) {
    rules.resize(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (Rule& rule : rules) rule = pick_rule(input);
    request.rules = rules;
  }
  const std::string text = valid_utf8(input.ConsumeRemainingBytesAsString());
  request.text = text;

  ChunkingResult result;
  try {
    result = velmic::chunk_optimiser::chunk_text(request);
  } catch (const velmic::Failure& failure) {
    require(is_stated_failure(failure.message()));
    return 0;
  }
  check_chunks(request, result);
  check_vectors(request, result);
  return 0;
}
