// Start and end conditions of the seven kinds of HTML blocks.
#pragma once

#include <string_view>

#include <cstdint>

namespace velmic::markdown {

// The seven kinds of HTML blocks, by what opens them; each ends its own way.
enum class HtmlBlockKind : std::uint8_t {
  None,
  Raw,          // <pre, <script, <style or <textarea; ends at the matching closing tag
  Comment,      // <!--; ends at -->
  Instruction,  // <?; ends at ?>
  Declaration,  // <! and a letter; ends at >
  Cdata,        // <![CDATA[; ends at ]]>
  Basic,        // a block-level tag name; ends at a blank line
  Complete,     // any other complete tag alone on its line; ends at a blank line
};

// Whether blocks of `kind` end at a blank line rather than at a terminator in a line.
inline bool ends_at_blank_line(HtmlBlockKind kind) {
  return kind == HtmlBlockKind::Basic || kind == HtmlBlockKind::Complete;
}

// The kind of the HTML block that a line starting with '<' opens, or None. line runs from the
// '<' to the end of the line, line ending excluded. Complete is reported only when
// may_be_complete (such a block cannot interrupt a paragraph).
HtmlBlockKind html_block_start(std::string_view line, bool may_be_complete);

// Whether the reference's reading of an HTML block opener is still undecided at the end of
// `rest` (a line's rest from its '<', when the text ends there without a line ending): a prefix
// of an opener whose kind is not known yet, or a complete open or closing tag followed only by
// spaces and tabs, which waits for the line's end.
bool html_block_undecided(std::string_view rest);

// Whether a line ends an HTML block of a kind that ends at a terminator (the others end at a
// blank line). On the block's first line, line starts at the opening '<'.
bool html_block_line_ends(HtmlBlockKind kind, std::string_view line);

}  // namespace velmic::markdown
