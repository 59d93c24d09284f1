// Inline link resources and labels by the CommonMark grammar:
//   resource     '(' ws* [destination [ws+ title]] ws* ')'
//   destination  '<' (no '\n', unescaped '<' or '>')* '>'
//                | a non-empty run without spaces or controls whose unescaped parentheses
//                  balance, nested at most 32 deep
//   title        '"' ... '"' | '\'' ... '\'' | '(' ... ')'   (the first unescaped closer ends it;
//   like
//                the reference parser, an unescaped '(' inside a parenthesised title is allowed)
//   label        '[' (no unescaped '[' or ']')* ']'   at most 999 bytes inside besides line endings
// where ws is a space, a tab or a line ending; a backslash escapes any ASCII punctuation.
#include "markdown/inline_link.h"

#include "markdown/inline_chars.h"

namespace velmic::markdown {
namespace {

constexpr std::uint32_t kDestinationParenthesesMax = 32;
constexpr std::uint32_t kLinkLabelMaxBytes = 999;

std::uint32_t skip_whitespace(std::string_view content, std::uint32_t i) {
  while (i < content.size() && is_content_whitespace(content[i])) ++i;
  return i;
}

bool is_escape(std::string_view content, std::uint32_t i) {
  return content[i] == '\\' && i + 1 < content.size() && is_ascii_punctuation(content[i + 1]);
}

// A destination starting at content[i]: one past it, or 0. A raw destination's parenthesis depth
// starts at `carried` (see inline_html.h), which it sets to 0.
std::uint32_t scan_destination(std::string_view content, std::uint32_t i, std::uint32_t& carried) {
  const auto size = static_cast<std::uint32_t>(content.size());
  if (content[i] == '<') {
    ++i;
    while (i < size) {
      const char c = content[i];
      if (c == '>') return i + 1;
      if (c == '<' || c == '\n') return 0;
      i += is_escape(content, i) ? 2 : 1;
    }
    return 0;
  }
  if (content[i] == ' ' || is_ascii_control(content[i])) return 0;
  const std::uint32_t start = i;
  std::uint32_t depth = carried;
  carried = 0;
  while (i < size) {
    const char c = content[i];
    if (c == ' ' || is_ascii_control(c)) break;
    if (c == '(') {
      if (++depth > kDestinationParenthesesMax) return 0;
    } else if (c == ')') {
      if (depth == 0) break;
      --depth;
    }
    i += is_escape(content, i) ? 2 : 1;
  }
  if (i == start || depth != 0) return 0;
  return i;
}

}  // namespace

std::uint32_t LinkResourceScanner::scan_title(std::uint32_t i) {
  const auto size = static_cast<std::uint32_t>(content_.size());
  const char open = content_[i];
  const std::size_t kind = open == '"' ? 0 : open == '\'' ? 1 : 2;
  const char close = open == '(' ? ')' : open;
  // Two scans for the same closer agree from the later start on: the earlier one passed that
  // opener as a single byte or as the second byte of an escape, so their escapes pair alike.
  if (i >= unclosed_from_[kind]) return 0;
  const std::uint32_t start = i;
  ++i;
  while (i < size) {
    if (content_[i] == close) return i + 1;
    i += is_escape(content_, i) ? 2 : 1;
  }
  unclosed_from_[kind] = start;
  return 0;
}

std::uint32_t LinkResourceScanner::scan(std::uint32_t pos, std::uint32_t& carried) {
  const auto size = static_cast<std::uint32_t>(content_.size());
  std::uint32_t i = skip_whitespace(content_, pos + 1);
  if (i >= size) return 0;
  if (content_[i] == ')') return i + 1;
  i = scan_destination(content_, i, carried);
  if (i == 0) return 0;
  const std::uint32_t after_destination = i;
  i = skip_whitespace(content_, i);
  if (i >= size) return 0;
  if (i > after_destination && (content_[i] == '"' || content_[i] == '\'' || content_[i] == '(')) {
    i = scan_title(i);
    if (i == 0) return 0;
    i = skip_whitespace(content_, i);
  }
  return i < size && content_[i] == ')' ? i + 1 : 0;
}

std::uint32_t scan_link_label(std::string_view content, std::uint32_t pos) {
  const auto size = static_cast<std::uint32_t>(content.size());
  std::uint32_t i = pos + 1;
  std::uint32_t counted = 0;  // bytes inside, line endings not counted
  while (i < size && counted <= kLinkLabelMaxBytes) {
    const char c = content[i];
    if (c == ']') return i + 1;
    if (c == '[') return 0;
    const std::uint32_t step = is_escape(content, i) ? 2 : 1;
    if (c != '\n') counted += step;
    i += step;
  }
  return 0;
}

bool label_has_content(std::string_view label) {
  for (const char c : label) {
    if (!is_content_whitespace(c) && c != '\r') return true;
  }
  return false;
}

}  // namespace velmic::markdown
