// A chunking request, in phases:
//   1. Structure: MdParser::parse gives the node ranges; RuleManager::build_punishment_vector the
//      cost of starting a chunk at each byte (and the rows per rule when vectors are asked for).
//   2. Starts: ChunkOptimiser::new_ selects the tokenizer for `model` whatever the granularity,
//      so a model without a tokenizer is reported before a bad granularity; then the granularity
//      is checked and optimise_chunks picks the chunk starts. Starts lie only at character
//      boundaries: under "characters" at bytes that are no UTF-8 continuation byte, under
//      "tokens" at tokens that do not begin inside a character.
//   3. Cutting: cut_chunks copies out each chunk with its overlap.
//   4. Result: the chunks, and the punishment vector's own storage when asked for.
// The optimiser reads the punishment vector and owns the token starts that cutting reads, so it
// lives only through phases 2 and 3: when phase 4 moves the vector's storage into the result,
// nothing points into it any more.
#include "chunk_optimiser/chunking_request.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "chunk_optimiser/chunk_optimiser.h"
#include "core/errors.h"
#include "md_parser/md_parser.h"
#include "rule_manager/rule_manager.h"
#include "unicode/unicode.h"

namespace velmic::chunk_optimiser {
namespace {

// One flag per byte of `text`, true where a character starts; none at all (no restriction) for a
// text of ASCII characters only, where every byte starts one.
std::unique_ptr<bool[]> character_starts(std::string_view text) {
  if (std::none_of(text.begin(), text.end(), unicode::is_utf8_continuation)) return nullptr;
  auto starts = std::make_unique_for_overwrite<bool[]>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) starts[i] = !unicode::is_utf8_continuation(text[i]);
  return starts;
}

// Phases 2 and 3 over the finished punishment vector.
std::vector<Chunk> choose_and_cut(const ChunkingRequest& request,
                                  const rule_manager::PunishmentVector& punishment_vector) {
  const std::string_view text = request.text;
  const ChunkOptimiser optimiser = ChunkOptimiser::new_(text, punishment_vector, request.model);
  bool use_tokens = false;
  if (request.granularity == "tokens") {
    use_tokens = true;
  } else if (request.granularity != "characters") {
    throw ValueError("granularity must be either 'characters' or 'tokens'");
  }
  const std::unique_ptr<bool[]> allowed_starts = character_starts(text);
  const std::vector<std::uint64_t> chunk_starts = optimiser.optimise_chunks(
      request.chunk_size, use_tokens,
      allowed_starts ? std::span<const bool>(allowed_starts.get(), text.size())
                     : std::span<const bool>());
  // Under "characters" the text is never encoded: only "tokens" reads the token starts.
  std::span<const std::uint64_t> token_offsets;
  if (use_tokens) token_offsets = optimiser.token_offsets();
  return cut_chunks(text, chunk_starts, token_offsets, use_tokens, request.overlap);
}

}  // namespace

ChunkingResult chunk_text(const ChunkingRequest& request) {
  rule_manager::PunishmentVector punishment_vector =
      rule_manager::RuleManager::build_punishment_vector(md_parser::MdParser::parse(request.text),
                                                         request.text.size(), request.rules,
                                                         request.return_vectors);
  ChunkingResult result;
  result.chunks = choose_and_cut(request, punishment_vector);
  if (request.return_vectors) {
    result.punishments = std::move(punishment_vector.punishments);
    result.punishment_breakdown = std::move(punishment_vector.punishment_breakdown);
  }
  return result;
}

}  // namespace velmic::chunk_optimiser
