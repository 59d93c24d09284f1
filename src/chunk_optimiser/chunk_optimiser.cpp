// ChunkOptimiser. Token starts are byte offsets: each token advances the running start by the
// length of its bytes, which every token has, also one that holds only part of a character.
// The tokenizers are constant objects (tokenizer/core_bpe.h), so selecting one costs well under
// a microsecond and nothing is built per request.

#include "chunk_optimiser/chunk_optimiser.h"

#include <memory>
#include <string>

#include "chunk_optimiser/dynamic_programing.h"
#include "core/errors.h"
#include "tokenizer/model_table.h"

namespace velmic::chunk_optimiser {

ChunkOptimiser ChunkOptimiser::new_(std::string_view text,
                                    const rule_manager::PunishmentVector& punishment_vector,
                                    std::string_view model) {
  const tokenizer::CoreBPE* bpe;
  try {
    bpe = &tokenizer::get_bpe_from_model(model);
  } catch (const tokenizer::UnknownModel& e) {
    throw InternalFailure(std::string("invalid model or tokenizer selected: ") + e.what());
  }
  const std::vector<tokenizer::Rank> tokens = bpe->encode_ordinary(text);
  ChunkOptimiser optimiser{{}, text, &punishment_vector};
  optimiser.token_offsets.reserve(tokens.size());
  std::uint64_t start = 0;
  for (const tokenizer::Rank token : tokens) {
    optimiser.token_offsets.push_back(start);
    start += bpe->token_bytes(token).size();
  }
  return optimiser;
}

std::vector<std::uint64_t> ChunkOptimiser::optimise_chunks(
    std::uint64_t chunk_size, bool use_tokens, std::span<const bool> allowed_starts) const {
  if (!allowed_starts.empty() && allowed_starts.size() != text.size()) {
    throw InternalFailure("allowed_starts must hold one flag per byte of the text");
  }
  const std::vector<std::uint64_t>& punishments = punishment_vector->punishments;
  if (!use_tokens) return cheapest_path_indices(punishments, chunk_size, allowed_starts);

  const std::size_t token_count = token_offsets.size();
  if (token_count > 0 && token_offsets.back() >= punishments.size()) {
    throw InternalFailure("the punishment vector is shorter than the text");
  }
  std::vector<std::uint64_t> token_punishments(token_count);
  std::unique_ptr<bool[]> token_allowed;
  if (!allowed_starts.empty()) token_allowed = std::make_unique<bool[]>(token_count);
  for (std::size_t i = 0; i < token_count; ++i) {
    token_punishments[i] = punishments[token_offsets[i]];
    if (token_allowed) token_allowed[i] = allowed_starts[token_offsets[i]];
  }
  std::vector<std::uint64_t> chunk_starts =
      cheapest_path_indices(token_punishments, chunk_size,
                            token_allowed ? std::span<const bool>(token_allowed.get(), token_count)
                                          : std::span<const bool>());
  for (std::uint64_t& start : chunk_starts) start = token_offsets[start];
  return chunk_starts;
}

}  // namespace velmic::chunk_optimiser
