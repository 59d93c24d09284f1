// libFuzzer target over to_mdast: every input, invalid UTF-8 included, gives a tree whose ranges
// lie within the text and nest (each node's descendants lie within its range, subtree ends stay
// within their parent's), but for the one line ending that a fence may keep past its container.
// Build and run with tools/fuzz.sh.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "markdown/mdast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  velmic::markdown::Document doc = velmic::markdown::to_mdast(text);
  const auto& nodes = doc.nodes;
  const auto count = static_cast<std::uint32_t>(nodes.size());
  // Open ancestors as node indices; a node's range and subtree must lie within the innermost.
  std::vector<std::uint32_t> ancestors;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto& node = nodes[i];
    if (node.start > node.end || node.end > size) std::abort();
    if (static_cast<std::size_t>(node.kind) >= 34) std::abort();
    if (node.subtree_end <= i || node.subtree_end > count) std::abort();
    while (!ancestors.empty() && nodes[ancestors.back()].subtree_end <= i) ancestors.pop_back();
    if (!ancestors.empty()) {
      const auto& parent = nodes[ancestors.back()];
      // As in the reference's trees, a fence or HTML block may keep one line ending past its
      // container's end.
      bool overhang =
          (node.kind == velmic::NodeType::Code || node.kind == velmic::NodeType::Html) &&
          node.end > parent.end && node.end - parent.end <= 2 &&
          (text[parent.end] == '\n' || text[parent.end] == '\r');
      if (node.start < parent.start || (node.end > parent.end && !overhang)) std::abort();
      if (node.subtree_end > parent.subtree_end) std::abort();
    }
    ancestors.push_back(i);
  }
  return 0;
}
