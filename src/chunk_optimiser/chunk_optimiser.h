// ChunkOptimiser: one chunking request's tokens and the choice of its chunk starts.
//
// new_ selects the tokenizer for the model name, whatever the granularity the request names, so
// a model without a tokenizer fails first. The text is encoded with the ordinary encoding, and
// the byte offset at which each token starts recorded, on the first use of token_offsets():
// under "characters" nothing reads them, and encoding the text was over half the time of such a
// request (real-documents.jsonl: 19-25 MB/s with the encoding, 45-59 MB/s without).
// optimise_chunks runs the cheapest-path search over the per-byte punishments ("characters") or
// over the punishment at each token start ("tokens").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rule_manager/rule_manager.h"
#include "tokenizer/core_bpe.h"

namespace velmic::chunk_optimiser {

class ChunkOptimiser {
 public:
  // The optimiser of text, whose punishment vector is punishment_vector; both must outlive it.
  // Fails with InternalFailure "invalid model or tokenizer selected: No tokenizer found for
  // model {model}" when model selects no tokenizer, before the text is looked at.
  static ChunkOptimiser new_(std::string_view text,
                             const rule_manager::PunishmentVector& punishment_vector,
                             std::string_view model);

  // The chunk starts, as byte offsets, at most chunk_size bytes (use_tokens false) or tokens
  // (use_tokens true) apart, with the least total punishment. allowed_starts is empty, or holds
  // one flag per byte of the text: a byte whose flag is false never starts a chunk after the
  // first, and under "tokens" neither does a token that starts there.
  // Fails as cheapest_path_indices does: InternalFailure "assertion failed:
  // !punishments.is_empty()" for an empty text, then "assertion failed: n > 0" for a chunk_size
  // of 0; ValueError "Invalid UTF-8 slice" when the allowed starts admit no path.
  std::vector<std::uint64_t> optimise_chunks(std::uint64_t chunk_size, bool use_tokens,
                                             std::span<const bool> allowed_starts = {}) const;

  // Where each token of the text starts, in bytes: first 0, strictly increasing, no entry for
  // the end of the text; empty for an empty text. Encodes the text on the first call.
  const std::vector<std::uint64_t>& token_offsets() const;

  std::string_view text;
  const rule_manager::PunishmentVector* punishment_vector;

 private:
  ChunkOptimiser(std::string_view text_, const rule_manager::PunishmentVector& vector,
                 const tokenizer::CoreBPE& bpe)
      : text(text_), punishment_vector(&vector), bpe_(&bpe) {}

  const tokenizer::CoreBPE* bpe_;
  mutable std::optional<std::vector<std::uint64_t>> token_offsets_;
};

}  // namespace velmic::chunk_optimiser
