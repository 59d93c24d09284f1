// Code spans: matching a backtick run with the next run of the same length.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmic::markdown {

// The maximal backtick runs of a content, sorted by length and then start, built on first use.
// Finding the closing run of an opening run is one binary search, so many unmatched runs stay
// linear overall (a rescan from each opener would be quadratic).
class BacktickRuns {
 public:
  explicit BacktickRuns(std::string_view content) : content_(content) {}

  // The start of the first maximal run of exactly `length` backticks that starts at or after
  // `from`, or UINT32_MAX when there is none.
  std::uint32_t find_closing(std::uint32_t from, std::uint32_t length);

 private:
  void index();

  std::string_view content_;
  bool indexed_ = false;
  struct Run {
    std::uint32_t length;
    std::uint32_t start;
    auto operator<=>(const Run&) const = default;
  };
  std::vector<Run> runs_;
};

}  // namespace velmic::markdown
