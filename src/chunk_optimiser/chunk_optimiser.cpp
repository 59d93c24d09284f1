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
  try {
    return ChunkOptimiser(text, punishment_vector, tokenizer::get_bpe_from_model(model));
  } catch (const tokenizer::UnknownModel& e) {
    throw InternalFailure("invalid model or tokenizer selected: " + e.message());
  }
}

const std::vector<std::uint64_t>& ChunkOptimiser::token_offsets() const {
  if (token_offsets_) return *token_offsets_;
  const std::vector<tokenizer::Rank> tokens = bpe_->encode_ordinary(text);
  std::vector<std::uint64_t>& offsets = token_offsets_.emplace();
  offsets.reserve(tokens.size());
  std::uint64_t start = 0;
  for (const tokenizer::Rank token : tokens) {
    offsets.push_back(start);
    start += bpe_->token_bytes(token).size();
  }
  return offsets;
}

std::vector<std::uint64_t> ChunkOptimiser::optimise_chunks(
    std::uint64_t chunk_size, bool use_tokens, std::span<const bool> allowed_starts) const {
  if (!allowed_starts.empty() && allowed_starts.size() != text.size()) {
    throw InternalFailure("allowed_starts must hold one flag per byte of the text");
  }
  const std::vector<std::uint64_t>& punishments = punishment_vector->punishments;
  if (!use_tokens) return cheapest_path_indices(punishments, chunk_size, allowed_starts);

  const std::vector<std::uint64_t>& offsets = token_offsets();
  const std::size_t token_count = offsets.size();
  if (token_count > 0 && offsets.back() >= punishments.size()) {
    throw InternalFailure("the punishment vector is shorter than the text");
  }
  std::vector<std::uint64_t> token_punishments(token_count);
  std::unique_ptr<bool[]> token_allowed;
  if (!allowed_starts.empty()) token_allowed = std::make_unique<bool[]>(token_count);
  for (std::size_t i = 0; i < token_count; ++i) {
    token_punishments[i] = punishments[offsets[i]];
    if (token_allowed) token_allowed[i] = allowed_starts[offsets[i]];
  }
  std::vector<std::uint64_t> chunk_starts =
      cheapest_path_indices(token_punishments, chunk_size,
                            token_allowed ? std::span<const bool>(token_allowed.get(), token_count)
                                          : std::span<const bool>());
  for (std::uint64_t& start : chunk_starts) start = offsets[start];
  return chunk_starts;
}

}  // namespace velmic::chunk_optimiser
