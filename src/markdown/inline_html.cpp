// Autolinks and inline HTML by the CommonMark grammar:
//   autolink      '<' scheme ':' (no space, control, '<' or '>')* '>'   scheme
//   [A-Za-z][A-Za-z0-9+.-]{1,31}
//                 '<' local '@' label ('.' label)* '>'
//   open tag      '<' name (ws+ attribute)* ws* '/'? '>'   (an unquoted attribute value ends
//                 at a '/' after its first byte, as the reference reads it)
//   closing tag   '</' name ws* '>'
//   comment       '<!-->' | '<!--->' | '<!--' ... '-->'
//   instruction   '<?' ... '?>'
//   declaration   '<!' [A-Za-z] ... '>'
//   CDATA         '<![CDATA[' ... ']]>'
// where ws is a space, a tab or a line ending.
#include "markdown/inline_html.h"

#include <algorithm>

#include "markdown/inline_chars.h"

namespace velmic::markdown {
namespace {

constexpr std::uint32_t kEmailLabelMax = 63;
constexpr std::string_view kCdataOpener = "<![CDATA[";

bool is_scheme_char(char c) {
  return is_ascii_alphanumeric(c) || c == '+' || c == '.' || c == '-';
}

bool is_email_local_char(char c) {
  return is_ascii_alphanumeric(c) ||
         std::string_view(".#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

// '<' local '@' label ('.' label)* '>' from content[pos] == '<'. The first label's length counts
// on from `carried` (see scan_autolink), which is 0 again once a label is scanned.
std::uint32_t scan_email_autolink(std::string_view content, std::uint32_t pos,
                                  std::uint32_t& carried) {
  const auto size = static_cast<std::uint32_t>(content.size());
  std::uint32_t i = pos + 1;
  while (i < size && is_email_local_char(content[i])) ++i;
  if (i == pos + 1 || i >= size || content[i] != '@') return 0;
  ++i;
  if (i >= size || !is_ascii_alphanumeric(content[i])) return 0;
  std::uint32_t label_limit = kEmailLabelMax - std::min(carried, kEmailLabelMax);
  carried = 0;
  while (true) {
    // One label: alphanumeric, up to 63 characters, hyphens only inside.
    const std::uint32_t label_start = i;
    while (i < size && (is_ascii_alphanumeric(content[i]) || content[i] == '-') &&
           i - label_start < label_limit) {
      ++i;
    }
    label_limit = kEmailLabelMax;
    if (i == label_start || content[label_start] == '-' || content[i - 1] == '-') return 0;
    if (i >= size) return 0;
    if (content[i] == '>') return i + 1;
    if (content[i] != '.') return 0;
    ++i;
  }
}

}  // namespace

std::uint32_t scan_autolink(std::string_view content, std::uint32_t pos, std::uint32_t& carried) {
  const auto size = static_cast<std::uint32_t>(content.size());
  std::uint32_t i = pos + 1;
  if (i < size && is_ascii_alpha(content[i])) {
    ++i;
    // A second scheme character starts the scheme's own count.
    if (i < size && is_scheme_char(content[i])) carried = 0;
    while (i < size && is_scheme_char(content[i]) && i - pos - 1 < 32) ++i;
    const std::uint32_t scheme_length = i - pos - 1;
    if (scheme_length >= 2 && i < size && content[i] == ':') {
      ++i;
      while (i < size && content[i] != '>' && content[i] != '<' && content[i] != ' ' &&
             !is_ascii_control(content[i])) {
        ++i;
      }
      if (i < size && content[i] == '>') return i + 1;
      return 0;
    }
  }
  return scan_email_autolink(content, pos, carried);
}

std::uint32_t HtmlScanner::find_end(std::uint32_t from, std::string_view terminator,
                                    std::uint32_t& absent_from) {
  if (from >= absent_from) return 0;
  const std::size_t found = content_.find(terminator, from);
  if (found == std::string_view::npos) {
    absent_from = from;
    return 0;
  }
  return static_cast<std::uint32_t>(found + terminator.size());
}

std::uint32_t HtmlScanner::scan_cdata(std::uint32_t pos, std::uint32_t& carried) {
  // "CDATA[" is matched from where the carried count says, one character at a time; a mismatch
  // leaves the count at the characters matched so far.
  constexpr std::string_view kRest = kCdataOpener.substr(3);
  std::uint32_t i = pos + 3;
  while (carried < kRest.size() && i < content_.size() && content_[i] == kRest[carried]) {
    ++carried;
    ++i;
  }
  if (carried < kRest.size()) return 0;
  carried = 0;
  return find_end(i, "]]>", cdata_end_absent_from_);
}

std::uint32_t HtmlScanner::scan(std::uint32_t pos, std::uint32_t& carried) {
  const auto size = static_cast<std::uint32_t>(content_.size());
  if (pos + 1 >= size) return 0;
  const char c = content_[pos + 1];
  if (is_ascii_alpha(c)) return scan_open_tag(pos);
  if (c == '/') return scan_closing_tag(pos);
  if (c == '?') return find_end(pos + 2, "?>", instruction_end_absent_from_);
  if (c != '!') return 0;
  const std::string_view rest = content_.substr(pos + 2);
  if (rest.starts_with("--")) {
    if (rest.substr(2).starts_with(">")) return pos + 5;
    if (rest.substr(2).starts_with("->")) return pos + 6;
    return find_end(pos + 4, "-->", comment_end_absent_from_);
  }
  if (rest.starts_with("[")) return scan_cdata(pos, carried);
  if (!rest.empty() && is_ascii_alpha(rest[0])) {
    return find_end(pos + 3, ">", declaration_end_absent_from_);
  }
  return 0;
}

std::uint32_t HtmlScanner::scan_closing_tag(std::uint32_t pos) const {
  const auto size = static_cast<std::uint32_t>(content_.size());
  std::uint32_t i = pos + 2;
  if (i >= size || !is_ascii_alpha(content_[i])) return 0;
  while (i < size && (is_ascii_alphanumeric(content_[i]) || content_[i] == '-')) ++i;
  while (i < size && is_content_whitespace(content_[i])) ++i;
  return i < size && content_[i] == '>' ? i + 1 : 0;
}

std::uint32_t HtmlScanner::scan_open_tag(std::uint32_t pos) const {
  const auto size = static_cast<std::uint32_t>(content_.size());
  std::uint32_t i = pos + 1;
  while (i < size && (is_ascii_alphanumeric(content_[i]) || content_[i] == '-')) ++i;
  while (true) {
    const std::uint32_t before_space = i;
    while (i < size && is_content_whitespace(content_[i])) ++i;
    if (i >= size) return 0;
    const char c = content_[i];
    if (c == '>') return i + 1;
    if (c == '/') return i + 1 < size && content_[i + 1] == '>' ? i + 2 : 0;
    // An attribute needs whitespace before it.
    if (i == before_space) return 0;
    if (!(is_ascii_alpha(c) || c == '_' || c == ':')) return 0;
    ++i;
    while (i < size && (is_ascii_alphanumeric(content_[i]) || content_[i] == '_' ||
                        content_[i] == '.' || content_[i] == ':' || content_[i] == '-')) {
      ++i;
    }
    // Optional value specification: ws* '=' ws* value.
    std::uint32_t j = i;
    while (j < size && is_content_whitespace(content_[j])) ++j;
    if (j >= size || content_[j] != '=') continue;
    ++j;
    while (j < size && is_content_whitespace(content_[j])) ++j;
    if (j >= size) return 0;
    const char quote = content_[j];
    if (quote == '"' || quote == '\'') {
      const std::size_t close = content_.find(quote, j + 1);
      if (close == std::string_view::npos) return 0;
      i = static_cast<std::uint32_t>(close + 1);
    } else {
      // Unquoted, as the reference reads it: the first byte is taken whatever it is (but '<',
      // '=', '>' and '`'); after it, whitespace, '/' or '>' ends the value, and a quote, '<',
      // '=' or '`' makes no tag.
      if (std::string_view("<=>`").find(content_[j]) != std::string_view::npos) return 0;
      for (++j; j < size && !is_content_whitespace(content_[j]) && content_[j] != '/' &&
                content_[j] != '>';
           ++j) {
        if (std::string_view("\"'<=`").find(content_[j]) != std::string_view::npos) return 0;
      }
      i = j;
    }
  }
}

}  // namespace velmic::markdown
