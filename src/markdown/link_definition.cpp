// A definition is "[label]:", optional whitespace with at most one line ending, a destination
// ("<...>" on one line, or a run of non-space characters with balanced parentheses, nested to
// any depth), and an optional title ("...", '...' or (...), which may span lines, and where a
// parenthesized title may hold an unescaped '(') separated from the destination by whitespace;
// nothing but spaces and tabs may follow on the last line. When a title is present but not followed
// by the line's end, the definition ends after the destination if that is at its line's end.
#include "markdown/link_definition.h"

#include "markdown/characters.h"

namespace velmic::markdown {
namespace {

// Labels holding more than this, counted in bytes, tabs in columns, line endings not at all, are
// not labels.
constexpr std::size_t kMaxLabelBytes = 999;

std::size_t skip_spaces(std::string_view s, std::size_t p) {
  while (p < s.size() && is_space_or_tab(s[p])) ++p;
  return p;
}

// Skips spaces and tabs with at most one line ending among them.
std::size_t skip_whitespace(std::string_view s, std::size_t p) {
  p = skip_spaces(s, p);
  if (p < s.size() && s[p] == '\n') p = skip_spaces(s, p + 1);
  return p;
}

bool at_line_end(std::string_view s, std::size_t p) {
  return p == s.size() || s[p] == '\n';
}

// The end of a destination starting at s[p], or npos.
std::size_t scan_destination(std::string_view s, std::size_t p) {
  if (p >= s.size()) return std::string_view::npos;
  if (s[p] == '<') {
    ++p;
    while (p < s.size()) {
      char c = s[p];
      if (c == '>') return p + 1;
      if (c == '\n' || c == '<') return std::string_view::npos;
      if (c == '\\' && p + 1 < s.size() && is_ascii_punctuation(s[p + 1])) {
        p += 2;
      } else {
        ++p;
      }
    }
    return std::string_view::npos;
  }
  std::size_t start = p;
  std::size_t depth = 0;
  while (p < s.size()) {
    auto c = static_cast<unsigned char>(s[p]);
    if (c <= 0x20 || c == 0x7f) break;
    if (c == '\\' && p + 1 < s.size() && is_ascii_punctuation(s[p + 1])) {
      p += 2;
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) break;
      --depth;
    }
    ++p;
  }
  if (depth != 0 || p == start) return std::string_view::npos;
  return p;
}

// The end of a title starting at s[p], or npos.
std::size_t scan_title(std::string_view s, std::size_t p) {
  if (p >= s.size()) return std::string_view::npos;
  char open = s[p];
  char close;
  if (open == '"' || open == '\'') {
    close = open;
  } else if (open == '(') {
    close = ')';
  } else {
    return std::string_view::npos;
  }
  ++p;
  while (p < s.size()) {
    char c = s[p];
    if (c == close) return p + 1;
    if (c == '\\' && p + 1 < s.size() && is_ascii_punctuation(s[p + 1])) {
      p += 2;
    } else {
      ++p;
    }
  }
  return std::string_view::npos;
}

}  // namespace

bool parse_link_definition(std::string_view s, std::size_t p, TabColumns& tabs,
                           ParsedDefinition& out) {
  p = skip_spaces(s, p);  // what is left of a tab that a container consumed in part
  if (p >= s.size() || s[p] != '[') return false;
  std::size_t label_start = ++p;
  bool has_content = false;
  // Bytes inside, tabs by their columns; line endings and the indentation after them are not
  // counted.
  std::size_t counted = 0;
  while (true) {
    if (p >= s.size() || counted > kMaxLabelBytes) return false;
    char c = s[p];
    if (c == ']') break;
    if (c == '[') return false;
    if (c == '\\' && p + 1 < s.size() && is_ascii_punctuation(s[p + 1])) {
      has_content = true;
      p += 2;
      counted += 2;
      continue;
    }
    if (c == '\n') {
      // The line ending and the whitespace that starts the next line are not counted.
      p = skip_spaces(s, p + 1);
      continue;
    }
    if (!is_space_or_tab(c)) has_content = true;
    counted += c == '\t' ? tabs.width(p) : 1;
    ++p;
  }
  if (!has_content || counted > kMaxLabelBytes) return false;
  std::string_view label = s.substr(label_start, p - label_start);
  ++p;
  if (p >= s.size() || s[p] != ':') return false;
  p = skip_whitespace(s, p + 1);
  std::size_t dest_end = scan_destination(s, p);
  if (dest_end == std::string_view::npos) return false;

  std::size_t title_start = skip_whitespace(s, dest_end);
  if (title_start > dest_end) {
    std::size_t title_end = scan_title(s, title_start);
    if (title_end != std::string_view::npos) {
      std::size_t after = skip_spaces(s, title_end);
      if (at_line_end(s, after)) {
        out = {after, label};
        return true;
      }
    }
  }
  std::size_t after = skip_spaces(s, dest_end);
  if (!at_line_end(s, after)) return false;
  out = {after, label};
  return true;
}

}  // namespace velmic::markdown
