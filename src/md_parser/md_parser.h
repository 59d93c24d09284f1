// MdParser: the structure analysis of one text. It records the byte range of every node of the
// text's CommonMark tree under the node's kind, adds the word and sentence ranges found in the
// raw text, and sorts and merges every list once at the end.
#pragma once

#include <cstdint>
#include <string_view>

#include "markdown/mdast.h"
#include "md_parser/node_ranges.h"

namespace velmic::md_parser {

class MdParser {
 public:
  MdParser() = delete;

  // The NodeRanges of text: tree nodes in lists 1 to 33, words in list 34, sentences in list 35,
  // every list deduplicated. Fails with InternalFailure for a text of 4 GiB or more, whose
  // offsets do not fit the 32-bit ranges: markdown::to_mdast refuses it before reading it.
  static NodeRanges parse(std::string_view text);

  // Records the node at index `node` of `document` and, below the kinds that carry children, all
  // its descendants in pre-order. Walks with the flat pre-order list, never by recursion, so any
  // depth of nesting is fine.
  static void visit_node(const markdown::Document& document, std::uint32_t node,
                         NodeRanges& ranges);
};

}  // namespace velmic::md_parser
