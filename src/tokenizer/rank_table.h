// A rank table: every token of one encoding, its bytes and its rank, as constant data that the
// build generates from data/encodings/*.tiktoken (tools/encodings/generate_rank_tables.cpp) and
// links into the binary. Nothing is read or filled at run time.
//
// Layout, for ranks 0 .. rank_count - 1:
// - `bytes`: the bytes of all tokens, concatenated in rank order;
// - `offsets`: rank_count + 1 entries; token r is bytes[offsets[r], offsets[r + 1]). A rank that
//   the encoding leaves unused (p50k_base has none at 50256) has an empty token;
// - `slots`: an open-addressing hash table (linear probing, load below one half) from token
//   bytes to rank. A slot holds the rank in its low kRankBits bits and the top kTagBits bits of
//   the token's hash above them, so a probe rarely touches the token bytes of a different token;
//   kEmptySlot marks a free slot;
// - `byte_ranks`: the rank of each single byte (every byte is a token in every encoding).
//
// token_hash is shared by the generator and the lookup: both must agree bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace velmic::tokenizer {

using Rank = std::uint32_t;

inline constexpr unsigned kRankBits = 18;  // o200k_base has 199,998 ranks < 2^18
inline constexpr unsigned kTagBits = 32 - kRankBits;
inline constexpr std::uint32_t kRankMask = (1u << kRankBits) - 1;
inline constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;
inline constexpr std::size_t kMaxTokenLength = 128;  // the longest token of all four tables

// A 64-bit hash of a byte string, cheap for the short strings the merge looks up.
inline std::uint64_t token_hash(const unsigned char* data, std::size_t length) {
  constexpr std::uint64_t kMul1 = 0x9E3779B97F4A7C15ull;
  constexpr std::uint64_t kMul2 = 0xBF58476D1CE4E5B9ull;
  std::uint64_t h = (length + 1) * kMul1;
  while (length >= 8) {
    std::uint64_t word;
    std::memcpy(&word, data, 8);
    h = (h ^ word) * kMul2;
    h ^= h >> 31;
    data += 8;
    length -= 8;
  }
  std::uint64_t tail = 0;
  if (length >= 4) {
    // Two overlapping 4-byte loads cover 4 to 7 bytes.
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, data, 4);
    std::memcpy(&high, data + length - 4, 4);
    tail = low | (std::uint64_t{high} << 32);
  } else if (length > 0) {
    tail = data[0] | (std::uint64_t{data[length / 2]} << 8) | (std::uint64_t{data[length - 1]} << 16);
  }
  h = (h ^ tail) * kMul1;
  h ^= h >> 29;
  h *= kMul2;
  return h ^ (h >> 32);
}

// Whether a and b agree in their first and last sizeof(Word) bytes, which together cover
// [0, length) for sizeof(Word) <= length <= 2 * sizeof(Word).
template <typename Word>
bool same_ends(const unsigned char* a, const unsigned char* b, std::size_t length) {
  Word a_first, a_last, b_first, b_last;
  std::memcpy(&a_first, a, sizeof(Word));
  std::memcpy(&b_first, b, sizeof(Word));
  std::memcpy(&a_last, a + length - sizeof(Word), sizeof(Word));
  std::memcpy(&b_last, b + length - sizeof(Word), sizeof(Word));
  return ((a_first ^ b_first) | (a_last ^ b_last)) == 0;
}

// Whether a[0, length) == b[0, length); inline, since most tokens are a few bytes long and a
// call to memcmp cost as much as the rest of a lookup (o200k_base over real-documents.jsonl:
// 48 MB/s with memcmp, 56 MB/s with this).
inline bool same_bytes(const unsigned char* a, const unsigned char* b, std::size_t length) {
  if (length > 16) return std::memcmp(a, b, length) == 0;
  if (length >= 8) return same_ends<std::uint64_t>(a, b, length);
  if (length >= 4) return same_ends<std::uint32_t>(a, b, length);
  for (std::size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

struct RankTable {
  std::uint32_t rank_count;
  std::uint32_t slot_mask;  // slot count - 1, a power of two minus one
  const std::uint32_t* offsets;
  const std::uint32_t* slots;
  const unsigned char* bytes;
  const std::uint32_t* byte_ranks;  // 256 entries

  std::string_view token(Rank rank) const {
    return {reinterpret_cast<const char*>(bytes) + offsets[rank], offsets[rank + 1] - offsets[rank]};
  }

  // The rank of the token whose bytes are data[0, length), if there is one.
  std::optional<Rank> find(const unsigned char* data, std::size_t length) const {
    if (length > kMaxTokenLength) return std::nullopt;
    if (length == 1) return byte_ranks[data[0]];
    const std::uint64_t h = token_hash(data, length);
    const std::uint32_t tag = static_cast<std::uint32_t>(h >> (64 - kTagBits));
    for (std::uint32_t i = static_cast<std::uint32_t>(h) & slot_mask;; i = (i + 1) & slot_mask) {
      const std::uint32_t slot = slots[i];
      if (slot == kEmptySlot) return std::nullopt;
      if ((slot >> kRankBits) != tag) continue;
      const Rank rank = slot & kRankMask;
      if (offsets[rank + 1] - offsets[rank] == length &&
          same_bytes(bytes + offsets[rank], data, length)) {
        return rank;
      }
    }
  }
};

// The four generated tables (p50k_edit and o200k_harmony use those of their base encodings).
extern const RankTable kR50kBaseRanks;
extern const RankTable kP50kBaseRanks;
extern const RankTable kCl100kBaseRanks;
extern const RankTable kO200kBaseRanks;

}  // namespace velmic::tokenizer
