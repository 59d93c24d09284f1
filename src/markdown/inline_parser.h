// Inline parsing of one leaf block's content (a paragraph or a heading): code spans, emphasis,
// links and images, autolinks, inline HTML, hard breaks and text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "markdown/labels.h"
#include "markdown/mdast.h"

namespace velmic::markdown {

// One line of a leaf block's inline content: [start, end) in the text, after the container
// markers and the indentation that the block construct strips, without the line ending.
// Trailing spaces and tabs are kept: hard breaks and the trimming of the last line are inline
// matters. Between lines[i].end and lines[i + 1].start lie the line ending and the next line's
// stripped prefix. For an ATX heading, the single line is the content between the opening and
// the closing sequences, trimmed of spaces and tabs.
//
// after_partial_tab marks a line whose container consumed part of a tab (start is then just
// after that tab, and spaces may follow): the reference starts a Text there at the last byte of
// whitespace before the content, the tab itself when nothing follows it (">\tab" at offset 1,
// ">\t  ab" at offset 3), so the inline parser needs to know.
struct ContentLine {
  std::uint32_t start;
  std::uint32_t end;
  bool after_partial_tab = false;
};

// Appends the inline nodes of one leaf block to out, in pre-order, with subtree_end indices
// relative to out (so the caller appends them right after the block's own node): each node's
// subtree_end is the index in out one past its last descendant.
void parse_inlines(std::string_view text, std::span<const ContentLine> lines,
                   const DefinitionLabels& definitions, std::vector<Node>& out);

}  // namespace velmic::markdown
