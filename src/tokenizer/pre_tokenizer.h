// Pre-tokenization: splits a text into the pieces that the byte-pair merge encodes one by one,
// exactly as the encodings' split patterns do under leftmost-first, backtracking semantics.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmic::tokenizer {

enum class SplitPattern : std::uint8_t {
  R50k,    // r50k_base, p50k_base, p50k_edit
  Cl100k,  // cl100k_base
  O200k,   // o200k_base, o200k_harmony
};

// Appends the end offset of each piece of text, in order. Pieces are contiguous and non-empty;
// the first starts at 0 and the last ends at text.size(). Precondition: text is valid UTF-8.
void pre_tokenize(SplitPattern pattern, std::string_view text,
                  std::vector<std::uint32_t>& piece_ends);

}  // namespace velmic::tokenizer
