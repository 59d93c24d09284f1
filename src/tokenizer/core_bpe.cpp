// Encoding a text: the pre-tokenizer lists the piece ends, then each piece is merged on its own
// (byte_pair_merge). Decoding concatenates the tokens' bytes and checks that they are UTF-8.
//
// Prefetching the rank-table slot of the piece a few pieces ahead was tried and not kept: once
// the slots held the token bytes and misses were filtered, it changed nothing (o200k_base over
// real-documents.jsonl, 89 MB/s with and without).

#include "tokenizer/core_bpe.h"

#include "tokenizer/byte_pair_merge.h"
#include "unicode/unicode.h"

namespace velmic::tokenizer {
namespace {

constinit const CoreBPE kR50kBase{kR50kBaseRanks, SplitPattern::R50k};
constinit const CoreBPE kP50kBase{kP50kBaseRanks, SplitPattern::R50k};
constinit const CoreBPE kCl100kBase{kCl100kBaseRanks, SplitPattern::Cl100k};
constinit const CoreBPE kO200kBase{kO200kBaseRanks, SplitPattern::O200k};

}  // namespace

std::string_view encoding_name(Encoding encoding) {
  switch (encoding) {
    case Encoding::R50kBase:
      return "r50k_base";
    case Encoding::P50kBase:
      return "p50k_base";
    case Encoding::P50kEdit:
      return "p50k_edit";
    case Encoding::Cl100kBase:
      return "cl100k_base";
    case Encoding::O200kBase:
      return "o200k_base";
    case Encoding::O200kHarmony:
      return "o200k_harmony";
  }
  return {};
}

// p50k_edit and o200k_harmony differ from their base encodings only in special tokens, which
// ordinary encoding never produces.
const CoreBPE& core_bpe(Encoding encoding) {
  switch (encoding) {
    case Encoding::R50kBase:
      return kR50kBase;
    case Encoding::P50kBase:
    case Encoding::P50kEdit:
      return kP50kBase;
    case Encoding::Cl100kBase:
      return kCl100kBase;
    case Encoding::O200kBase:
    case Encoding::O200kHarmony:
      return kO200kBase;
  }
  return kO200kBase;
}

std::vector<Rank> CoreBPE::encode_ordinary(std::string_view text) const {
  std::vector<std::uint32_t> piece_ends;
  pre_tokenize(pattern_, text, piece_ends);
  std::vector<Rank> tokens;
  // About one token per four bytes of English text.
  tokens.reserve(text.size() / 4 + 1);
  std::uint32_t start = 0;
  for (const std::uint32_t end : piece_ends) {
    encode_piece(*ranks_, text.substr(start, end - start), tokens);
    start = end;
  }
  return tokens;
}

std::optional<std::string> CoreBPE::decode(std::span<const Rank> tokens) const {
  std::string text;
  for (const Rank token : tokens) text += token_bytes(token);
  if (!unicode::is_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace velmic::tokenizer
