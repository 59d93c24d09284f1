// The Markdown layer's result: the mdast nodes of a CommonMark document with their byte
// positions, stored flat in depth-first pre-order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/node_type.h"

namespace velmic::markdown {

// One mdast node. kind is one of the 34 tree kinds (NodeType values 0 to 33); [start, end) are
// byte offsets into the text.
struct Node {
  NodeType kind;
  std::uint32_t start;
  std::uint32_t end;
  // Index one past this node's last descendant in Document::nodes: the children of node i are
  // the nodes from i + 1 up to subtree_end, taken subtree by subtree.
  std::uint32_t subtree_end;
};

struct Document {
  // Every node of the tree, root excluded, in pre-order: a node before its children, siblings in
  // document order.
  std::vector<Node> nodes;
};

// Parses text as CommonMark (the constructs of CommonMark 0.31.2 only) and returns its tree.
// Accepts any bytes (text is UTF-8 in practice; invalid sequences count as U+FFFD where
// characters are classified) and never reads outside text. Fails only for a text of 4 GiB or
// more, whose positions do not fit 32 bits: InternalFailure "text of {size} bytes is too long:
// texts must be shorter than 4 GiB", before any byte is read.
Document to_mdast(std::string_view text);

}  // namespace velmic::markdown
