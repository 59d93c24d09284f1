#include "chunk_optimiser/dynamic_programing.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "core/errors.h"

namespace velmic::chunk_optimiser {
namespace {

using Values = std::vector<std::uint64_t>;
using Starts = std::vector<std::uint64_t>;

constexpr std::uint64_t kMax = UINT64_MAX;

TEST(CheapestPath, Cases) {
  struct Case {
    Values punishments;
    std::uint64_t n;
    Starts starts;
  };
  const Case cases[] = {
      {{5}, 1, {0}},
      {{5}, 9, {0}},
      {{0, 0, 0}, 2, {0, 2}},
      {{0, 1, 1, 0}, 2, {0, 2}},
      {{7, 9, 1, 9, 9}, 3, {0, 2}},
      {{0, 5, 1, 5, 0, 5}, 2, {0, 2, 4}},
      {Values(7, 4), 3, {0, 3, 6}},
      {Values(7, 0), 3, {0, 3, 6}},
      {{3, 1, 4}, 1, {0, 1, 2}},
      {{0, 0}, 3, {0}},
      {{9, 9, 9, 9}, kMax, {0}},
      {{1, kMax, 0}, 2, {0, 1}},  // 1 + (2^64 - 1) wraps to 0 and beats 0 + 1.
      {{0, kMax / 3, kMax / 3, kMax / 3}, 1, {0, 1, 2, 3}},  // costs up to 2^64 - 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.punishments) + " n=" + std::to_string(c.n));
    EXPECT_EQ(cheapest_path_indices(c.punishments, c.n), c.starts);
    EXPECT_EQ(cheapest_path_by_backward_scan(c.punishments, c.n), c.starts);
  }
}

TEST(CheapestPath, ChecksComeFirstWithTheirTexts) {
  const auto failure_text = [](Values punishments, std::uint64_t n) {
    try {
      cheapest_path_indices(punishments, n);
    } catch (const InternalFailure& failure) {
      return std::string(failure.what());
    }
    return std::string("no failure");
  };
  EXPECT_EQ(failure_text({}, 0), "assertion failed: !punishments.is_empty()");
  EXPECT_EQ(failure_text({}, 5), "assertion failed: !punishments.is_empty()");
  EXPECT_EQ(failure_text({4}, 0), "assertion failed: n > 0");
}

// A restriction as a vector<bool> cannot be viewed as a span; tests keep flags in an array.
struct Allowed {
  explicit Allowed(const std::string& pattern) : size(pattern.size()), flags(new bool[size]) {
    for (std::size_t i = 0; i < size; ++i) flags[i] = pattern[i] == '1';
  }
  std::span<const bool> span() const { return {flags.get(), size}; }
  std::size_t size;
  std::unique_ptr<bool[]> flags;
};

TEST(CheapestPath, RestrictedStarts) {
  struct Case {
    Values punishments;
    std::uint64_t n;
    std::string allowed;
    Starts starts;
  };
  const Case cases[] = {
      // The cheapest starts are allowed: unchanged.
      {{0, 5, 1, 5, 0, 5}, 2, "101010", {0, 2, 4}},
      // 2 is not allowed: the next best within reach.
      {{0, 5, 1, 5, 0, 5}, 2, "110110", {0, 1, 3, 4}},
      // Position 0 starts the path whatever its flag says.
      {Values(7, 0), 3, "0001001", {0, 3, 6}},
      {Values(7, 0), 3, "0011011", {0, 3, 6}},
      {Values(7, 0), 3, "0110110", {0, 2, 5}},
      // Equal costs: the farthest allowed start.
      {Values(6, 1), 4, "001100", {0, 3}},
      // A path whose cost is exactly 2^64 - 1.
      {{0, kMax / 3, kMax / 3, kMax / 3}, 1, "1111", {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed + " n=" + std::to_string(c.n));
    const Allowed allowed(c.allowed);
    EXPECT_EQ(cheapest_path_indices(c.punishments, c.n, allowed.span()), c.starts);
    EXPECT_EQ(cheapest_path_by_backward_scan(c.punishments, c.n, allowed.span()), c.starts);
  }
}

TEST(CheapestPath, NoPathOfAllowedStartsIsAValueError) {
  struct Case {
    Values punishments;
    std::uint64_t n;
    std::string allowed;
  };
  const Case cases[] = {
      {Values(5, 0), 2, "10000"},
      {Values(5, 0), 2, "11001"},
      {Values(6, 0), 2, "101001"},
      {{1, kMax, 0, 3, 3}, 2, "10011"},  // sums that wrap go through the literal pass
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed);
    const Allowed allowed(c.allowed);
    for (auto pass : {&cheapest_path_indices, &cheapest_path_by_backward_scan}) {
      try {
        pass(c.punishments, c.n, allowed.span());
        ADD_FAILURE() << "no failure";
      } catch (const ValueError& error) {
        EXPECT_STREQ(error.what(), "Invalid UTF-8 slice");
      }
    }
  }
}

TEST(CheapestPath, AllowedStartsOfTheWrongLengthIsAnInternalFailure) {
  const Allowed allowed("11");
  EXPECT_THROW(cheapest_path_indices(Values{1, 2, 3}, 2, allowed.span()), InternalFailure);
}

// Random lists: few distinct values (many ties), zeros, values near 2^64 so that some sums wrap,
// and sums just below, at and just above 2^64 - 1. The window pass must give the literal pass's
// result wherever it applies, and the dispatching function always.
TEST(CheapestPath, WindowMinimumMatchesTheBackwardScan) {
  std::mt19937_64 random(2024);
  int compared_by_window = 0;
  for (int round = 0; round < 40000; ++round) {
    const std::uint64_t length = 1 + random() % (round % 10 == 0 ? 400 : 40);
    Values punishments(length);
    const int kind = static_cast<int>(random() % 4);
    for (auto& p : punishments) {
      switch (kind) {
        case 0:
          p = random() % 3;
          break;
        case 1:
          p = random() % 2 ? 0 : random() % 1000;
          break;
        case 2:
          p = random() % 8 == 0 ? kMax - random() % 4 : random() % 3;
          break;
        default:  // sums just below, at or just above 2^64 - 1
          p = kMax / length + random() % 3 - 1;
          break;
      }
    }
    const std::uint64_t n = random() % 8 == 0 ? kMax - random() % 2 : 1 + random() % (length + 2);
    std::string pattern;
    const bool restricted = random() % 2;
    const std::uint64_t density = 1 + random() % 4;
    for (std::uint64_t i = 0; i < length; ++i) pattern += random() % 4 < density ? '1' : '0';
    const Allowed allowed(pattern);
    const std::span<const bool> starts = restricted ? allowed.span() : std::span<const bool>();

    SCOPED_TRACE(testing::PrintToString(punishments) + " n=" + std::to_string(n) +
                 " allowed=" + (restricted ? pattern : "all"));
    Starts expected;
    bool expected_error = false;
    try {
      expected = cheapest_path_by_backward_scan(punishments, n, starts);
    } catch (const ValueError&) {
      expected_error = true;
    }
    // The window pass takes lists whose sum does not wrap, and stays below 2^64 - 1 with
    // restricted starts.
    std::uint64_t total = 0;
    bool wraps = false;
    for (std::uint64_t p : punishments) wraps |= __builtin_add_overflow(total, p, &total);
    if (!wraps && (!restricted || total != kMax)) {
      ++compared_by_window;
      if (expected_error) {
        EXPECT_THROW(cheapest_path_by_window_minimum(punishments, n, starts), ValueError);
      } else {
        EXPECT_EQ(cheapest_path_by_window_minimum(punishments, n, starts), expected);
        if (restricted) {
          // Restricting to starts that the free choice uses anyway changes nothing.
          const Starts free_choice = cheapest_path_indices(punishments, n);
          bool all_allowed = true;
          for (std::uint64_t s : free_choice) all_allowed &= s == 0 || pattern[s] == '1';
          if (all_allowed) {
            EXPECT_EQ(expected, free_choice);
          }
        }
      }
    }
    if (expected_error) {
      EXPECT_THROW(cheapest_path_indices(punishments, n, starts), ValueError);
    } else {
      EXPECT_EQ(cheapest_path_indices(punishments, n, starts), expected);
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(compared_by_window, 20000);
}

}  // namespace
}  // namespace velmic::chunk_optimiser
