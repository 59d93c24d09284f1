// The block structure of a CommonMark document: containers (block quotes, lists, list items) and
// leaves (paragraphs, headings, code, HTML, thematic breaks, definitions), with the content lines
// of every paragraph and heading kept for the inline pass.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "markdown/inline_parser.h"
#include "markdown/labels.h"
#include "markdown/mdast.h"

namespace velmic::markdown {

// A paragraph or heading whose inline content is parsed once every definition is known.
struct InlineLeaf {
  std::uint32_t node;        // index of the leaf's node in BlockTree::nodes
  std::uint32_t first_line;  // its content lines: BlockTree::lines[first_line, first_line + count)
  std::uint32_t line_count;
};

struct BlockTree {
  std::vector<Node> nodes;  // block nodes in pre-order, subtree_end filled
  std::vector<ContentLine> lines;
  std::vector<InlineLeaf> leaves;  // in document order
  DefinitionLabels definitions;
};

// Parses the block structure of text in one pass over its lines.
BlockTree parse_blocks(std::string_view text);

}  // namespace velmic::markdown
