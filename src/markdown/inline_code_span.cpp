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
    const std::size_t found = content_.find('`', pos);
    if (found == std::string_view::npos) break;
    pos = static_cast<std::uint32_t>(found);
    const std::uint32_t start = pos;
    while (pos < size && content_[pos] == '`') ++pos;
    // Length is the first member of Run, so the defaulted ordering groups runs of equal length and
    // sorts each group by start.
    runs_.push_back({pos - start, start});
  }
  std::sort(runs_.begin(), runs_.end());
}

std::uint32_t BacktickRuns::find_closing(std::uint32_t from, std::uint32_t length) {
  if (!indexed_) index();
  // Searching for {length, from} lands on the first run of that length at or after from. A
  // different length there means no such run exists. Because runs are maximal, a longer run never
  // matches.
  const auto it = std::lower_bound(runs_.begin(), runs_.end(), Run{length, from});
  return it != runs_.end() && it->length == length ? it->start
                                                   : std::numeric_limits<std::uint32_t>::max();
}

}  // namespace velmic::markdown
