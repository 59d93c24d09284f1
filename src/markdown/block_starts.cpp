// Line-start constructs (see block_starts.h).
#include "markdown/block_starts.h"

#include "markdown/characters.h"
#include "markdown/html_block.h"

namespace velmic::markdown {
namespace {

// The '#' loop reads while the count is at most six, so it reads at most seven, and a seventh '#'
// rejects the line ("####### a").
constexpr std::uint32_t kAtxLevelMax = 6;
constexpr std::uint32_t kOrderedDigitsMax = 9;

// How far rest is a run of its first byte among spaces and tabs: the offset of the first other
// byte (rest.size() when there is none), and how many of the first byte come before it.
struct BreakRun {
  std::size_t end;
  std::uint32_t count;
};
// rest must not be empty. The first byte counts itself, so "- - x" gives end 4 (the 'x') and count
// 2.
BreakRun read_break_run(std::string_view rest) {
  const char c = rest[0];
  BreakRun run{0, 0};
  for (; run.end < rest.size(); ++run.end) {
    if (rest[run.end] == c) {
      ++run.count;
    } else if (!is_space_or_tab(rest[run.end])) {
      break;
    }
  }
  return run;
}

}  // namespace

std::optional<AtxHeading> scan_atx_heading(std::string_view rest) {
  const auto end = static_cast<std::uint32_t>(rest.size());
  std::uint32_t p = 0;
  while (p < end && rest[p] == '#' && p <= kAtxLevelMax) ++p;
  // Rejects a line with no '#', one with seven, or one whose sequence runs into another byte
  // ("#a").
  if (p == 0 || p > kAtxLevelMax || (p < end && !is_space_or_tab(rest[p]))) return std::nullopt;
  while (p < end && (is_space_or_tab(rest[p]) || rest[p] == '#')) ++p;
  // Content begins after the spaces, tabs and '#' that follow the opening sequence. content_end
  // moves only past words that hold a byte other than '#', so "# a ## ##" ends after "a".
  AtxHeading heading{p, p};
  while (p < end) {
    bool only_hashes = true;
    while (p < end && !is_space_or_tab(rest[p])) only_hashes &= rest[p++] == '#';
    if (!only_hashes) heading.content_end = p;
    while (p < end && is_space_or_tab(rest[p])) ++p;
  }
  return heading;
}

std::uint32_t fence_run(std::string_view rest, char c, std::uint32_t min_length) {
  std::uint32_t n = 0;
  while (n < rest.size() && rest[n] == c) ++n;
  return n >= min_length ? n : 0;
}

bool only_spaces_from(std::string_view rest, std::size_t from) {
  while (from < rest.size() && is_space_or_tab(rest[from])) ++from;
  return from >= rest.size();
}

bool is_setext_underline(std::string_view rest) {
  const char c = rest[0];
  if (c != '=' && c != '-') return false;
  std::size_t p = 0;
  while (p < rest.size() && rest[p] == c) ++p;
  return only_spaces_from(rest, p);
}

bool ThematicBreakScanner::matches(std::string_view rest) {
  const char c = rest[0];
  if (c != '*' && c != '-' && c != '_') return false;
  // The same character, with the remembered byte after rest's first byte and within rest, means
  // this start would stop there too.
  if (c == failed_char_ && rest.data() < failed_at_ && failed_at_ <= rest.data() + rest.size()) {
    return false;
  }
  const BreakRun run = read_break_run(rest);
  // Only a stop on a foreign byte is remembered; too few characters ("**") give nothing to recall.
  if (run.end < rest.size()) {
    failed_char_ = c;
    failed_at_ = rest.data() + run.end;
    return false;
  }
  return run.count >= 3;
}

std::optional<ListMarker> scan_list_marker(std::string_view rest) {
  const auto end = static_cast<std::uint32_t>(rest.size());
  ListMarker marker{0, rest[0], false, true};
  std::uint32_t p = 0;
  if (marker.marker == '-' || marker.marker == '+' || marker.marker == '*') {
    ++p;
  } else if (is_ascii_digit(marker.marker)) {
    while (p < end && is_ascii_digit(rest[p]) && p <= kOrderedDigitsMax) ++p;
    // Ten digits, digits running to the end ("1"), or no '.' or ')' after them make no marker.
    if (p > kOrderedDigitsMax || p >= end || (rest[p] != '.' && rest[p] != ')')) {
      return std::nullopt;
    }
    // Only a lone "1" may interrupt a paragraph: "01." and "2)" may not.
    marker.may_interrupt = p == 1 && rest[0] == '1';
    marker.marker = rest[p++];
  } else {
    return std::nullopt;
  }
  if (p < end && !is_space_or_tab(rest[p])) return std::nullopt;
  marker.end = p;
  marker.blank_after = only_spaces_from(rest, p);
  return marker;
}

bool undecided_at_text_end(std::string_view rest) {
  const char c = rest[0];
  if (c == '`' || c == '~') {
    // Undecided at one or two fence bytes; three open a fence, and any other byte decides against
    // one.
    return rest.size() <= 2 && rest.find_first_not_of(c) == std::string_view::npos;
  }
  if (c == '*' || c == '_' || c == '-') {
    const BreakRun run = read_break_run(rest);
    return run.end == rest.size() && run.count < 3;
  }
  return c == '<' && html_block_undecided(rest);
}

}  // namespace velmic::markdown
