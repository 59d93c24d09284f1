// Start and end conditions of the seven kinds of HTML blocks.
#pragma once

#include <string_view>

namespace velmic::markdown {

// The kind (1 to 7) of the HTML block that a line starting with '<' opens, or 0. line runs from
// the '<' to the end of the line, line ending excluded. Kind 7 is reported only when
// may_be_kind7 (it cannot interrupt a paragraph).
int html_block_start(std::string_view line, bool may_be_kind7);

// Whether the reference's reading of an HTML block opener is still undecided at the end of
// `rest` (a line's rest from its '<', when the text ends there without a line ending): a prefix
// of an opener whose kind is not known yet, or a complete open or closing tag followed only by
// spaces and tabs, which waits for the line's end.
bool html_block_undecided(std::string_view rest);

// Whether a line ends an HTML block of kind 1 to 5 (kinds 6 and 7 end at a blank line instead).
// On the block's first line, line starts after the opening "<" sequence is already matched.
bool html_block_line_ends(int kind, std::string_view line);

}  // namespace velmic::markdown
