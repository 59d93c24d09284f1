#include "md_parser/node_ranges.h"

#include <algorithm>

namespace velmic::md_parser {

void NodeRanges::deduplicate_ranges() {
  for (auto& list : ranges_by_type) {
    if (list.size() < 2) continue;
    std::stable_sort(list.begin(), list.end(),
                     [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    std::vector<ByteRange> merged;
    merged.reserve(list.size());
    ByteRange current = list.front();
    for (std::size_t i = 1; i < list.size(); ++i) {
      const ByteRange& next = list[i];
      if (next.start <= current.end) {
        current.end = std::max(current.end, next.end);
      } else {
        merged.push_back(current);
        current = next;
      }
    }
    merged.push_back(current);
    list = std::move(merged);
  }
}

}  // namespace velmic::md_parser
