// HTML block conditions, tested on one line at a time: the opening tag names of raw text
// elements and of block-level elements, the comment, processing-instruction, declaration and
// CDATA openers, and a complete open or closing tag alone on its line. Tag names compare ASCII
// case-insensitively.
#include "markdown/html_block.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "markdown/characters.h"

namespace velmic::markdown {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Whether needle occurs in haystack, ASCII case-insensitively.
bool contains_ignoring_case(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    if (equals_ignoring_case(haystack.substr(i, needle.size()), needle)) return true;
  }
  return false;
}

constexpr std::array<std::string_view, 4> kRawTextNames = {"pre", "script", "style", "textarea"};

constexpr std::array<std::string_view, 62> kBlockNames = {
    "address",  "article",  "aside",    "base",       "basefont", "blockquote", "body",   "caption",
    "center",   "col",      "colgroup", "dd",         "details",  "dialog",     "dir",    "div",
    "dl",       "dt",       "fieldset", "figcaption", "figure",   "footer",     "form",   "frame",
    "frameset", "h1",       "h2",       "h3",         "h4",       "h5",         "h6",     "head",
    "header",   "hr",       "html",     "iframe",     "legend",   "li",         "link",   "main",
    "menu",     "menuitem", "nav",      "noframes",   "ol",       "optgroup",   "option", "p",
    "param",    "search",   "section",  "summary",    "table",    "tbody",      "td",     "tfoot",
    "th",       "thead",    "title",    "tr",         "track",    "ul"};

bool is_one_of(std::string_view name, auto const& names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view n) { return equals_ignoring_case(name, n); });
}

// The reading of a complete open or closing tag by the reference's grammar of such HTML blocks.
// Every state but Failed waits for a further byte.
enum class TagState {
  Failed,           // the bytes read make no complete tag
  AttributeBefore,  // where an attribute or the tag's end may come
  AttributeName,    // in an attribute name
  AttributeAfter,   // after an attribute name
  ValueBefore,      // after '='
  QuotedValue,      // in a quoted value
  UnquotedValue,    // in an unquoted value
  QuotedAfter,      // after a quoted value
  ClosingAfter,     // after a closing tag's name
  End,              // where only '>' may come
  After,            // after the tag's '>', where only spaces and tabs may come: complete
};

// The state after reading rest[i, end) from just after the tag's name. Unlike CommonMark, an
// attribute name may start with a digit, and an unquoted value ends at '/' (which must then end
// the tag).
TagState read_complete_tag(std::string_view rest, std::size_t i, bool closing) {
  using State = TagState;
  State state = closing ? State::ClosingAfter : State::AttributeBefore;
  char quote = 0;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    const bool space = is_space_or_tab(c);
    // A state that leaves the byte to the next state steps back so that it is read again.
    switch (state) {
      case State::ClosingAfter:
        if (!space) {
          state = State::End;
          --i;
        }
        break;
      case State::AttributeBefore:
        if (c == '/') {
          state = State::End;
        } else if (is_ascii_alphanumeric(c) || c == ':' || c == '_') {
          state = State::AttributeName;
        } else if (!space) {
          state = State::End;
          --i;
        }
        break;
      case State::AttributeName:
        if (!(is_ascii_alphanumeric(c) || c == '-' || c == '.' || c == ':' || c == '_')) {
          state = State::AttributeAfter;
          --i;
        }
        break;
      case State::AttributeAfter:
        if (c == '=') {
          state = State::ValueBefore;
        } else if (!space) {
          state = State::AttributeBefore;
          --i;
        }
        break;
      case State::ValueBefore:
        if (c == '<' || c == '=' || c == '>' || c == '`') return State::Failed;
        if (c == '"' || c == '\'') {
          quote = c;
          state = State::QuotedValue;
        } else if (!space) {
          state = State::UnquotedValue;
          --i;
        }
        break;
      case State::QuotedValue:
        if (c == quote) state = State::QuotedAfter;
        break;
      case State::UnquotedValue:
        if (space || std::string_view("\"'/<=>`").find(c) != std::string_view::npos) {
          state = State::AttributeAfter;
          --i;
        }
        break;
      case State::QuotedAfter:
        if (!space && c != '/' && c != '>') return State::Failed;
        state = State::AttributeBefore;
        --i;
        break;
      case State::End:
        if (c != '>') return State::Failed;
        state = State::After;
        break;
      case State::After:
        if (!space) return State::Failed;
        break;
      case State::Failed:
        return State::Failed;
    }
  }
  return state;
}

// The name of a tag at the start of `line` ("<name" or "</name"): line[start, end), a letter and
// then letters, digits and '-', up to the first other byte or the line's end.
struct TagName {
  bool closing;
  std::size_t start;
  std::size_t end;
};
std::optional<TagName> read_tag_name(std::string_view line) {
  const bool closing = line.size() > 1 && line[1] == '/';
  const std::size_t start = closing ? 2 : 1;
  if (start >= line.size() || !is_ascii_alpha(line[start])) return std::nullopt;
  std::size_t end = start;
  while (end < line.size() && (is_ascii_alphanumeric(line[end]) || line[end] == '-')) ++end;
  return TagName{closing, start, end};
}

// Whether c may follow a tag's name.
bool ends_tag_name(char c) {
  return is_space_or_tab(c) || c == '/' || c == '>';
}

// Whether `line` (from its '<') is a complete open or closing tag followed only by spaces and
// tabs. A raw text element's name followed by "/>" ("<pre/>") is such a tag, as the reference
// reads it: only a space, a tab, '>' or the line's end after the name opens a raw text block.
bool is_complete_tag_line(std::string_view line) {
  const std::optional<TagName> tag = read_tag_name(line);
  if (!tag || (tag->end < line.size() && !ends_tag_name(line[tag->end]))) return false;
  return read_complete_tag(line, tag->end, tag->closing) == TagState::After;
}

// Whether a CDATA block ends on this line. The reference pairs the ']' before a '>' from the
// left: "]]>" ends it, "]]]>" does not, "]]]]>" does (a '>' after a run of ']' of even length).
bool has_cdata_end(std::string_view line) {
  std::size_t run = 0;
  for (const char c : line) {
    if (c == '>' && run >= 2 && run % 2 == 0) return true;
    run = c == ']' ? run + 1 : 0;
  }
  return false;
}

}  // namespace

HtmlBlockKind html_block_start(std::string_view line, bool may_be_complete) {
  if (line.size() < 2 || line[0] != '<') return HtmlBlockKind::None;
  if (line.substr(0, 4) == "<!--") return HtmlBlockKind::Comment;
  if (line[1] == '?') return HtmlBlockKind::Instruction;
  if (line.substr(0, 9) == "<![CDATA[") return HtmlBlockKind::Cdata;
  if (line[1] == '!' && line.size() > 2 && is_ascii_alpha(line[2])) {
    return HtmlBlockKind::Declaration;
  }
  const std::optional<TagName> tag = read_tag_name(line);
  if (!tag) return HtmlBlockKind::None;
  const std::string_view name = line.substr(tag->start, tag->end - tag->start);
  const std::size_t i = tag->end;
  const bool name_ends = i == line.size() || is_space_or_tab(line[i]) || line[i] == '>';
  if (!tag->closing && name_ends && is_one_of(name, kRawTextNames)) return HtmlBlockKind::Raw;
  const bool block_name_ends =
      name_ends || (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '>');
  if (block_name_ends && is_one_of(name, kBlockNames)) return HtmlBlockKind::Basic;
  if (may_be_complete && is_complete_tag_line(line)) return HtmlBlockKind::Complete;
  return HtmlBlockKind::None;
}

namespace {

// Whether the reading of "<!" followed by `rest` is undecided at its end: after "<!", "<!-", or a
// prefix of "<![CDATA[".
bool declaration_undecided(std::string_view rest) {
  constexpr std::string_view kCdataRest = "[CDATA[";
  if (rest.empty() || rest == "-") return true;
  return rest[0] == '[' && rest.size() < kCdataRest.size() && kCdataRest.starts_with(rest);
}

}  // namespace

bool html_block_undecided(std::string_view rest) {
  if (rest.size() < 2) return true;  // "<"
  if (rest[1] == '!') return declaration_undecided(rest.substr(2));
  if (rest == "</") return true;
  // '?' makes an instruction; anything but a letter or "/" and a letter makes no block.
  const std::optional<TagName> tag = read_tag_name(rest);
  if (!tag) return false;
  const std::size_t i = tag->end;
  if (i == rest.size()) return true;  // in the tag name
  const char c = rest[i];
  if (!ends_tag_name(c)) return false;
  const std::string_view name = rest.substr(tag->start, i - tag->start);
  if (!tag->closing && c != '/' && is_one_of(name, kRawTextNames)) return false;  // raw text
  // A block-level name makes a block at once, or after "/>" (either way decided).
  if (is_one_of(name, kBlockNames)) return c == '/' && i + 1 == rest.size();
  return read_complete_tag(rest, i, tag->closing) != TagState::Failed;
}

bool html_block_line_ends(HtmlBlockKind kind, std::string_view line) {
  switch (kind) {
    case HtmlBlockKind::Raw:
      return contains_ignoring_case(line, "</script>") || contains_ignoring_case(line, "</pre>") ||
             contains_ignoring_case(line, "</style>") ||
             contains_ignoring_case(line, "</textarea>");
    case HtmlBlockKind::Comment:
      return line.find("-->") != std::string_view::npos;
    case HtmlBlockKind::Instruction:
      return line.find("?>") != std::string_view::npos;
    case HtmlBlockKind::Declaration:
      return line.find('>') != std::string_view::npos;
    case HtmlBlockKind::Cdata:
      return has_cdata_end(line);
    case HtmlBlockKind::None:
    case HtmlBlockKind::Basic:
    case HtmlBlockKind::Complete:
      return false;
  }
  return false;
}

}  // namespace velmic::markdown
