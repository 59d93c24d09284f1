// Encoding a text: the pre-tokenizer lists the piece ends, then each piece is merged on its own
// (byte_pair_merge), the rank-table slot of a piece a few pieces ahead being prefetched so that
// its whole-piece lookup, the common case, seldom waits for memory. Decoding concatenates the tokens' bytes and checks that they are UTF-8.

#include "tokenizer/core_bpe.h"

#include "tokenizer/byte_pair_merge.h"

namespace velmic::tokenizer {
namespace {

constinit const CoreBPE kR50kBase{kR50kBaseRanks, SplitPattern::R50k};
constinit const CoreBPE kP50kBase{kP50kBaseRanks, SplitPattern::R50k};
constinit const CoreBPE kCl100kBase{kCl100kBaseRanks, SplitPattern::Cl100k};
constinit const CoreBPE kO200kBase{kO200kBaseRanks, SplitPattern::O200k};

// How many pieces ahead encode_ordinary starts loading the slot of a piece's whole-piece lookup
// (o200k_base over real-documents.jsonl, best of four runs: 78 MB/s without, 82 MB/s with).
constexpr std::size_t kPrefetchDistance = 8;

}  // namespace

bool is_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (n - i < length) return false;
    if (p[i + 1] < low || p[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

std::string_view encoding_name(Encoding encoding) {
  switch (encoding) {
    case Encoding::R50kBase: return "r50k_base";
    case Encoding::P50kBase: return "p50k_base";
    case Encoding::P50kEdit: return "p50k_edit";
    case Encoding::Cl100kBase: return "cl100k_base";
    case Encoding::O200kBase: return "o200k_base";
    case Encoding::O200kHarmony: return "o200k_harmony";
  }
  return {};
}

// p50k_edit and o200k_harmony differ from their base encodings only in special tokens, which
// ordinary encoding never produces.
const CoreBPE& core_bpe(Encoding encoding) {
  switch (encoding) {
    case Encoding::R50kBase: return kR50kBase;
    case Encoding::P50kBase:
    case Encoding::P50kEdit: return kP50kBase;
    case Encoding::Cl100kBase: return kCl100kBase;
    case Encoding::O200kBase:
    case Encoding::O200kHarmony: return kO200kBase;
  }
  return kO200kBase;
}

std::vector<Rank> CoreBPE::encode_ordinary(std::string_view text) const {
  std::vector<std::uint32_t> piece_ends;
  pre_tokenize(pattern_, text, piece_ends);
  std::vector<Rank> tokens;
  // About one token per four bytes of English text.
  tokens.reserve(text.size() / 4 + 1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t count = piece_ends.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kPrefetchDistance < count) {
      const std::uint32_t ahead_start = piece_ends[i + kPrefetchDistance - 1];
      ranks_->prefetch(bytes + ahead_start, piece_ends[i + kPrefetchDistance] - ahead_start);
    }
    const std::uint32_t start = i == 0 ? 0 : piece_ends[i - 1];
    encode_piece(*ranks_, text.substr(start, piece_ends[i] - start), tokens);
  }
  return tokens;
}

std::optional<std::string> CoreBPE::decode(std::span<const Rank> tokens) const {
  std::string text;
  for (const Rank token : tokens) text += token_bytes(token);
  if (!is_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace velmic::tokenizer
