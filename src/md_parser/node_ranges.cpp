#include "md_parser/node_ranges.h"

#include <algorithm>

namespace velmic::md_parser {

void NodeRanges::deduplicate_ranges() {
  const auto by_start = [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; };
  for (auto& list : ranges_by_type) {
    if (list.size() < 2) continue;
    // The walk and the scans append most lists already in order: checking first saves the sort,
    // about 60 ms of the 2.1 million ranges of a 10 MiB document.
    if (!std::is_sorted(list.begin(), list.end(), by_start)) {
      std::stable_sort(list.begin(), list.end(), by_start);
    }
    // Merge in place: `kept` is the last range emitted so far.
    std::size_t kept = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
      const ByteRange next = list[i];
      if (next.start <= list[kept].end) {
        list[kept].end = std::max(list[kept].end, next.end);
      } else {
        list[++kept] = next;
      }
    }
    list.resize(kept + 1);
  }
}

}  // namespace velmic::md_parser
