// The constructs a line can start with, read from its first byte after indentation: ATX
// headings, code fences, thematic breaks, setext underlines and list markers. Each scanner takes
// the rest of the line from that byte (line ending excluded) and returns offsets into it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmic::markdown {

// The content of an ATX heading, [start, end) in the rest of its line (empty when start == end).
struct AtxHeading {
  std::uint32_t content_start;
  std::uint32_t content_end;
};

// An ATX heading: one to six '#' and then a space, a tab or the line's end. After the opening
// sequence the line reads as words between spaces and tabs; a run of '#' that starts a word is a
// sequence of its own, not content, so the content runs from the first byte that is neither
// space, tab nor '#' to the end of the last word that holds something besides '#' ("# #a" has
// content "a", "# a ## ##" has "a").
std::optional<AtxHeading> scan_atx_heading(std::string_view rest);

// The length of the run of `c` that starts rest when it is at least min_length long, else 0.
std::uint32_t fence_run(std::string_view rest, char c, std::uint32_t min_length);

// Whether rest[from, end) holds only spaces and tabs.
bool only_spaces_from(std::string_view rest, std::size_t from);

// Whether rest is a setext underline: a run of '=' or of '-', then only spaces and tabs.
bool is_setext_underline(std::string_view rest);

// Thematic breaks: three or more of one of '*', '-' and '_' with only spaces and tabs among and
// after them. The scanner remembers where it last failed: a later start on the same line before
// that point with the same character fails there too ("- - - ... x" opens many list items and
// is checked after each, which would otherwise cost the square of the line's length).
class ThematicBreakScanner {
 public:
  bool matches(std::string_view rest);

 private:
  const char* failed_at_ = nullptr;
  char failed_char_ = 0;
};

// A list marker: '-', '+' or '*', or one to nine digits and '.' or ')', then a space, a tab or
// the line's end.
struct ListMarker {
  std::uint32_t end;   // offset in rest just after the marker
  char marker;         // '-', '+', '*', or the '.' or ')' of an ordered marker
  bool blank_after;    // only spaces and tabs follow it
  bool may_interrupt;  // unordered, or ordered with the number written "1" (not "01")
};
std::optional<ListMarker> scan_list_marker(std::string_view rest);

// Whether rest, when the text ends there without a line ending, is where the reference's reading
// of flow is still undecided: a run of one or two fence characters, fewer than three thematic
// break characters among spaces and tabs, or an HTML opener not yet complete.
bool undecided_at_text_end(std::string_view rest);

}  // namespace velmic::markdown
