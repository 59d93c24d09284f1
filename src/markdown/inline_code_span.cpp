// Backtick run index (see inline_code_span.h).
#include "markdown/inline_code_span.h"

#include <algorithm>
#include <limits>

namespace velmic::markdown {

void BacktickRuns::index() {
  indexed_ = true;
  const auto size = static_cast<std::uint32_t>(content_.size());
  std::uint32_t pos = 0;
  while (pos < size) {
    if (content_[pos] != '`') {
      ++pos;
      continue;
    }
    const std::uint32_t start = pos;
    while (pos < size && content_[pos] == '`') ++pos;
    starts_by_length_[pos - start].push_back(start);
  }
}

std::uint32_t BacktickRuns::find_closing(std::uint32_t from, std::uint32_t length) {
  if (!indexed_) index();
  const auto found = starts_by_length_.find(length);
  if (found == starts_by_length_.end()) return std::numeric_limits<std::uint32_t>::max();
  const std::vector<std::uint32_t>& starts = found->second;
  const auto it = std::lower_bound(starts.begin(), starts.end(), from);
  return it == starts.end() ? std::numeric_limits<std::uint32_t>::max() : *it;
}

}  // namespace velmic::markdown
