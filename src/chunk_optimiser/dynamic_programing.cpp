// Choosing the chunk starts.
//
// The result is defined by a backward pass over positions j = L - 1 down to 0:
//   - when the rest from j fits one chunk (L - j <= n), j ends the path: cost[j] = p[j];
//   - otherwise the next start is the candidate k in j + 1 .. j + n with the least
//     p[j] + cost[k] (modulo 2^64), the farthest k among equal values.
// The path follows the chosen next starts from 0. Positions that may not start a chunk are never
// candidates, and a position left without any candidate cannot be on a path either.
//
// The literal pass compares n candidates per position. When the sum of all punishments stays
// below 2^64, no sum wraps, every p[j] + cost[k] orders as cost[k] does, and the best candidate is
// the minimum of cost over a window that slides left by one position per step. A monotone deque
// of candidates (indices rising, costs not rising from front to back) gives it in amortised O(1):
//   - the new candidate j + 1 enters at the front, after dropping the front entries that cost more
//     than it (they leave the window sooner and can never be the best again);
//   - entries beyond j + n leave at the back;
//   - the back is the least cost, the farthest among equals.
// So the work is linear in L whatever n is. With L = 1,000,000 and n = 1,000 the window pass takes
// about 4 ms where the literal pass takes about 900 ms (bench/dynamic_programing_bench).
// Sums that can wrap go through the literal pass, which stays the definition and test oracle.
#include "chunk_optimiser/dynamic_programing.h"

#include <memory>

#include "core/errors.h"

namespace velmic::chunk_optimiser {
namespace {

// next_start values that are not positions.
constexpr std::uint64_t kEndsPath = UINT64_MAX;    // The chunk runs to the end.
constexpr std::uint64_t kNoPath = UINT64_MAX - 1;  // Not allowed, or no allowed next start.

// Whether position j may start a chunk.
bool may_start(std::span<const bool> allowed_starts, std::uint64_t j) {
  return j == 0 || allowed_starts.empty() || allowed_starts[j];
}

// The path from 0 through next_start, or ValueError when 0 has none.
std::vector<std::uint64_t> follow_path(const std::uint64_t* next_start) {
  if (next_start[0] == kNoPath) throw ValueError("Invalid UTF-8 slice");
  std::vector<std::uint64_t> starts{0};
  while (next_start[starts.back()] != kEndsPath) starts.push_back(next_start[starts.back()]);
  return starts;
}

// Whether the sum of all punishments is below 2^64, so that no partial sum wraps.
bool sums_cannot_wrap(std::span<const std::uint64_t> punishments) {
  std::uint64_t total = 0;
  for (std::uint64_t p : punishments) {
    if (__builtin_add_overflow(total, p, &total)) return false;
  }
  return true;
}

// The literal pass. Without a restriction every position has a path, so the candidate test is
// left out of the inner loop.
template <bool kRestricted>
std::vector<std::uint64_t> backward_scan(std::span<const std::uint64_t> punishments,
                                         std::uint64_t n, std::span<const bool> allowed_starts) {
  const std::uint64_t length = punishments.size();
  const auto cost = std::make_unique_for_overwrite<std::uint64_t[]>(length);
  const auto next_start = std::make_unique_for_overwrite<std::uint64_t[]>(length);
  for (std::uint64_t j = length; j-- > 0;) {
    if (kRestricted && !may_start(allowed_starts, j)) {
      next_start[j] = kNoPath;
    } else if (length - j <= n) {
      cost[j] = punishments[j];
      next_start[j] = kEndsPath;
    } else {
      std::uint64_t best_value = 0;
      std::uint64_t best_start = kNoPath;
      // j + n < length here, so it does not overflow.
      for (std::uint64_t k = j + 1; k <= j + n; ++k) {
        if (kRestricted && next_start[k] == kNoPath) continue;
        const std::uint64_t value = punishments[j] + cost[k];
        if (best_start == kNoPath || value <= best_value) {
          best_value = value;
          best_start = k;
        }
      }
      cost[j] = best_value;
      next_start[j] = best_start;
    }
  }
  return follow_path(next_start.get());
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
  const std::uint64_t length = punishments.size();
  const auto cost = std::make_unique_for_overwrite<std::uint64_t[]>(length);
  const auto next_start = std::make_unique_for_overwrite<std::uint64_t[]>(length);
  // The deque of candidates is window[front, back): indices rising, costs not rising. It gains at
  // most one entry per position, at the front, so it never runs below index 0.
  const auto window = std::make_unique_for_overwrite<std::uint64_t[]>(length);
  std::uint64_t front = length;
  std::uint64_t back = length;
  for (std::uint64_t j = length; j-- > 0;) {
    if (!may_start(allowed_starts, j)) {
      next_start[j] = kNoPath;
      continue;
    }
    if (length - j <= n) {
      cost[j] = punishments[j];
      next_start[j] = kEndsPath;
    } else {
      // j + n < length here, so it does not overflow.
      while (back > front && window[back - 1] > j + n) --back;
      if (back == front) {
        next_start[j] = kNoPath;
        continue;
      }
      const std::uint64_t best_start = window[back - 1];
      cost[j] = punishments[j] + cost[best_start];
      next_start[j] = best_start;
    }
    while (front < back && cost[window[front]] > cost[j]) ++front;
    window[--front] = j;
  }
  return follow_path(next_start.get());
}

std::vector<std::uint64_t> cheapest_path_indices(std::span<const std::uint64_t> punishments,
                                                 std::uint64_t n,
                                                 std::span<const bool> allowed_starts) {
  if (punishments.empty()) throw InternalFailure("assertion failed: !punishments.is_empty()");
  if (n == 0) throw InternalFailure("assertion failed: n > 0");
  if (!allowed_starts.empty() && allowed_starts.size() != punishments.size()) {
    throw InternalFailure("allowed_starts must hold one flag per punishment");
  }
  if (sums_cannot_wrap(punishments)) {
    return cheapest_path_by_window_minimum(punishments, n, allowed_starts);
  }
  return cheapest_path_by_backward_scan(punishments, n, allowed_starts);
}

}  // namespace velmic::chunk_optimiser
