// Byte-pair merge of one piece, in two forms that give the same tokens.
//
// Scan form: the parts sit in an array, each with its own rank and the rank of the pair it
// starts (its bytes and the next part's, or none). Each step finds the lowest pair rank by a
// left-to-right scan (strict comparison, so the leftmost wins a tie), merges that pair, removes
// the right part from the array and recomputes the two pair ranks that changed. Time length^2
// in the worst case, but the array is small and stays in cache.
//
// Heap form: the parts are nodes of a linked list indexed by their start byte (a node's next is
// the start of the following part, so also its own end). Every pair that forms a token is
// pushed on a min-heap keyed by (rank, start of its left part), the same order as the scan's.
// A popped entry is stale when its left part has been merged away or when either part has grown
// since the push (the pair no longer ends where it did); stale entries are skipped. Each merge
// pushes at most two pairs, so time is length * log(length).
//
// encode_piece takes the scan form up to kScanLimit bytes. Both are dominated by the table
// lookups; on random base64 pieces (o200k_base, ns per byte, scan / heap): 8 bytes 36 / 56,
// 64 bytes 83 / 90, 128 bytes 93 / 89, 512 bytes 126 / 81. A 100 KB run of one letter takes
// 17 ms in the heap form (tokenizer_bench); the reference package takes 12 s for it.

#include "tokenizer/byte_pair_merge.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace velmic::tokenizer {
namespace {

// Longest piece merged by the scan form.
constexpr std::size_t kScanLimit = 128;

const unsigned char* bytes_of(std::string_view piece) {
  return reinterpret_cast<const unsigned char*>(piece.data());
}

Rank rank_of(const RankTable& table, const unsigned char* data, std::uint32_t begin,
             std::uint32_t end) {
  return table.rank_of(data + begin, end - begin);
}

struct ScanPart {
  std::uint32_t start;
  Rank rank;       // of this part
  Rank pair_rank;  // of this part joined with the next, or kNoRank
};

void merge_parts_by_scan(const RankTable& table, std::string_view piece, ScanPart* parts,
                         std::vector<Rank>& tokens) {
  const unsigned char* data = bytes_of(piece);
  const auto length = static_cast<std::uint32_t>(piece.size());
  std::uint32_t count = length;
  for (std::uint32_t i = 0; i < length; ++i) {
    parts[i] = {i, table.byte_ranks[data[i]],
                i + 2 <= length ? rank_of(table, data, i, i + 2) : kNoRank};
  }
  const auto end_of = [&](std::uint32_t k) { return k + 1 < count ? parts[k + 1].start : length; };

  while (count > 1) {
    std::uint32_t best = 0;
    Rank best_rank = parts[0].pair_rank;
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
      if (parts[i].pair_rank < best_rank) {
        best_rank = parts[i].pair_rank;
        best = i;
      }
    }
    if (best_rank == kNoRank) break;
    parts[best].rank = best_rank;
    std::copy(parts + best + 2, parts + count, parts + best + 1);
    --count;
    parts[best].pair_rank =
        best + 1 < count ? rank_of(table, data, parts[best].start, end_of(best + 1)) : kNoRank;
    if (best > 0)
      parts[best - 1].pair_rank = rank_of(table, data, parts[best - 1].start, end_of(best));
  }
  for (std::uint32_t i = 0; i < count; ++i) tokens.push_back(parts[i].rank);
}

}  // namespace

void merge_by_scan(const RankTable& table, std::string_view piece, std::vector<Rank>& tokens) {
  if (piece.size() <= kScanLimit) {
    std::array<ScanPart, kScanLimit> parts;
    merge_parts_by_scan(table, piece, parts.data(), tokens);
  } else {
    std::vector<ScanPart> parts(piece.size());
    merge_parts_by_scan(table, piece, parts.data(), tokens);
  }
}

void merge_by_heap(const RankTable& table, std::string_view piece, std::vector<Rank>& tokens) {
  const unsigned char* data = bytes_of(piece);
  const auto length = static_cast<std::uint32_t>(piece.size());
  // Node k is the part starting at byte k; next[k] is where it ends (length for the last part).
  std::vector<std::uint32_t> next(length);
  std::vector<std::uint32_t> prev(length);
  std::vector<Rank> rank(length);
  std::vector<bool> alive(length, true);
  struct Candidate {
    std::uint64_t key;  // rank << 32 | start of the left part
    std::uint32_t end;  // where the pair ended when it was pushed
  };
  const auto later = [](const Candidate& a, const Candidate& b) { return a.key > b.key; };
  std::vector<Candidate> heap;
  heap.reserve(length);
  const auto push_pair = [&](std::uint32_t left, std::uint32_t end) {
    const Rank r = rank_of(table, data, left, end);
    if (r == kNoRank) return;
    heap.push_back({(std::uint64_t{r} << 32) | left, end});
    std::push_heap(heap.begin(), heap.end(), later);
  };

  for (std::uint32_t k = 0; k < length; ++k) {
    next[k] = k + 1;
    prev[k] = k - 1;  // unused for node 0
    rank[k] = table.byte_ranks[data[k]];
  }
  for (std::uint32_t k = 0; k + 1 < length; ++k) push_pair(k, k + 2);

  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const Candidate top = heap.back();
    heap.pop_back();
    const auto left = static_cast<std::uint32_t>(top.key);
    if (!alive[left]) continue;
    const std::uint32_t right = next[left];
    if (right == length || next[right] != top.end) continue;
    // Merge right into left.
    rank[left] = static_cast<Rank>(top.key >> 32);
    alive[right] = false;
    next[left] = next[right];
    if (next[left] < length) {
      prev[next[left]] = left;
      push_pair(left, next[next[left]]);
    }
    if (left > 0) push_pair(prev[left], next[left]);
  }
  for (std::uint32_t k = 0; k < length; k = next[k]) tokens.push_back(rank[k]);
}

void encode_piece(const RankTable& table, std::string_view piece, std::vector<Rank>& tokens) {
  if (const Rank whole = table.rank_of(bytes_of(piece), piece.size()); whole != kNoRank) {
    tokens.push_back(whole);
  } else if (piece.size() <= kScanLimit) {
    std::array<ScanPart, kScanLimit> parts;
    merge_parts_by_scan(table, piece, parts.data(), tokens);
  } else {
    merge_by_heap(table, piece, tokens);
  }
}

}  // namespace velmic::tokenizer
