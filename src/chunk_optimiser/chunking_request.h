// One chunking request from text to chunks, without Python: the structure walk, the punishment
// vector, the choice of chunk starts and the cutting, each step handed the values of the one
// before. The binding layer converts the arguments into a ChunkingRequest and wraps the
// ChunkingResult in Python objects.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "chunk_optimiser/chunk_cutting.h"
#include "rule_manager/rules.h"

namespace velmic::chunk_optimiser {

// The arguments of one request; the defaults are those of Chunker.get_chunks. The views must
// outlive the call only: the result holds copies.
struct ChunkingRequest {
  // Valid UTF-8 (a Python str's UTF-8 always is).
  std::string_view text;
  // The rules in breakdown order; none means the built-in rules.
  std::optional<std::span<const rule_manager::rules::Rule>> rules = std::nullopt;
  std::uint64_t chunk_size = 0;
  std::string_view granularity = "characters";
  std::string_view model = "gpt-4o-mini";
  std::uint64_t overlap = 0;
  bool return_vectors = false;
};

// The outcome of a request: the chunks in text order (at least one) and, when the request asked
// for them, the punishment of every byte and its breakdown by rule (both present or both absent).
struct ChunkingResult {
  std::vector<Chunk> chunks;
  std::optional<std::vector<std::uint64_t>> punishments;
  std::optional<std::vector<std::vector<std::uint64_t>>> punishment_breakdown;
};

// Runs `request`. Fails, in this order of checks:
//   - InternalFailure for a text of 4 GiB or more, or for rules that the punishment vector
//     cannot be built from (MdParser::parse, RuleManager::build_punishment_vector);
//   - InternalFailure "invalid model or tokenizer selected: No tokenizer found for model {model}"
//     (ChunkOptimiser::new_), before the granularity is looked at;
//   - ValueError "granularity must be either 'characters' or 'tokens'";
//   - InternalFailure "assertion failed: !punishments.is_empty()" for an empty text, then
//     "assertion failed: n > 0" for a chunk_size of 0, and ValueError "Invalid UTF-8 slice" when
//     no chunk starts at character boundaries fit chunk_size (ChunkOptimiser::optimise_chunks);
//   - ValueError "Invalid UTF-8 slice" for a chunk that cut_chunks cannot cut.
// Under "characters" the text is never encoded.
ChunkingResult chunk_text(const ChunkingRequest& request);

}  // namespace velmic::chunk_optimiser
