// The cheapest chunk starts: given the cost of starting a chunk at each position and the largest
// chunk length n, the starts (the first at 0) that keep every chunk at most n positions long and
// have the least total cost, optionally with only some positions allowed to start a chunk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmic::chunk_optimiser {

// The chunk starts for punishments and n: the result of a backward pass in which each position
// takes the cheapest next start within n positions (sums wrap modulo 2^64; ties go to the
// farthest), except that a position from which the rest fits within n ends the path.
// allowed_starts, when not empty, holds one flag per punishment: a position whose flag is false
// is never a next start (position 0 always starts the first chunk).
// Fails with InternalFailure "assertion failed: !punishments.is_empty()", then "assertion failed:
// n > 0"; with ValueError "Invalid UTF-8 slice" when no path of allowed starts exists.
std::vector<std::uint64_t> cheapest_path_indices(std::span<const std::uint64_t> punishments,
                                                 std::uint64_t n,
                                                 std::span<const bool> allowed_starts = {});

// The two passes behind cheapest_path_indices, for tests and benchmarks. Both take checked
// arguments (punishments not empty, n > 0, allowed_starts empty or one flag per punishment) and
// fail with ValueError "Invalid UTF-8 slice" when no path of allowed starts exists.

// The backward pass as stated, comparing all n candidates at each position: time L * n.
std::vector<std::uint64_t> cheapest_path_by_backward_scan(
    std::span<const std::uint64_t> punishments, std::uint64_t n,
    std::span<const bool> allowed_starts = {});

// The same result in time L, with a sliding-window minimum. Only when no sum of punishments
// wraps, that is when the sum of all of them is below 2^64, and with restricted starts below
// 2^64 - 1.
std::vector<std::uint64_t> cheapest_path_by_window_minimum(
    std::span<const std::uint64_t> punishments, std::uint64_t n,
    std::span<const bool> allowed_starts = {});

}  // namespace velmic::chunk_optimiser
