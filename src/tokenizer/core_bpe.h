// The byte-pair-encoding tokenizer of one encoding: pre-tokenization by the encoding's split
// pattern, then the byte-pair merge of each piece against the encoding's rank table.
//
// The six tokenizers are constant objects over the tables generated into the binary, so getting
// one costs nothing; they hold no state and may be used from any number of threads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer/pre_tokenizer.h"
#include "tokenizer/rank_table.h"

namespace velmic::tokenizer {

enum class Encoding : std::uint8_t {
  R50kBase,
  P50kBase,
  P50kEdit,
  Cl100kBase,
  O200kBase,
  O200kHarmony,
};

inline constexpr Encoding kAllEncodings[] = {Encoding::R50kBase,  Encoding::P50kBase,
                                             Encoding::P50kEdit,  Encoding::Cl100kBase,
                                             Encoding::O200kBase, Encoding::O200kHarmony};

// "r50k_base", "p50k_base", "p50k_edit", "cl100k_base", "o200k_base", "o200k_harmony".
std::string_view encoding_name(Encoding encoding);

class CoreBPE {
 public:
  constexpr CoreBPE(const RankTable& ranks, SplitPattern pattern)
      : ranks_(&ranks), pattern_(pattern) {}

  // The token ids of text by the ordinary encoding (special tokens are not recognised).
  // Precondition: text is valid UTF-8.
  std::vector<Rank> encode_ordinary(std::string_view text) const;

  // The text of the tokens' bytes, or nothing when those bytes are not valid UTF-8.
  // Precondition: every token is a rank of this encoding.
  std::optional<std::string> decode(std::span<const Rank> tokens) const;

  // The bytes of one token. Precondition: token is a rank of this encoding.
  std::string_view token_bytes(Rank token) const { return ranks_->token(token); }

  const RankTable& ranks() const { return *ranks_; }
  SplitPattern split_pattern() const { return pattern_; }

 private:
  const RankTable* ranks_;
  SplitPattern pattern_;
};

// The tokenizer of an encoding.
const CoreBPE& core_bpe(Encoding encoding);

}  // namespace velmic::tokenizer
