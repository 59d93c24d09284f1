// to_mdast: the block pass over the whole text first (so that every definition is known), then
// the inline pass over each paragraph and heading, whose nodes go right after the leaf's own
// node. Block nodes are copied in pre-order; an explicit stack of open ancestors renumbers
// subtree_end as the inline nodes shift the blocks that follow them.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/errors.h"
#include "markdown/block_parser.h"
#include "markdown/inline_parser.h"
#include "markdown/mdast.h"

namespace velmic::markdown {

Document to_mdast(std::string_view text) {
  // Positions are 32-bit: a longer text is refused before anything reads it.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw InternalFailure("text of " + std::to_string(text.size()) +
                          " bytes is too long: texts must be shorter than 4 GiB");
  }
  BlockTree blocks = parse_blocks(text);
  Document document;
  document.nodes.reserve(blocks.nodes.size() * 2);
  struct OpenAncestor {
    std::uint32_t old_subtree_end;
    std::uint32_t new_index;
  };
  std::vector<OpenAncestor> ancestors;
  std::size_t next_leaf = 0;
  const auto block_count = static_cast<std::uint32_t>(blocks.nodes.size());
  for (std::uint32_t i = 0; i < block_count; ++i) {
    while (!ancestors.empty() && ancestors.back().old_subtree_end <= i) {
      document.nodes[ancestors.back().new_index].subtree_end =
          static_cast<std::uint32_t>(document.nodes.size());
      ancestors.pop_back();
    }
    const Node block = blocks.nodes[i];
    const auto new_index = static_cast<std::uint32_t>(document.nodes.size());
    document.nodes.push_back(block);
    if (next_leaf < blocks.leaves.size() && blocks.leaves[next_leaf].node == i) {
      const InlineLeaf& leaf = blocks.leaves[next_leaf++];
      parse_inlines(
          text,
          std::span<const ContentLine>(blocks.lines.data() + leaf.first_line, leaf.line_count),
          blocks.definitions, document.nodes);
    }
    ancestors.push_back({block.subtree_end, new_index});
  }
  while (!ancestors.empty()) {
    document.nodes[ancestors.back().new_index].subtree_end =
        static_cast<std::uint32_t>(document.nodes.size());
    ancestors.pop_back();
  }
  return document;
}

}  // namespace velmic::markdown
