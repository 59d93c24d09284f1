// Choosing the chunk starts.
//
// The result is defined by a backward pass over positions j = L - 1 down to 0:
//   - when the rest from j fits one chunk (L - j <= n), j ends the path: cost[j] = p[j];
//   - otherwise the next start is the candidate k in j + 1 .. j + n with the least
//     p[j] + cost[k] (modulo 2^64), the farthest k among equal values.
// The path follows the chosen next starts from 0. Positions that may not start a chunk are never
// candidates. A position left without any allowed candidate is no candidate either; since windows
// overlap, no position before it has a path then, and the call fails.
//
// The literal pass compares n candidates per position. When no sum of punishments can wrap, every
// p[j] + cost[k] orders as cost[k] does, so the best candidate is the least cost in the window
// j + 1 .. j + n, the farthest among equals. The window pass finds it in constant time per
// position, without data-dependent branches, from two running minima over blocks of n positions
// aligned at 0, 1n, 2n, ...: a window starting in block A ends in block A + 1, and its least cost
// is the better of
//   - the least cost in A from j + 1 up to A's end, kept while j walks down through A, and
//   - the least cost in A + 1 from its start up to j + n, the prefix minima of A + 1, computed
//     in one forward sweep once A + 1 was complete.
// Prefix minima prefer the later position on ties and the running minimum the earlier one only
// when strictly smaller, so equal costs go to the farthest start, as in the literal pass. Working
// memory is the next starts (one per position) plus two blocks; the work is linear in L whatever
// n is. With restricted starts, a position without a path has cost 2^64 - 1, so the pass then
// takes lists whose sum stays below that.
// Measured on 1,000,000 punishments of real documents (bench/punishment_bench): the window pass
// takes 4.2, 3.4 and 3.3 ms for n = 100, 1,000 and 10,000, the literal pass 0.11, 0.56 and 5.1 s.
// An earlier monotone deque took 6 to 15 ms, mostly mispredicted branches.
#include "chunk_optimiser/dynamic_programing.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "core/errors.h"

namespace velmic::chunk_optimiser {
namespace {

// Whether position j may start a chunk.
bool may_start(std::span<const bool> allowed_starts, std::uint64_t j) {
  return j == 0 || allowed_starts.empty() || allowed_starts[j];
}

// The path from 0 through next_start (kEnds ends it), or ValueError when 0 has no path (kNone).
template <typename Index>
std::vector<std::uint64_t> follow_path(const Index* next_start, Index ends, Index none) {
  if (next_start[0] == none) throw ValueError("Invalid UTF-8 slice");
  std::vector<std::uint64_t> starts{0};
  while (next_start[starts.back()] != ends) starts.push_back(next_start[starts.back()]);
  return starts;
}

// The literal pass. Without a restriction every position has a path, so the candidate test is
// left out of the inner loop.
template <bool kRestricted>
std::vector<std::uint64_t> backward_scan(std::span<const std::uint64_t> punishments,
                                         std::uint64_t n, std::span<const bool> allowed_starts) {
  constexpr std::uint64_t kEnds = UINT64_MAX;
  constexpr std::uint64_t kNone = UINT64_MAX - 1;
  const std::uint64_t length = punishments.size();
  const auto cost = std::make_unique_for_overwrite<std::uint64_t[]>(length);
  const auto next_start = std::make_unique_for_overwrite<std::uint64_t[]>(length);
  for (std::uint64_t j = length; j-- > 0;) {
    if (kRestricted && !may_start(allowed_starts, j)) {
      next_start[j] = kNone;
    } else if (length - j <= n) {
      cost[j] = punishments[j];
      next_start[j] = kEnds;
    } else {
      std::uint64_t best_value = 0;
      std::uint64_t best_start = kNone;
      // j + n < length here, so it does not overflow.
      for (std::uint64_t k = j + 1; k <= j + n; ++k) {
        if (kRestricted && next_start[k] == kNone) continue;
        const std::uint64_t value = punishments[j] + cost[k];
        if (best_start == kNone || value <= best_value) {
          best_value = value;
          best_start = k;
        }
      }
      cost[j] = best_value;
      next_start[j] = best_start;
    }
  }
  return follow_path(next_start.get(), kEnds, kNone);
}

// The window pass, with positions stored as Index (32 bits whenever L allows, which keeps the
// one array that grows with L small).
template <typename Index, bool kRestricted>
std::vector<std::uint64_t> window_minimum(std::span<const std::uint64_t> punishments,
                                          std::uint64_t n, std::span<const bool> allowed_starts) {
  constexpr Index kEnds = std::numeric_limits<Index>::max();
  constexpr Index kNone = kEnds - 1;
  constexpr std::uint64_t kNoPathCost = UINT64_MAX;
  const std::uint64_t length = punishments.size();
  const std::uint64_t block = std::min(n, length);
  const auto next_start = std::make_unique_for_overwrite<Index[]>(length);
  // Costs of the block being walked, then the prefix minima of the block after it.
  const auto block_cost = std::make_unique_for_overwrite<std::uint64_t[]>(block);
  const auto prefix_cost = std::make_unique_for_overwrite<std::uint64_t[]>(block);
  const auto prefix_start = std::make_unique_for_overwrite<Index[]>(block);

  for (std::uint64_t block_end = length; block_end > 0;) {
    const std::uint64_t block_start = (block_end - 1) / block * block;
    // The least cost from j + 1 to the block's end and where it lies.
    std::uint64_t suffix_cost = kNoPathCost;
    Index suffix_start = kNone;
    for (std::uint64_t j = block_end; j-- > block_start;) {
      std::uint64_t cost;
      if (kRestricted && !may_start(allowed_starts, j)) {
        cost = kNoPathCost;
        next_start[j] = kNone;
      } else if (length - j <= n) {
        cost = punishments[j];
        next_start[j] = kEnds;
      } else {
        // j + n < length here, so it lies in the next block, whose prefix minima are ready.
        const std::uint64_t far = j + n - block_end;
        const bool take_far = prefix_cost[far] <= suffix_cost;
        const std::uint64_t best_cost = take_far ? prefix_cost[far] : suffix_cost;
        const Index best_start = take_far ? prefix_start[far] : suffix_start;
        const bool reachable = !kRestricted || best_cost != kNoPathCost;
        cost = reachable ? punishments[j] + best_cost : kNoPathCost;
        next_start[j] = reachable ? best_start : kNone;
      }
      block_cost[j - block_start] = cost;
      const bool better = cost < suffix_cost;
      suffix_cost = better ? cost : suffix_cost;
      suffix_start = better ? static_cast<Index>(j) : suffix_start;
    }
    std::uint64_t least = kNoPathCost;
    Index least_start = kNone;
    for (std::uint64_t k = 0; k < block_end - block_start; ++k) {
      const bool better = block_cost[k] <= least;
      least = better ? block_cost[k] : least;
      least_start = better ? static_cast<Index>(block_start + k) : least_start;
      prefix_cost[k] = least;
      prefix_start[k] = least_start;
    }
    block_end = block_start;
  }
  return follow_path(next_start.get(), kEnds, kNone);
}

// Whether the window pass gives the literal pass's result: no sum of punishments wraps, and with
// restricted starts no cost of a path reaches the mark for "no path", 2^64 - 1.
bool window_pass_applies(std::span<const std::uint64_t> punishments, bool restricted) {
  std::uint64_t total = 0;
  for (std::uint64_t p : punishments) {
    if (__builtin_add_overflow(total, p, &total)) return false;
  }
  return !restricted || total != UINT64_MAX;
}

}  // namespace

std::vector<std::uint64_t> cheapest_path_by_backward_scan(
    std::span<const std::uint64_t> punishments, std::uint64_t n,
    std::span<const bool> allowed_starts) {
  return allowed_starts.empty() ? backward_scan<false>(punishments, n, allowed_starts)
                                : backward_scan<true>(punishments, n, allowed_starts);
}

std::vector<std::uint64_t> cheapest_path_by_window_minimum(
    std::span<const std::uint64_t> punishments, std::uint64_t n,
    std::span<const bool> allowed_starts) {
  const bool restricted = !allowed_starts.empty();
  if (punishments.size() < std::numeric_limits<std::uint32_t>::max() - 1) {
    return restricted ? window_minimum<std::uint32_t, true>(punishments, n, allowed_starts)
                      : window_minimum<std::uint32_t, false>(punishments, n, allowed_starts);
  }
  return restricted ? window_minimum<std::uint64_t, true>(punishments, n, allowed_starts)
                    : window_minimum<std::uint64_t, false>(punishments, n, allowed_starts);
}

std::vector<std::uint64_t> cheapest_path_indices(std::span<const std::uint64_t> punishments,
                                                 std::uint64_t n,
                                                 std::span<const bool> allowed_starts) {
  if (punishments.empty()) throw InternalFailure("assertion failed: !punishments.is_empty()");
  if (n == 0) throw InternalFailure("assertion failed: n > 0");
  if (!allowed_starts.empty() && allowed_starts.size() != punishments.size()) {
    throw InternalFailure("allowed_starts must hold one flag per punishment");
  }
  if (window_pass_applies(punishments, !allowed_starts.empty())) {
    return cheapest_path_by_window_minimum(punishments, n, allowed_starts);
  }
  return cheapest_path_by_backward_scan(punishments, n, allowed_starts);
}

}  // namespace velmic::chunk_optimiser
