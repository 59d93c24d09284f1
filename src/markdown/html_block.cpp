// HTML block conditions, tested on one line at a time: the opening tag names of kind 1 (raw
// text elements) and kind 6 (block-level elements), the comment, processing-instruction,
// declaration and CDATA openers (kinds 2 to 5), and a complete open or closing tag alone on its
// line (kind 7). Tag names compare ASCII case-insensitively.
#include "markdown/html_block.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace velmic::markdown {
namespace {

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_space_or_tab(char c) {
  return c == ' ' || c == '\t';
}
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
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

// A complete open tag (<name attributes... /?>) or closing tag (</name>) starting at line[0],
// followed by nothing but spaces and tabs.
bool is_complete_tag_line(std::string_view line) {
  std::size_t i = 1;
  bool closing = false;
  if (i < line.size() && line[i] == '/') {
    closing = true;
    ++i;
  }
  if (i >= line.size() || !is_alpha(line[i])) return false;
  std::size_t name_start = i;
  while (i < line.size() && (is_alpha(line[i]) || is_digit(line[i]) || line[i] == '-')) ++i;
  if (!closing && is_one_of(line.substr(name_start, i - name_start), kRawTextNames)) return false;
  if (closing) {
    while (i < line.size() && is_space_or_tab(line[i])) ++i;
    if (i >= line.size() || line[i] != '>') return false;
    ++i;
  } else {
    for (;;) {
      std::size_t before_space = i;
      while (i < line.size() && is_space_or_tab(line[i])) ++i;
      if (i >= line.size()) return false;
      if (line[i] == '>') {
        ++i;
        break;
      }
      if (line[i] == '/') {
        if (i + 1 < line.size() && line[i + 1] == '>') {
          i += 2;
          break;
        }
        return false;
      }
      // An attribute needs whitespace before it.
      if (i == before_space) return false;
      char c = line[i];
      if (!(is_alpha(c) || c == '_' || c == ':')) return false;
      while (i < line.size() && (is_alpha(line[i]) || is_digit(line[i]) || line[i] == '_' ||
                                 line[i] == '.' || line[i] == ':' || line[i] == '-')) {
        ++i;
      }
      std::size_t after_name = i;
      while (i < line.size() && is_space_or_tab(line[i])) ++i;
      if (i < line.size() && line[i] == '=') {
        ++i;
        while (i < line.size() && is_space_or_tab(line[i])) ++i;
        if (i >= line.size()) return false;
        char q = line[i];
        if (q == '"' || q == '\'') {
          std::size_t close = line.find(q, i + 1);
          if (close == std::string_view::npos) return false;
          i = close + 1;
        } else {
          std::size_t value_start = i;
          while (i < line.size() && !is_space_or_tab(line[i]) && line[i] != '"' &&
                 line[i] != '\'' && line[i] != '=' && line[i] != '<' && line[i] != '>' &&
                 line[i] != '`') {
            ++i;
          }
          if (i == value_start) return false;
        }
      } else {
        i = after_name;
      }
    }
  }
  while (i < line.size() && is_space_or_tab(line[i])) ++i;
  return i == line.size();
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

int html_block_start(std::string_view line, bool may_be_kind7) {
  if (line.size() < 2 || line[0] != '<') return 0;
  if (line.substr(0, 4) == "<!--") return 2;
  if (line[1] == '?') return 3;
  if (line.substr(0, 9) == "<![CDATA[") return 5;
  if (line[1] == '!' && line.size() > 2 && is_alpha(line[2])) return 4;
  std::size_t i = 1;
  bool closing = line[1] == '/';
  if (closing) ++i;
  std::size_t name_start = i;
  while (i < line.size() && (is_alpha(line[i]) || is_digit(line[i]))) ++i;
  std::string_view name = line.substr(name_start, i - name_start);
  bool name_ends = i == line.size() || is_space_or_tab(line[i]) || line[i] == '>';
  if (!closing && name_ends && is_one_of(name, kRawTextNames)) return 1;
  bool block_name_ends = name_ends || (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '>');
  if (block_name_ends && is_one_of(name, kBlockNames)) return 6;
  if (may_be_kind7 && is_complete_tag_line(line)) return 7;
  return 0;
}

bool html_block_undecided(std::string_view rest) {
  // The states of the opener's reading; every state waits for a further byte, so reaching the
  // end of `rest` in one of them is undecided. Returning false means the reading has decided
  // (a kind of block, or no block) before the end.
  enum class State {
    Open,              // after '<'
    Bang,              // after "<!"
    CommentDash,       // after "<!-"
    Cdata,             // inside "<![CDATA["
    CloseStart,        // after "</"
    TagName,           // in a tag name
    BasicSlash,        // after "<name/" of a block-level name
    AttributeBefore,   // where an attribute or the tag's end may come
    AttributeName,     // in an attribute name
    AttributeAfter,    // after an attribute name
    ValueBefore,       // after '='
    QuotedValue,       // in a quoted value
    UnquotedValue,     // in an unquoted value
    QuotedAfter,       // after a quoted value
    ClosingAfter,      // after a closing tag's name
    End,               // where only '>' may come
    After,             // after the tag's '>', where only spaces and tabs may come
  };
  constexpr std::string_view kCdataRest = "CDATA[";
  State state = State::Open;
  std::size_t name_start = 1;
  std::size_t cdata_matched = 0;
  char quote = 0;
  bool closing = false;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    const char c = rest[i];
    const bool space = is_space_or_tab(c);
    switch (state) {
      case State::Open:
        if (c == '!') {
          state = State::Bang;
        } else if (c == '/') {
          state = State::CloseStart;
          closing = true;
        } else if (is_alpha(c)) {
          state = State::TagName;
          name_start = i;
        } else {
          return false;  // '?' makes an instruction; anything else no block
        }
        break;
      case State::Bang:
        if (c == '-') {
          state = State::CommentDash;
        } else if (c == '[') {
          state = State::Cdata;
        } else {
          return false;  // a letter makes a declaration; anything else no block
        }
        break;
      case State::CommentDash:
        return false;  // a comment, or no block
      case State::Cdata:
        if (c != kCdataRest[cdata_matched] || ++cdata_matched == kCdataRest.size()) return false;
        break;
      case State::CloseStart:
        if (!is_alpha(c)) return false;
        state = State::TagName;
        name_start = i;
        break;
      case State::TagName: {
        if (is_alpha(c) || is_digit(c) || c == '-') break;
        if (!space && c != '/' && c != '>') return false;
        const std::string_view name = rest.substr(name_start, i - name_start);
        if (!closing && c != '/' && is_one_of(name, kRawTextNames)) return false;
        if (is_one_of(name, kBlockNames)) {
          if (c != '/') return false;
          state = State::BasicSlash;
          break;
        }
        state = closing ? State::ClosingAfter : State::AttributeBefore;
        --i;  // the terminator is read again in the new state
        break;
      }
      case State::BasicSlash:
        return false;  // "/>" of a block-level tag, or no block
      case State::ClosingAfter:
        if (!space) {
          state = State::End;
          --i;
        }
        break;
      case State::AttributeBefore:
        if (c == '/') {
          state = State::End;
        } else if (is_alpha(c) || is_digit(c) || c == ':' || c == '_') {
          state = State::AttributeName;
        } else if (!space) {
          state = State::End;
          --i;
        }
        break;
      case State::AttributeName:
        if (!(is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == ':' || c == '_')) {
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
        if (c == '<' || c == '=' || c == '>' || c == '`') return false;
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
        if (!space && c != '/' && c != '>') return false;
        state = State::AttributeBefore;
        --i;
        break;
      case State::End:
        if (c != '>') return false;
        state = State::After;
        break;
      case State::After:
        if (!space) return false;
        break;
    }
  }
  return true;
}

bool html_block_line_ends(int kind, std::string_view line) {
  switch (kind) {
    case 1:
      return contains_ignoring_case(line, "</script>") || contains_ignoring_case(line, "</pre>") ||
             contains_ignoring_case(line, "</style>") ||
             contains_ignoring_case(line, "</textarea>");
    case 2:
      return line.find("-->") != std::string_view::npos;
    case 3:
      return line.find("?>") != std::string_view::npos;
    case 4:
      return line.find('>') != std::string_view::npos;
    case 5:
      return has_cdata_end(line);
    default:
      return false;
  }
}

}  // namespace velmic::markdown
