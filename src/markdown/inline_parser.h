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
// stripped prefix. The block parser has already stripped the indentation: spaces at a line's
// start belong to the content. (They occur after a tab that a container marker consumed only
// in part, as in ">\t a": the content starts at the space, where the reference's text does.) For an ATX heading, the single line is the content between the opening and
// the closing sequences, trimmed of spaces and tabs.
struct ContentLine {
  std::uint32_t start;
  std::uint32_t end;
};

// Appends the inline nodes of one leaf block to out, in pre-order, with subtree_end indices
// relative to out (so the caller appends them right after the block's own node): each node's
// subtree_end is the index in out one past its last descendant. Spaces and tabs at the start of
// a line and at the end of the last line are ignored, so a caller may leave them in the lines.
void parse_inlines(std::string_view text, std::span<const ContentLine> lines,
                   const DefinitionLabels& definitions, std::vector<Node>& out);

}  // namespace velmic::markdown
