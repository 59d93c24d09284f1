// Block structure, one line at a time.
//
// The parser keeps the chain of open blocks (the document, then containers, then at most one
// leaf at the tip). Each line goes through three phases:
//   1. Continuation: walk the open chain from the document down and let each block consume its
//      continuation marker ("> " for a block quote, the content indentation for a list item, four
//      columns for indented code); stop at the first block that the line does not continue.
//   2. New blocks: from the deepest continued block, open block quotes and list items while the
//      line starts with their markers, then at most one leaf (heading, fence, HTML, thematic
//      break, indented code, or a setext underline that turns the open paragraph into a heading).
//   3. Content: a non-blank line that opened nothing while a paragraph is open past an unmatched
//      container is a lazy continuation of that paragraph; otherwise the blocks that were not
//      continued close and the rest of the line goes to the tip (or starts a paragraph).
//
// Positions are byte offsets. A byte order mark that starts the text is skipped (no node covers
// it). Columns advance with tabs to the next multiple of four, and a tab can be consumed partly
// (one column of it after ">", the first columns of it as indentation); the byte position then
// stays on the tab. A block's node is appended when the block opens, so nodes come out in
// pre-order, and completed when it closes:
//   - containers and paragraphs end where the last line they hold ends (line ending excluded),
//     blank lines that a list item continues over included;
//   - indented code ends with its last line that is not blank or that still had four columns of
//     indentation;
//   - fenced code and HTML blocks of kinds 1 to 5 keep the previous line's ending when a line
//     that opens a container closes them; closed by a lazy line, they end before the line ending
//     of their last line, unless that line held nothing but container markers (then they keep
//     it). Still open at the end of the text, they run to its end, final line ending included,
//     unless the last line was lazy (then the final line ending stays out) or held only
//     container markers (then it stays out).
//
// The tree must be the reference's (markdown-rs), whose reading differs from the CommonMark
// appendix where containers change on a line; the fixtures decide, and these rules follow them:
//   - a list item's width counts the bytes of its indentation and of the spaces after its marker,
//     except that a tab which a container consumed in part counts as a full tab stop (four
//     columns) less the columns consumed; continuation lines count columns. A marker that ends
//     its line counts one column more, and the carriage return of a "\r\n" right after it too;
//   - indented code that begins on a line which opens or closes a container holds that line;
//   - the rest of a line whose container markers interrupt a paragraph obeys the interruption
//     rules (no indented code, no HTML of kind 7, no list item that could not interrupt); a lazy
//     line may start HTML of kind 7;
//   - the line after the first line of a paragraph begun where a container closed is read as if
//     no paragraph were open, though it still continues the paragraph when nothing starts;
//   - a line is lazy when it continues not every open container and opens none. The reference
//     decides that before it has seen the end of the text, so a last line without a line ending
//     is no lazy continuation while it reads as the start of a construct still undecided there
//     (one or two fence characters, fewer than three thematic break characters, an HTML opener
//     not yet complete), and a blank one keeps the containers open (lazily) only after a
//     paragraph or setext underline and when the containers it continues took all of it;
//   - a setext underline right after a setext heading, or after a paragraph that held only
//     definitions, is text, not a thematic break; the next line is read as if no paragraph were
//     open and joins that text, unless definitions start there;
//   - ATX heading content leaves out '#' runs that start a word before the first other word
//     ("# #a" is "a") and words of '#' only after the last;
//   - a CDATA block ends at a '>' after an even run of ']' ("]]]>" does not end it);
//   - after a fence or HTML block that took the line ending, a new item goes into a list nested
//     in the item's list; an item after such a nested list (that held one item) goes back to the
//     list the chain of nested lists began in when it has either list's marker;
//   - a definition may follow what is left of a partly consumed tab.
// Nested containers are only ever walked with loops over the open chain, and a line's run of
// indentation is scanned once: nesting depth costs no stack and no time beyond its bytes.
#include "markdown/block_parser.h"

#include <algorithm>
#include <string>

#include "markdown/html_block.h"
#include "markdown/link_definition.h"

namespace velmic::markdown {
namespace {

constexpr std::uint32_t kTabStop = 4;
constexpr std::uint32_t kCodeIndent = 4;
constexpr std::uint32_t kMaxOrderedDigits = 9;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class BlockKind : std::uint8_t {
  Document,
  BlockQuote,
  List,
  Item,
  Paragraph,
  IndentedCode,
  FencedCode,
  Html
};

struct OpenBlock {
  BlockKind kind;
  std::uint32_t node = 0;  // index in nodes; unused for the document
  // List: the marker character ('-', '+', '*', or '.' / ')' for ordered lists), and whether it
  // is a list nested in a list after a fence (see the list items).
  char marker = 0;
  bool nested_after_fence = false;
  // Item: columns of indentation that continue it.
  std::uint32_t content_indent = 0;
  // Fenced code: fence character, length and indentation.
  char fence_char = 0;
  std::uint32_t fence_length = 0;
  std::uint32_t fence_indent = 0;
  int html_kind = 0;
  // Fenced code and HTML: whether the last line they took held nothing but container markers
  // (and the whitespace they consumed), so that the block saw only its line ending. Closed by
  // the next line, such a block takes that line ending; at the end of the text, that line stays
  // out.
  bool last_line_only_markers = false;
  std::uint32_t last_line_start = 0;
  // Fenced code: it began on a line that closed a container; closed right after that line, it
  // keeps out the line ending, as the reference has it.
  bool opened_after_close = false;
  bool took_a_line = false;
  // Paragraph: its first content line in lines.
  std::uint32_t first_line = 0;
  // Indented code: end of its last line that counts, and whether it began on a line that opened
  // a container (such code holds that one line only).
  std::uint32_t code_end = 0;
  bool code_after_marker = false;
  // Paragraph: it began on a line that closed a container, or it began with a setext underline
  // that no paragraph came before (the reference reads the next line of both as if no
  // paragraph were open).
  bool paragraph_after_close = false;
  bool underline_text = false;
};

// A definition found at the start of a paragraph: its lines [first, last] and raw label.
struct DefinitionSpan {
  std::uint32_t first_line;
  std::uint32_t last_line;
  std::string label;
};

bool is_space_or_tab(char c) {
  return c == ' ' || c == '\t';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool only_blanks_between(std::string_view text, std::uint32_t p, std::uint32_t end) {
  while (p < end && is_space_or_tab(text[p])) ++p;
  return p == end;
}

bool can_contain(BlockKind parent, BlockKind child) {
  switch (parent) {
    case BlockKind::Document:
    case BlockKind::BlockQuote:
    case BlockKind::Item:
      return child != BlockKind::Item;
    case BlockKind::List:
      return child == BlockKind::Item;
    default:
      return false;
  }
}

class BlockParser {
 public:
  explicit BlockParser(std::string_view text) : text_(text) {
    open_.push_back({BlockKind::Document});
  }

  BlockTree run() {
    // A byte order mark that starts the text is no content: no node covers it, and positions still
    // count its bytes.
    std::size_t start = text_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const std::size_t size = text_.size();
    while (start < size) {
      std::size_t end = start;
      while (end < size && text_[end] != '\n' && text_[end] != '\r') ++end;
      process_line(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end));
      last_line_end_ = static_cast<std::uint32_t>(end);
      if (end < size && text_[end] == '\r' && end + 1 < size && text_[end + 1] == '\n') ++end;
      start = end + 1;
    }
    at_document_end_ = true;
    while (open_.size() > 1) close_tip();
    return std::move(tree_);
  }

 private:
  // ---- Cursor over the current line ----

  char at(std::uint32_t p) const { return p < line_end_ ? text_[p] : '\n'; }

  // Finds the first byte after spaces and tabs from the cursor and the columns up to it. A run
  // of whitespace is scanned once per line: from any cursor inside it, the first byte after it
  // and that byte's column are the same (columns count from the line's start). Nested list items
  // continue one after another inside one run of indentation, so rescanning it from each would
  // cost the square of the depth per line (16 MB of lists nested 4,000 deep took 13 s).
  void find_first_nonspace() {
    if (line_start_ != run_line_ || pos_ < run_start_ || pos_ > run_end_) {
      std::uint32_t p = pos_;
      std::uint32_t col = col_;
      while (p < line_end_ && is_space_or_tab(text_[p])) {
        col = text_[p] == ' ' ? col + 1 : (col / kTabStop + 1) * kTabStop;
        ++p;
      }
      run_line_ = line_start_;
      run_start_ = pos_;
      run_end_ = p;
      run_end_column_ = col;
    }
    first_nonspace_ = run_end_;
    indent_ = run_end_column_ - col_;
    blank_ = run_end_ == line_end_;
  }

  // Consumes n columns of spaces and tabs; a tab wider than what is left is consumed partly.
  void advance_columns(std::uint32_t n) {
    while (n > 0 && pos_ < line_end_) {
      if (text_[pos_] == '\t') {
        std::uint32_t width = (col_ / kTabStop + 1) * kTabStop - col_;
        if (width <= n) {
          col_ += width;
          n -= width;
          ++pos_;
          partial_tab_ = false;
        } else {
          if (!partial_tab_) partial_tab_start_col_ = col_;
          col_ += n;
          n = 0;
          partial_tab_ = true;
        }
      } else {
        ++col_;
        ++pos_;
        --n;
      }
    }
  }

  // Moves the cursor to p over bytes that are not tabs.
  void advance_to(std::uint32_t p) {
    col_ += p - pos_;
    pos_ = p;
    partial_tab_ = false;
  }

  // The columns that text_[from, to) spans from the start of a line (spaces and tabs).
  std::uint32_t columns_between(std::uint32_t from, std::uint32_t to) const {
    std::uint32_t col = 0;
    for (std::uint32_t p = from; p < to; ++p) {
      col = text_[p] == '\t' ? (col / kTabStop + 1) * kTabStop : col + 1;
    }
    return col;
  }

  // Consumes the optional space after a block quote marker (one column of a tab).
  void skip_optional_space() {
    if (pos_ < line_end_ && is_space_or_tab(text_[pos_])) advance_columns(1);
  }

  // ---- Nodes ----

  std::uint32_t push_node(NodeType kind, std::uint32_t start) {
    tree_.nodes.push_back({kind, start, start, 0});
    return static_cast<std::uint32_t>(tree_.nodes.size() - 1);
  }

  void complete_node(std::uint32_t index, std::uint32_t end) {
    tree_.nodes[index].end = end;
    tree_.nodes[index].subtree_end = static_cast<std::uint32_t>(tree_.nodes.size());
  }

  // ---- Opening and closing ----

  // Closes every open block deeper than open_[depth].
  void close_deeper_than(std::size_t depth) {
    while (open_.size() > depth + 1) close_tip();
  }

  // Opens a block under open_[parent], closing whatever cannot hold it; returns its depth.
  std::size_t open_block(std::size_t parent, BlockKind kind, NodeType type, std::uint32_t start) {
    closing_for_container_ =
        kind == BlockKind::BlockQuote || kind == BlockKind::List || kind == BlockKind::Item;
    close_deeper_than(parent);
    while (!can_contain(open_.back().kind, kind)) close_tip();
    closing_for_container_ = false;
    OpenBlock block{kind};
    if (kind == BlockKind::BlockQuote) ++open_block_quotes_;
    block.node = push_node(type, start);
    open_.push_back(block);
    return open_.size() - 1;
  }

  // Closes the tip; a container ends no earlier than its last line or its last child.
  void close_tip() {
    OpenBlock block = open_.back();
    open_.pop_back();
    if (block.kind == BlockKind::BlockQuote) --open_block_quotes_;
    switch (block.kind) {
      case BlockKind::BlockQuote:
      case BlockKind::Item:
        complete_node(block.node, std::max(last_line_end_, tree_.nodes[block.node].end));
        break;
      case BlockKind::List:
        complete_node(block.node, tree_.nodes[block.node].end);
        break;
      case BlockKind::Paragraph:
        finish_paragraph(block, NodeType::Paragraph, tree_.lines.back().end);
        break;
      case BlockKind::IndentedCode:
        complete_node(block.node, block.code_end);
        break;
      case BlockKind::FencedCode:
        complete_node(block.node, block.opened_after_close && !block.took_a_line ? last_line_end_
                                  : at_document_end_ ? literal_end_at_document_end(block)
                                  : closing_for_container_ || block.last_line_only_markers
                                      ? line_start_
                                      : last_line_end_);
        break;
      case BlockKind::Html:
        complete_node(block.node, block.html_kind > 5 ? last_line_end_
                                  : at_document_end_  ? literal_end_at_document_end(block)
                                  : closing_for_container_ || block.last_line_only_markers
                                      ? line_start_
                                      : last_line_end_);
        break;
      case BlockKind::Document:
        break;
    }
    // A fence or HTML block that keeps the line ending after its blank last line (closed by a
    // line that opens no container) reaches past its containers in the reference's tree: they
    // keep their own end then.
    const bool overhangs = (block.kind == BlockKind::FencedCode || block.kind == BlockKind::Html) &&
                           !closing_for_container_ && !at_document_end_;
    if (open_.size() > 1 && block.node < tree_.nodes.size() && !overhangs) {
      // A paragraph's node may have given way to definitions: the last node ends it then.
      std::uint32_t end =
          block.kind == BlockKind::Paragraph ? tree_.nodes.back().end : tree_.nodes[block.node].end;
      std::uint32_t& parent_end = tree_.nodes[open_.back().node].end;
      parent_end = std::max(parent_end, end);
    }
  }

  // ---- Paragraphs, definitions and setext headings ----

  // Finds the definitions at the start of the paragraph whose lines begin at first_line.
  void scan_definitions(std::uint32_t first_line, std::vector<DefinitionSpan>& found) {
    found.clear();
    const auto& lines = tree_.lines;
    const auto line_count = static_cast<std::uint32_t>(lines.size());
    if (first_line >= line_count) return;
    const ContentLine& first = lines[first_line];
    std::uint32_t start = first.start;
    while (start < first.end && is_space_or_tab(text_[start])) ++start;
    if (start == first.end || text_[start] != '[') return;
    joined_.clear();
    line_offsets_.clear();
    for (std::uint32_t i = first_line; i < line_count; ++i) {
      if (i > first_line) joined_.push_back('\n');
      line_offsets_.push_back(joined_.size());
      joined_.append(text_.substr(lines[i].start, lines[i].end - lines[i].start));
    }
    std::size_t offset = 0;
    std::uint32_t line = 0;
    ParsedDefinition definition;
    while (line < line_offsets_.size() && parse_link_definition(joined_, offset, definition)) {
      std::uint32_t last = line;
      while (last + 1 < line_offsets_.size() && line_offsets_[last + 1] <= definition.end) ++last;
      found.push_back({first_line + line, first_line + last, std::string(definition.label)});
      line = last + 1;
      if (line >= line_offsets_.size()) break;
      offset = line_offsets_[line];
    }
  }

  // Appends the definitions found at the start of the lines from first_line and, if lines remain,
  // a node of kind `kind` over them that ends at end.
  void commit_paragraph(std::uint32_t first_line, const std::vector<DefinitionSpan>& defs,
                        NodeType kind, std::uint32_t end) {
    for (const DefinitionSpan& def : defs) {
      std::uint32_t node = push_node(NodeType::Definition, line_raw_starts_[def.first_line]);
      complete_node(node, tree_.lines[def.last_line].end);
      tree_.definitions.add_normalized(normalize_label(def.label));
    }
    std::uint32_t first = defs.empty() ? first_line : defs.back().last_line + 1;
    auto line_count = static_cast<std::uint32_t>(tree_.lines.size());
    if (first < line_count) {
      std::uint32_t node = push_node(kind, line_raw_starts_[first]);
      complete_node(node, end);
      tree_.leaves.push_back({node, first, line_count - first});
    }
  }

  // Replaces the paragraph's node (the last node) by its leading definitions and what follows
  // them. A paragraph that an underline began keeps that line as a paragraph of its own when
  // definitions follow it; otherwise the lines after it join it.
  void finish_paragraph(const OpenBlock& paragraph, NodeType kind, std::uint32_t end) {
    tree_.nodes.pop_back();
    const std::uint32_t first = paragraph.first_line;
    if (paragraph.underline_text && first + 1 < tree_.lines.size()) {
      scan_definitions(first + 1, definitions_);
      if (!definitions_.empty()) {
        const std::uint32_t node = push_node(NodeType::Paragraph, line_raw_starts_[first]);
        complete_node(node, tree_.lines[first].end);
        tree_.leaves.push_back({node, first, 1});
        commit_paragraph(first + 1, definitions_, kind, end);
        return;
      }
    }
    scan_definitions(first, definitions_);
    commit_paragraph(first, definitions_, kind, end);
  }

  // Turns the open paragraph at the tip into a setext heading ending at end, unless its lines
  // are all definitions.
  bool try_setext_heading(std::uint32_t end) {
    const OpenBlock& paragraph = open_.back();
    scan_definitions(paragraph.first_line, definitions_);
    std::uint32_t first =
        definitions_.empty() ? paragraph.first_line : definitions_.back().last_line + 1;
    if (first >= tree_.lines.size()) return false;
    open_.pop_back();
    tree_.nodes.pop_back();
    commit_paragraph(paragraph.first_line, definitions_, NodeType::Heading, end);
    return true;
  }

  // Adds the rest of the line to the open paragraph. Its indentation is stripped, except that
  // after a partly consumed tab only the rest of that tab goes.
  void add_paragraph_line(std::uint32_t raw_start) {
    tree_.lines.push_back({partial_tab_ ? pos_ + 1 : first_nonspace_, line_end_, partial_tab_});
    line_raw_starts_.push_back(raw_start);
  }

  // ---- Line-start constructs (at first_nonspace_, indentation under four columns) ----

  // An ATX heading: fills the content range of its single line. After the opening sequence the
  // line reads as words between spaces and tabs; a run of '#' that starts a word is a sequence of
  // its own, not content, so the content runs from the first byte that is neither space, tab nor
  // '#' to the end of the last word that holds something besides '#' ("# #a" has content "a",
  // "# a ## ##" has "a").
  bool scan_atx_heading(std::uint32_t& content_start, std::uint32_t& content_end) const {
    std::uint32_t p = first_nonspace_;
    std::uint32_t level = 0;
    while (p < line_end_ && text_[p] == '#' && level < 7) {
      ++level;
      ++p;
    }
    if (level == 0 || level > 6 || (p < line_end_ && !is_space_or_tab(text_[p]))) return false;
    while (p < line_end_ && (is_space_or_tab(text_[p]) || text_[p] == '#')) ++p;
    content_start = content_end = p;
    while (p < line_end_) {
      bool only_hashes = true;
      while (p < line_end_ && !is_space_or_tab(text_[p])) only_hashes &= text_[p++] == '#';
      if (!only_hashes) content_end = p;
      while (p < line_end_ && is_space_or_tab(text_[p])) ++p;
    }
    return true;
  }

  // A run of at least min_count fence characters; returns its length or 0.
  std::uint32_t fence_run(char c, std::uint32_t min_count) const {
    std::uint32_t p = first_nonspace_;
    while (p < line_end_ && text_[p] == c) ++p;
    std::uint32_t n = p - first_nonspace_;
    return n >= min_count ? n : 0;
  }

  bool only_spaces_from(std::uint32_t p) const {
    while (p < line_end_ && is_space_or_tab(text_[p])) ++p;
    return p == line_end_;
  }

  // The scan remembers where it last failed on this line: a later start before that point with
  // the same character fails there too ("- - - ... x" opens many items and is checked at each).
  bool is_thematic_break() {
    char c = text_[first_nonspace_];
    if (c != '*' && c != '-' && c != '_') return false;
    if (c == break_failed_char_ && first_nonspace_ < break_failed_at_ &&
        break_failed_line_ == line_start_) {
      return false;
    }
    std::uint32_t count = 0;
    for (std::uint32_t p = first_nonspace_; p < line_end_; ++p) {
      if (text_[p] == c) {
        ++count;
      } else if (!is_space_or_tab(text_[p])) {
        break_failed_char_ = c;
        break_failed_at_ = p;
        break_failed_line_ = line_start_;
        return false;
      }
    }
    return count >= 3;
  }

  bool is_setext_underline() const {
    char c = text_[first_nonspace_];
    if (c != '=' && c != '-') return false;
    std::uint32_t p = first_nonspace_;
    while (p < line_end_ && text_[p] == c) ++p;
    return only_spaces_from(p);
  }

  // A list marker at first_nonspace_: its end, the list's marker character, and whether only
  // blanks follow it.
  bool scan_list_marker(bool interrupts_paragraph, std::uint32_t& marker_end, char& marker,
                        bool& blank_after) const {
    std::uint32_t p = first_nonspace_;
    char c = text_[p];
    bool starts_at_one = true;
    if (c == '-' || c == '+' || c == '*') {
      marker = c;
      ++p;
    } else if (is_digit(c)) {
      std::uint32_t digits = 0;
      std::uint32_t value = 0;
      while (p < line_end_ && is_digit(text_[p]) && digits < kMaxOrderedDigits + 1) {
        value = value * 10 + static_cast<std::uint32_t>(text_[p] - '0');
        ++digits;
        ++p;
      }
      if (digits > kMaxOrderedDigits || p >= line_end_ || (text_[p] != '.' && text_[p] != ')')) {
        return false;
      }
      starts_at_one = value == 1;
      marker = text_[p];
      ++p;
    } else {
      return false;
    }
    if (p < line_end_ && !is_space_or_tab(text_[p])) return false;
    blank_after = only_spaces_from(p);
    if (interrupts_paragraph && (blank_after || !starts_at_one)) return false;
    marker_end = p;
    return true;
  }

  // Whether the rest of the line, at the end of the text with no line ending, is where the
  // reference's flow is still undecided: a run of one or two fence characters, fewer than three
  // thematic break characters among spaces and tabs, or the start of an HTML opener.
  bool undecided_at_text_end() const {
    if (indent_ >= kCodeIndent) return false;
    const std::string_view rest = text_.substr(first_nonspace_, line_end_ - first_nonspace_);
    const char c = rest[0];
    if (c == '`' || c == '~') {
      return rest.size() <= 2 && rest.find_first_not_of(c) == std::string_view::npos;
    }
    if (c == '*' || c == '_' || c == '-') {
      std::size_t count = 0;
      for (const char b : rest) {
        if (b == c) {
          ++count;
        } else if (!is_space_or_tab(b)) {
          return false;
        }
      }
      return count < 3;
    }
    return c == '<' && html_block_undecided(rest);
  }

  void note_literal_line(OpenBlock& block) const {
    block.took_a_line = true;
    block.last_line_only_markers = pos_ == line_end_ && !partial_tab_;
    block.last_line_start = line_start_;
  }

  // Where a fence or HTML block (kinds 1 to 5) open at the end of the text ends: the text's
  // end, final line ending included, unless its last line held only container markers (then
  // that line stays out) or was lazy (then the final line ending stays out).
  std::uint32_t literal_end_at_document_end(const OpenBlock& block) const {
    if (last_line_end_ == text_.size()) {
      return block.last_line_only_markers ? block.last_line_start : last_line_end_;
    }
    return line_lazy_ ? last_line_end_ : static_cast<std::uint32_t>(text_.size());
  }

  // ---- One line ----

  void process_line(std::uint32_t line_start, std::uint32_t line_end) {
    if (blank_line_kept_all_ && open_.back().kind != BlockKind::IndentedCode &&
        only_blanks_between(text_, line_start, line_end)) {
      // The open items consume the line's whitespace up to their widths in all.
      OpenBlock& tip = open_.back();
      tip.last_line_only_markers = columns_between(line_start, line_end) <= blank_line_capacity_;
      line_lazy_ = false;
      tip.last_line_start = line_start;
      return;
    }
    blank_line_kept_all_ = false;
    pos_ = line_start;
    line_start_ = line_start;
    col_ = 0;
    partial_tab_ = false;
    line_end_ = line_end;

    // 1. Continuation.
    std::size_t matched = 0;
    bool all_matched = true;
    bool container_closes = false;
    for (std::size_t i = 1; i < open_.size(); ++i) {
      OpenBlock& block = open_[i];
      find_first_nonspace();
      bool continues = true;
      switch (block.kind) {
        case BlockKind::BlockQuote:
          continues = indent_ < kCodeIndent && !blank_ && text_[first_nonspace_] == '>';
          if (continues && !blank_) {
            advance_columns(indent_);
            advance_to(pos_ + 1);
            skip_optional_space();
          }
          break;
        case BlockKind::List:
          break;
        case BlockKind::Item:
          if (blank_) {
            continues = tree_.nodes.size() > block.node + 1;
            if (continues) advance_columns(std::min(indent_, block.content_indent));
          } else {
            continues = indent_ >= block.content_indent;
            if (continues) advance_columns(block.content_indent);
          }
          break;
        case BlockKind::IndentedCode:
          if (block.code_after_marker) {
            continues = false;
          } else if (indent_ >= kCodeIndent) {
            advance_columns(kCodeIndent);
            block.code_end = line_end_;
          } else {
            continues = blank_;
          }
          break;
        case BlockKind::FencedCode:
          break;
        case BlockKind::Html:
          continues = !(blank_ && block.html_kind >= 6);
          break;
        case BlockKind::Paragraph:
          continues = !blank_;
          break;
        case BlockKind::Document:
          break;
      }
      if (!continues) {
        all_matched = false;
        container_closes = block.kind == BlockKind::BlockQuote || block.kind == BlockKind::Item;
        break;
      }
      matched = i;
    }

    // 2. New blocks.
    std::size_t container = matched;
    const bool tip_is_paragraph = open_.back().kind == BlockKind::Paragraph;
    // The line after the first line of a paragraph that began on a line which closed a
    // container is read as if no paragraph were open (what cannot interrupt a paragraph may
    // start here); when nothing starts, it still continues the paragraph.
    const bool paragraph_fresh_after_close = tip_is_paragraph &&
                                             (open_.back().paragraph_after_close ||
                                              open_.back().underline_text) &&
                                             tree_.lines.size() - open_.back().first_line == 1;
    const bool paragraph_uninterruptible = paragraph_fresh_after_close && all_matched;
    bool opened = false;
    bool container_opened = false;
    bool underline_text = false;  // the line is an underline that starts a paragraph
    bool line_done = false;
    while (!line_done) {
      BlockKind container_kind = open_[container].kind;
      if (container_kind == BlockKind::FencedCode || container_kind == BlockKind::IndentedCode ||
          container_kind == BlockKind::Html) {
        break;
      }
      find_first_nonspace();
      if (blank_) break;
      const std::uint32_t start = pos_;
      if (indent_ >= kCodeIndent) {
        // Indented code cannot interrupt a paragraph, and neither can it start the rest of a
        // line whose container markers interrupted one: that starts a paragraph.
        if (tip_is_paragraph && (!opened || all_matched) && !paragraph_fresh_after_close) {
          break;
        }
        container = open_block(container, BlockKind::IndentedCode, NodeType::Code, start);
        advance_columns(kCodeIndent);
        open_.back().code_end = line_end_;
        open_.back().code_after_marker = opened || container_closes;
        opened = true;
        line_done = true;
        break;
      }
      const char c = text_[first_nonspace_];
      const bool in_paragraph = container_kind == BlockKind::Paragraph;
      // Containers opened over a matched paragraph leave the rest of the line interrupting it.
      const bool interrupts =
          (in_paragraph && !paragraph_uninterruptible) ||
          (opened && tip_is_paragraph && all_matched && !paragraph_uninterruptible);
      std::uint32_t content_start = 0;
      std::uint32_t content_end = 0;
      if (c == '>') {
        container = open_block(container, BlockKind::BlockQuote, NodeType::Blockquote, start);
        advance_columns(indent_);
        advance_to(pos_ + 1);
        skip_optional_space();
        opened = container_opened = true;
        continue;
      }
      if (c == '#' && scan_atx_heading(content_start, content_end)) {
        open_block(container, BlockKind::Paragraph, NodeType::Heading, start);
        OpenBlock heading = open_.back();
        open_.pop_back();
        complete_node(heading.node, line_end_);
        auto first = static_cast<std::uint32_t>(tree_.lines.size());
        std::uint32_t count = 0;
        if (content_end > content_start) {
          tree_.lines.push_back({content_start, content_end});
          line_raw_starts_.push_back(content_start);
          count = 1;
        }
        tree_.leaves.push_back({heading.node, first, count});
        opened = line_done = true;
        break;
      }
      if (c == '`' || c == '~') {
        std::uint32_t length = fence_run(c, 3);
        if (length > 0 && (c == '~' || text_.substr(first_nonspace_ + length,
                                                    line_end_ - first_nonspace_ - length)
                                               .find('`') == std::string_view::npos)) {
          std::uint32_t indent = indent_;
          container = open_block(container, BlockKind::FencedCode, NodeType::Code, first_nonspace_);
          OpenBlock& fence = open_.back();
          fence.fence_char = c;
          fence.fence_length = length;
          fence.fence_indent = indent;
          fence.opened_after_close = container_closes && !opened;
          opened = line_done = true;
          break;
        }
      }
      if (c == '<') {
        int kind = html_block_start(text_.substr(first_nonspace_, line_end_ - first_nonspace_),
                                    !interrupts);
        if (kind > 0) {
          container = open_block(container, BlockKind::Html, NodeType::Html, start);
          open_.back().html_kind = kind;
          if (html_block_line_ends(kind,
                                   text_.substr(first_nonspace_, line_end_ - first_nonspace_))) {
            complete_node(open_.back().node, line_end_);
            open_.pop_back();
          }
          opened = line_done = true;
          break;
        }
      }
      std::uint32_t marker_end = 0;
      char marker = 0;
      bool blank_after = false;
      // Where nothing interrupts, container markers come first: "-" starts an item there.
      const bool item_first =
          paragraph_uninterruptible && scan_list_marker(false, marker_end, marker, blank_after);
      if (in_paragraph && !item_first && is_setext_underline()) {
        if (try_setext_heading(line_end_)) {
          setext_underline_end_ = line_end_;
          container = open_.size() - 1;
          opened = line_done = true;
          break;
        }
        // Otherwise the paragraph holds only definitions: the underline, before any thematic
        // break, is text after them.
        close_tip();
        container = open_.size() - 1;
        underline_text = true;
        break;
      }
      // Right after a setext underline, in the same containers, a further underline is text too
      // (before any thematic break), unless it starts a list item.
      if (container_kind != BlockKind::Paragraph && all_matched && !opened &&
          setext_underline_end_ == last_line_end_ && last_line_end_ > 0 &&
          is_setext_underline() && !scan_list_marker(false, marker_end, marker, blank_after)) {
        underline_text = true;
        break;
      }
      if (is_thematic_break()) {
        open_block(container, BlockKind::Paragraph, NodeType::ThematicBreak, start);
        complete_node(open_.back().node, line_end_);
        open_.pop_back();
        opened = line_done = true;
        break;
      }
      if (scan_list_marker(interrupts, marker_end, marker, blank_after)) {
        // Columns from the cursor to the marker's end, then the spaces after it.
        const std::uint32_t indent = indent_;
        const std::uint32_t marker_width = marker_end - first_nonspace_;
        std::uint32_t spaces = 0;
        std::uint32_t space_bytes = 0;
        if (!blank_after) {
          std::uint32_t col = col_ + indent + marker_width;
          const std::uint32_t start_col = col;
          std::uint32_t p = marker_end;
          for (; p < line_end_ && is_space_or_tab(text_[p]); ++p) {
            col = text_[p] == ' ' ? col + 1 : (col / kTabStop + 1) * kTabStop;
          }
          spaces = col - start_col;
          space_bytes = p - marker_end;
          if (spaces > kCodeIndent) spaces = space_bytes = 1;
        }
        // A marker that ends its line counts one column more; the reference also counts the
        // carriage return of a "\r\n" right after it.
        const bool crlf_after = marker_end + 1 < text_.size() && text_[marker_end] == '\r' &&
                                text_[marker_end + 1] == '\n';
        const std::uint32_t padding =
            marker_width + (blank_after ? 1 + (crlf_after ? 1 : 0) : space_bytes);
        bool same_list = container_kind == BlockKind::List && open_[container].marker == marker;
        const bool in_list = container_kind == BlockKind::List;
        bool nests = false;
        if (in_list) {
          closing_for_container_ = true;
          close_deeper_than(container);
          closing_for_container_ = false;
          // The previous item took the line ending before this one (an open fence or HTML block
          // did): the reference then nests a new list inside the list, unless a tab indents the
          // item.
          nests = tree_.nodes[open_[container].node].end == start &&
                  text_.substr(pos_, first_nonspace_ - pos_).find('\t') == std::string_view::npos;
          // Otherwise a list nested so holds no further item. The next one goes to the list
          // that the chain of such lists started in when it has the marker of either list (and
          // makes that list one of its kind); any other item starts a list after them.
          if (!nests && open_[container].nested_after_fence) {
            std::size_t base = container;
            while (open_[base].nested_after_fence) --base;
            same_list = same_list || open_[base].marker == marker;
            closing_for_container_ = true;
            close_deeper_than(base);
            closing_for_container_ = false;
            container = base;
            open_[container].marker = marker;
          }
        }
        if (nests) {
          OpenBlock nested{BlockKind::List};
          nested.nested_after_fence = true;
          nested.node = push_node(NodeType::List, start);
          nested.marker = marker;
          open_.push_back(nested);
          container = open_.size() - 1;
        } else if (!same_list) {
          container = open_block(container, BlockKind::List, NodeType::List, start);
          open_.back().marker = marker;
        }
        container = open_block(container, BlockKind::Item, NodeType::ListItem, start);
        // The item's width (see the overview): bytes, or a partly consumed tab as a full tab
        // stop less what was consumed of it.
        std::uint32_t indent_width = first_nonspace_ - pos_;
        if (partial_tab_) {
          const std::uint32_t rest = (col_ / kTabStop + 1) * kTabStop - col_;
          indent_width = (kTabStop - (col_ - partial_tab_start_col_)) + (indent - rest);
        }
        open_.back().content_indent = indent_width + padding;
        advance_columns(indent);
        advance_to(marker_end);
        if (!blank_after) advance_columns(spaces);
        opened = container_opened = true;
        continue;
      }
      break;
    }
    // The reference reads a line that neither continues every open container nor opens one as
    // lazy, whatever it then holds (see literal_end_at_document_end).
    line_lazy_ = container_closes && !container_opened;
    if (line_done) return;

    // 3. Content.
    find_first_nonspace();
    const bool after_underline =
        open_.size() > 1 && setext_underline_end_ == last_line_end_ && last_line_end_ > 0;
    bool lazy = !opened && !all_matched && (tip_is_paragraph || after_underline);
    if (lazy && line_end_ == text_.size()) {
      // The last line, without a line ending. The reference decides whether it is lazy before
      // it has seen the end of the text: a line that leaves a construct undecided there is not.
      // Blank, it is lazy (and keeps every container open) only when the containers it
      // continues took all of it.
      if (blank_ && pos_ == line_end_ && !partial_tab_) return;
      lazy = !blank_ && !undecided_at_text_end();
    }
    lazy = lazy && !blank_;
    if (lazy && tip_is_paragraph) {
      add_paragraph_line(pos_);
      return;
    }
    // The reference lets a line after a setext underline continue the underline's containers
    // lazily, as if the heading were still a paragraph: the line starts a paragraph there.
    if (lazy) {
      std::uint32_t start = pos_;
      open_block(open_.size() - 1, BlockKind::Paragraph, NodeType::Paragraph, start);
      open_.back().first_line = static_cast<std::uint32_t>(tree_.lines.size());
      add_paragraph_line(start);
      return;
    }
    if (!opened) close_deeper_than(container);
    // A block quote continues a blank line only with its marker, so it keeps no shortcut.
    blank_line_kept_all_ = blank_ && all_matched && !opened && open_block_quotes_ == 0;
    if (blank_line_kept_all_) {
      blank_line_capacity_ = 0;
      for (const OpenBlock& block : open_) {
        if (block.kind == BlockKind::Item) blank_line_capacity_ += block.content_indent;
      }
    }
    OpenBlock& tip = open_.back();
    switch (tip.kind) {
      case BlockKind::FencedCode:
        note_literal_line(tip);
        if (indent_ < kCodeIndent && !blank_ && text_[first_nonspace_] == tip.fence_char) {
          std::uint32_t length = fence_run(tip.fence_char, tip.fence_length);
          if (length > 0 && only_spaces_from(first_nonspace_ + length)) {
            complete_node(tip.node, line_end_);
            open_.pop_back();
          }
        }
        break;
      case BlockKind::Html:
        note_literal_line(tip);
        if (tip.html_kind <= 5 &&
            html_block_line_ends(tip.html_kind, text_.substr(pos_, line_end_ - pos_))) {
          complete_node(tip.node, line_end_);
          open_.pop_back();
        }
        break;
      case BlockKind::IndentedCode:
        break;
      case BlockKind::Paragraph:
        add_paragraph_line(pos_);
        break;
      default:
        if (!blank_) {
          std::uint32_t start = pos_;
          open_block(open_.size() - 1, BlockKind::Paragraph, NodeType::Paragraph, start);
          open_.back().first_line = static_cast<std::uint32_t>(tree_.lines.size());
          open_.back().paragraph_after_close = container_closes && !opened;
          open_.back().underline_text = underline_text;
          add_paragraph_line(start);
        }
        break;
    }
  }

  std::string_view text_;
  BlockTree tree_;
  std::vector<OpenBlock> open_;
  // Raw start (indentation included) of each entry of tree_.lines.
  std::vector<std::uint32_t> line_raw_starts_;
  std::uint32_t last_line_end_ = 0;
  bool at_document_end_ = false;
  // Blocks are closing because the current line opens a container: an open fence then keeps
  // the previous line's ending.
  bool closing_for_container_ = false;
  std::uint32_t line_start_ = 0;
  // End of the last setext underline (see the lazy lines after one).
  std::uint32_t setext_underline_end_ = 0;
  // Where the thematic break scan last failed (see is_thematic_break).
  char break_failed_char_ = 0;
  std::uint32_t break_failed_at_ = 0;
  std::uint32_t break_failed_line_ = 0;
  // The previous line was blank and every open block continued over it: a further blank line
  // changes nothing but the fence's or HTML block's blank flag (deeply nested items followed by
  // many blank lines would otherwise cost the depth on each).
  // The line just read was lazy: it continued not every open container and opened none.
  bool line_lazy_ = false;
  bool blank_line_kept_all_ = false;
  // The columns of whitespace that the open items consume from such a blank line.
  std::uint32_t blank_line_capacity_ = 0;
  std::uint32_t open_block_quotes_ = 0;

  // The run of whitespace that find_first_nonspace scanned last: line, first and end byte, and
  // the column of its end.
  std::uint32_t run_line_ = UINT32_MAX;
  std::uint32_t run_start_ = 0;
  std::uint32_t run_end_ = 0;
  std::uint32_t run_end_column_ = 0;

  // Cursor state of the current line.
  std::uint32_t pos_ = 0;
  std::uint32_t col_ = 0;
  bool partial_tab_ = false;                 // the tab at pos_ is partly consumed
  std::uint32_t partial_tab_start_col_ = 0;  // column where that tab begins
  std::uint32_t line_end_ = 0;
  std::uint32_t first_nonspace_ = 0;
  std::uint32_t indent_ = 0;
  bool blank_ = false;

  // Scratch space of the definition scan.
  std::string joined_;
  std::vector<std::size_t> line_offsets_;
  std::vector<DefinitionSpan> definitions_;
};

}  // namespace

BlockTree parse_blocks(std::string_view text) {
  return BlockParser(text).run();
}

}  // namespace velmic::markdown
