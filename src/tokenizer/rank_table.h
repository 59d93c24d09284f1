// A rank table: every token of one encoding, its bytes and its rank, as constant data that the
// build generates from data/encodings/*.tiktoken (tools/encodings/generate_rank_tables.cpp) and
// links into the binary. Nothing is read or filled at run time.
//
// Layout, for ranks 0 .. rank_count - 1:
// - `bytes`: the bytes of all tokens, concatenated in rank order;
// - `offsets`: rank_count + 1 entries; token r is bytes[offsets[r], offsets[r + 1]). A rank that
//   the encoding leaves unused (p50k_base has none at 50256) has an empty token;
// - `slots`: an open-addressing hash table (linear probing, load below one half) from token
//   bytes to rank. A RankSlot holds the token's first eight bytes, its length, its rank and
//   where its bytes start, so a lookup of a token of up to eight bytes (nine pieces in ten of
//   real text) reads one slot and nothing else, and a longer one reads only the bytes past the
//   eighth;
// - `byte_ranks`: the rank of each single byte (every byte is a token in every encoding);
// - `pair_ranks`: 65,536 entries, the rank of each two-byte string (first byte in the low eight
//   bits of the index) or kNoRank. The merge starts by looking up every adjacent byte pair of a
//   piece; read directly, without hashing or probing, encode_ordinary for o200k_base over
//   real-documents.jsonl went from 81 to 84 MB/s (256 KB per table);
// - `filter`: a blocked Bloom filter over the tokens' hashes, two bits in one 64-bit word per
//   token and about kFilterBitsPerToken bits per token in all. A string that is no token is
//   turned away by one read of this small array (256 KB for o200k_base, which stays in cache)
//   rather than by a probe of the slots; nearly half of the merge's lookups of three bytes or
//   more are such strings. encode_ordinary, o200k_base over real-documents.jsonl, best of five
//   runs: 80 to 83 MB/s; lookups and merges of pieces already split, 132 to 143 MB/s.
//
// Why the slot carries the bytes: with 4-byte slots (a rank and a hash tag) each lookup read
// three cache lines one after the other (slot, offsets, bytes). With 16-byte slots the
// whole-piece lookups alone over real-documents.jsonl (o200k_base, -O2, best of runs) went from
// 280 to 334 MB/s and encode_ordinary from 77 to 81 MB/s; the price is size: o200k_base's slots
// take 8 MB instead of 2 MB, and the four tables add 14 MB to the binary (mostly free slots,
// which compress well). Tried and not kept: a second, small table of the 16,384 lowest ranks
// (seven whole-piece hits in ten) probed before this one, 88 down to 78 MB/s.
//
// token_head and token_hash are shared by the generator and the lookup: both must agree bit for
// bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace velmic::tokenizer {

using Rank = std::uint32_t;

inline constexpr Rank kNoRank = 0xFFFFFFFFu;  // what rank_of gives for bytes that are no token
inline constexpr unsigned kRankBits = 24;     // a slot keeps the rank above an 8-bit length
inline constexpr std::size_t kMaxTokenLength = 128;  // the longest token of all four tables
inline constexpr std::size_t kHeadLength = 8;        // token bytes kept in a slot

struct RankSlot {
  std::uint64_t head;             // token_head of the token
  std::uint32_t offset;           // where the token's bytes start in `bytes`
  std::uint32_t rank_and_length;  // rank << 8 | length; 0 for a free slot
};
static_assert(sizeof(RankSlot) == 16);

// The first min(length, 8) bytes of data as a little-endian word, zero above them; reads no
// byte past data[length - 1]. Precondition: length >= 1.
inline std::uint64_t token_head(const unsigned char* data, std::size_t length) {
  if (length >= 8) {
    std::uint64_t word;
    std::memcpy(&word, data, 8);
    return word;
  }
  if (length >= 4) {
    // Two overlapping 4-byte loads cover 4 to 7 bytes; the overlap ORs equal bytes.
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, data, 4);
    std::memcpy(&high, data + length - 4, 4);
    return low | (std::uint64_t{high} << (8 * (length - 4)));
  }
  return data[0] | (std::uint64_t{data[length / 2]} << (8 * (length / 2))) |
         (std::uint64_t{data[length - 1]} << (8 * (length - 1)));
}

// A 64-bit hash of a byte string given its token_head: cheap for the short strings the merge
// looks up. Precondition: length >= 1.
inline std::uint64_t token_hash(std::uint64_t head, const unsigned char* data, std::size_t length) {
  constexpr std::uint64_t kMul1 = 0x9E3779B97F4A7C15ull;
  constexpr std::uint64_t kMul2 = 0xBF58476D1CE4E5B9ull;
  std::uint64_t h = (head ^ (length * kMul1)) * kMul2;
  if (length > 8) {
    // The words past the head; the last one overlaps its predecessor rather than running past
    // the end.
    for (std::size_t at = 8;; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + (at + 8 <= length ? at : length - 8), 8);
      h ^= h >> 31;
      h = (h ^ word) * kMul1;
      if (at + 8 >= length) break;
    }
  }
  h ^= h >> 29;
  h *= kMul1;
  return h ^ (h >> 32);
}

// The filter word of a token hash, and the two bits it sets there; slot indices take the hash's
// low bits, these the high ones.
inline constexpr std::uint32_t kFilterBitsPerToken = 10;
inline std::uint32_t filter_word(std::uint64_t hash, std::uint32_t filter_mask) {
  return static_cast<std::uint32_t>(hash >> 40) & filter_mask;
}
inline std::uint64_t filter_bits(std::uint64_t hash) {
  return (std::uint64_t{1} << ((hash >> 32) & 63)) | (std::uint64_t{1} << ((hash >> 26) & 63));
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
  std::uint32_t slot_mask;    // slot count - 1, a power of two minus one
  std::uint32_t filter_mask;  // filter word count - 1, a power of two minus one
  const std::uint32_t* offsets;
  const RankSlot* slots;
  const unsigned char* bytes;
  const std::uint32_t* byte_ranks;  // 256 entries
  const std::uint32_t* pair_ranks;  // 65,536 entries
  const std::uint64_t* filter;

  std::string_view token(Rank rank) const {
    return {reinterpret_cast<const char*>(bytes) + offsets[rank],
            offsets[rank + 1] - offsets[rank]};
  }

  // The rank of the token whose bytes are data[0, length), if there is one.
  std::optional<Rank> find(const unsigned char* data, std::size_t length) const {
    const Rank rank = rank_of(data, length);
    if (rank == kNoRank) return std::nullopt;
    return rank;
  }

  // find() for the merge loops: kNoRank when there is no such token. Returning a plain word
  // matters: the optional came back through the stack as two narrow stores read by one wide
  // load, a store-forwarding stall that perf put at a fifth of all encode time; without it
  // encode_ordinary (o200k_base, real-documents.jsonl) went from 66 to 77 MB/s.
  Rank rank_of(const unsigned char* data, std::size_t length) const {
    if (length > kMaxTokenLength) return kNoRank;
    if (length == 1) return byte_ranks[data[0]];
    if (length == 2) return pair_ranks[data[0] | (data[1] << 8)];
    const std::uint64_t head = token_head(data, length);
    const std::uint64_t hash = token_hash(head, data, length);
    const std::uint64_t bits = filter_bits(hash);
    if ((filter[filter_word(hash, filter_mask)] & bits) != bits) return kNoRank;
    const auto wanted_length = static_cast<std::uint32_t>(length);
    for (auto i = static_cast<std::uint32_t>(hash) & slot_mask;; i = (i + 1) & slot_mask) {
      const RankSlot& slot = slots[i];
      if (slot.rank_and_length == 0) return kNoRank;
      if (slot.head != head || (slot.rank_and_length & 0xFF) != wanted_length) continue;
      if (length <= kHeadLength ||
          same_bytes(bytes + slot.offset + kHeadLength, data + kHeadLength, length - kHeadLength)) {
        return slot.rank_and_length >> 8;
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
