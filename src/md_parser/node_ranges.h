// NodeRanges: for each of the 36 node types, the byte ranges of the text its nodes cover.
// The structure walk appends to ranges_by_type directly, then calls deduplicate_ranges once:
// afterwards every list is sorted by start and consecutive ranges are at least one byte apart.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/node_type.h"

namespace velmic::md_parser {

// Half-open byte range [start, end) of the UTF-8 text; empty ranges mark a position.
struct ByteRange {
  std::uint32_t start;
  std::uint32_t end;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct NodeRanges {
  std::array<std::vector<ByteRange>, kNodeTypeCount> ranges_by_type;

  static NodeRanges new_() { return NodeRanges{}; }

  // Sorts each list by start (stable) and merges ranges that overlap or touch.
  void deduplicate_ranges();
};

}  // namespace velmic::md_parser
