// Inline parsing of one leaf block.
//
// Phases:
// 1. The block's lines are joined into one buffer (InlineContent); all scanning happens there.
// 2. One left-to-right scan appends items to the working tree (InlineTree): runs of literal
//    data, code spans, autolinks, inline HTML and hard breaks as soon as they are recognised;
//    delimiter runs of '*' and '_' and the brackets '[' and '![' as Text items that are also
//    pushed on the delimiter stack or the bracket stack. At each ']' the newest bracket is
//    tried as a link or image: an inline resource, a full, collapsed or shortcut reference that
//    names one of the document's definitions. A link takes the items after its bracket as its
//    children, after resolving the emphasis among them.
// 3. The emphasis of the remaining delimiters is resolved (DelimiterStack::resolve).
// 4. The tree is written out in pre-order; adjacent Text items become one Text node, and an
//    image's description is not written (mdast images have no children).
//
// Text positions: a Text node spans from its first byte of data to its last. Data excludes the
// backslash of an escape, the spaces and tabs that end a line (a soft break's line ending is
// data, a hard break's belongs to the Break) and the indentation that starts a line; those gaps
// lie inside a Text node when data follows them, and outside otherwise. After a tab that a
// container consumed in part, a Text that starts the line takes in the last byte of whitespace
// before it, unless it starts with a character reference (InlineContent::text_start).
//
// Flanking of delimiter runs follows the reference parser: the character before a run at a
// line's start is the document's (a container marker counts), and a run next to the other
// marker ("_*", "*_") may close after it and open before it.
//
// References match their labels as the document writes them, container markers on later lines
// included (see labels.h). Emphasis follows the reference's order of matching (see
// inline_emphasis.cpp). An email autolink's local part takes no '!', as the reference reads it.
//
// The reference parser also carries one count from construct to construct: after an inline
// "<![" that "CDATA[" does not follow in full, the next code span, raw link destination, email
// autolink or "<![" counts on from the characters matched ("<![C`a`" has no code span; see
// inline_html.h).
//
// Time is linear in the content: each construct's scan is bounded (see the scanners' own notes),
// every bracket is tried once, and emphasis resolution keeps per-kind lower bounds.
#include "markdown/inline_parser.h"

#include <vector>

#include "markdown/inline_character_reference.h"
#include "markdown/inline_chars.h"
#include "markdown/inline_code_span.h"
#include "markdown/inline_content.h"
#include "markdown/inline_emphasis.h"
#include "markdown/inline_html.h"
#include "markdown/inline_link.h"
#include "markdown/inline_tree.h"

namespace velmic::markdown {
namespace {

struct Bracket {
  std::int32_t item;  // the Text item of "[" or "!["
  bool image;
  std::uint32_t text_start;       // content offset just after the bracket
  std::int32_t delimiter_bottom;  // the newest delimiter before the bracket
  bool bracket_after = false;     // another bracket was opened after this one
};

// The tree's first allocation: room for a few items and one more per so many bytes of content,
// so that it rarely grows by copying (the real documents of the tests hold one inline node per 26
// bytes of content, 4 a block, and a few more items before adjacent text merges). Parse and
// walk of those documents: 440.6 M instructions growing from one item, 417.5 M with this.
constexpr std::size_t kTreeItemsBase = 8;
constexpr std::size_t kContentBytesPerTreeItem = 16;

bool is_special(char c) {
  switch (c) {
    case '\\':
    case '`':
    case '*':
    case '_':
    case '[':
    case '!':
    case ']':
    case '<':
    case '\n':
      return true;
    default:
      return false;
  }
}

class InlineScanner {
 public:
  InlineScanner(std::string_view text, const InlineContent& content,
                const DefinitionLabels& definitions)
      : text_(text),
        content_(content),
        bytes_(content.bytes()),
        definitions_(definitions),
        backtick_runs_(bytes_),
        html_(bytes_),
        resources_(bytes_),
        tree_(kTreeItemsBase + bytes_.size() / kContentBytesPerTreeItem) {}

  void scan();
  void write(std::vector<Node>& out) const;

 private:
  // Adds content[start, end) to the pending run of literal data.
  void add_data(std::uint32_t start, std::uint32_t end) {
    if (!has_pending_) {
      has_pending_ = true;
      pending_start_ = start;
    }
    pending_end_ = end;
  }
  // Appends the pending data as a Text item.
  void flush_data() {
    if (has_pending_) tree_.append(NodeType::Text, pending_start_, pending_end_);
    has_pending_ = false;
  }

  std::uint32_t on_backslash(std::uint32_t pos);
  std::uint32_t on_backticks(std::uint32_t pos);
  std::uint32_t on_delimiter_run(std::uint32_t pos);
  std::uint32_t on_open_bracket(std::uint32_t pos, bool image);
  std::uint32_t on_close_bracket(std::uint32_t pos);
  std::uint32_t on_angle_bracket(std::uint32_t pos);
  std::uint32_t on_line_ending(std::uint32_t pos);

  // Whether the label between content offsets start and end (its brackets excluded) names a
  // definition. It is matched as the document has it, container markers on later lines included.
  bool is_defined(std::uint32_t start, std::uint32_t end) const {
    if (definitions_.empty() || !label_has_content(bytes_.substr(start, end - start))) {
      return false;
    }
    const std::uint32_t source_start = content_.source_start(start);
    const std::uint32_t source_end = content_.source_start(end);
    return definitions_.contains_normalized(
        normalize_label(text_.substr(source_start, source_end - source_start)));
  }
  // One past the reference after a closing bracket at pos, or 0 when the text of `bracket`
  // followed by what comes after pos makes no reference to a definition.
  std::uint32_t match_reference(const Bracket& bracket, std::uint32_t pos) const;

  void pop_bracket() {
    brackets_.pop_back();
    if (links_allowed_from_ > brackets_.size()) links_allowed_from_ = brackets_.size();
  }

  std::string_view text_;
  const InlineContent& content_;
  std::string_view bytes_;
  const DefinitionLabels& definitions_;
  BacktickRuns backtick_runs_;
  HtmlScanner html_;
  LinkResourceScanner resources_;
  InlineTree tree_;
  DelimiterStack delimiters_;
  std::vector<Bracket> brackets_;
  // Link brackets below this stack index are inactive: a link formed after them (links may not
  // contain links). Image brackets stay active.
  std::size_t links_allowed_from_ = 0;
  // The count that the reference parser carries between constructs (see inline_html.h).
  std::uint32_t carried_ = 0;
  bool has_pending_ = false;
  std::uint32_t pending_start_ = 0;
  std::uint32_t pending_end_ = 0;
};

void InlineScanner::scan() {
  const auto size = static_cast<std::uint32_t>(bytes_.size());
  std::uint32_t pos = 0;
  while (pos < size) {
    switch (bytes_[pos]) {
      case '\\':
        pos = on_backslash(pos);
        break;
      case '`':
        pos = on_backticks(pos);
        break;
      case '*':
      case '_':
        pos = on_delimiter_run(pos);
        break;
      case '[':
        pos = on_open_bracket(pos, false);
        break;
      case '!':
        if (pos + 1 < size && bytes_[pos + 1] == '[') {
          pos = on_open_bracket(pos, true);
        } else {
          add_data(pos, pos + 1);
          ++pos;
        }
        break;
      case ']':
        pos = on_close_bracket(pos);
        break;
      case '<':
        pos = on_angle_bracket(pos);
        break;
      case '\n':
        pos = on_line_ending(pos);
        break;
      default: {
        const std::uint32_t start = pos;
        while (pos < size && !is_special(bytes_[pos])) ++pos;
        add_data(start, pos);
        // Every '&' is tried as a character reference, which sets the carried count to 0.
        if (carried_ != 0 &&
            bytes_.substr(start, pos - start).find('&') != std::string_view::npos) {
          carried_ = 0;
        }
      }
    }
  }
  flush_data();
  delimiters_.resolve(tree_, kNoItem);
}

std::uint32_t InlineScanner::on_backslash(std::uint32_t pos) {
  if (pos + 1 < bytes_.size()) {
    const char next = bytes_[pos + 1];
    if (next == '\n') {
      flush_data();
      tree_.append(NodeType::Break, pos, pos + 2);
      return pos + 2;
    }
    if (is_ascii_punctuation(next)) {
      add_data(pos + 1, pos + 2);
      return pos + 2;
    }
  }
  add_data(pos, pos + 1);
  return pos + 1;
}

std::uint32_t InlineScanner::on_backticks(std::uint32_t pos) {
  std::uint32_t run_end = pos;
  while (run_end < bytes_.size() && bytes_[run_end] == '`') ++run_end;
  // The opening run counts on from the carried count; the closing run must match that.
  const std::uint32_t length = run_end - pos + carried_;
  carried_ = 0;
  const std::uint32_t closing = backtick_runs_.find_closing(run_end, length);
  if (closing == UINT32_MAX) {
    add_data(pos, run_end);
    return run_end;
  }
  flush_data();
  tree_.append(NodeType::InlineCode, pos, closing + length);
  return closing + length;
}

std::uint32_t InlineScanner::on_delimiter_run(std::uint32_t pos) {
  const char marker = bytes_[pos];
  std::uint32_t run_end = pos;
  while (run_end < bytes_.size() && bytes_[run_end] == marker) ++run_end;
  // At the start of a line the character before is the document's (a container marker such as
  // '>' counts as punctuation), as the reference parser reads it.
  const bool line_start = pos == 0 || bytes_[pos - 1] == '\n';
  const std::uint32_t source_pos = line_start ? content_.source_start(pos) : 0;
  const char32_t source_before = line_start && source_pos > 0
                                     ? unicode::decode_utf8_before_checked(text_, source_pos).value
                                     : U'\n';
  const FlankClass before =
      line_start ? flank_class(source_before) : flank_class_before(bytes_, pos);
  const FlankClass after = flank_class_at(bytes_, run_end);
  // Flanking, with one addition of the reference parser: a run right after the other marker
  // ("_*") may always close, and one right before it ("*_") may always open.
  auto is_other_marker = [](char c) { return c == '*' || c == '_'; };
  const bool left_flanking = after == FlankClass::Other ||
                             (after == FlankClass::Punctuation && before != FlankClass::Other) ||
                             (run_end < bytes_.size() && is_other_marker(bytes_[run_end]));
  const bool right_flanking = before == FlankClass::Other ||
                              (before == FlankClass::Punctuation && after != FlankClass::Other) ||
                              (line_start ? source_before == U'*' || source_before == U'_'
                                          : is_other_marker(bytes_[pos - 1]));
  bool can_open = left_flanking;
  bool can_close = right_flanking;
  if (marker == '_') {
    can_open = left_flanking && (before != FlankClass::Other || !right_flanking);
    can_close = right_flanking && (after != FlankClass::Other || !left_flanking);
  }
  flush_data();
  const std::int32_t item = tree_.append(NodeType::Text, pos, run_end);
  delimiters_.push(item, marker, run_end - pos, can_open, can_close);
  return run_end;
}

std::uint32_t InlineScanner::on_open_bracket(std::uint32_t pos, bool image) {
  const std::uint32_t end = pos + (image ? 2 : 1);
  flush_data();
  const std::int32_t item = tree_.append(NodeType::Text, pos, end);
  if (!brackets_.empty()) brackets_.back().bracket_after = true;
  brackets_.push_back({item, image, end, delimiters_.top()});
  return end;
}

std::uint32_t InlineScanner::match_reference(const Bracket& bracket, std::uint32_t pos) const {
  std::uint32_t end = pos + 1;
  if (pos + 1 < bytes_.size() && bytes_[pos + 1] == '[') {
    const std::uint32_t label_end = scan_link_label(bytes_, pos + 1);
    if (label_end > pos + 3) {
      // Full reference: the second label decides.
      return is_defined(pos + 2, label_end - 1) ? label_end : 0;
    }
    // After the text, '[' starts a full reference or "[]" a collapsed one; anything else there
    // (an unclosed or blank label) makes no reference at all, not even a shortcut one.
    if (label_end != pos + 3) return 0;
    end = label_end;
  }
  // Collapsed or shortcut: the link text is the label, and a label holds no bracket.
  if (bracket.bracket_after) return 0;
  return is_defined(bracket.text_start, pos) ? end : 0;
}

std::uint32_t InlineScanner::on_close_bracket(std::uint32_t pos) {
  if (brackets_.empty()) {
    add_data(pos, pos + 1);
    return pos + 1;
  }
  const Bracket bracket = brackets_.back();
  if (!bracket.image && brackets_.size() - 1 < links_allowed_from_) {
    pop_bracket();
    add_data(pos, pos + 1);
    return pos + 1;
  }
  std::uint32_t end = 0;
  NodeType kind = bracket.image ? NodeType::Image : NodeType::Link;
  if (pos + 1 < bytes_.size() && bytes_[pos + 1] == '(') {
    end = resources_.scan(pos + 1, carried_);
  } else if (pos + 1 < bytes_.size() && bytes_[pos + 1] == '[') {
    carried_ = 0;  // a full reference's label is scanned
  }
  if (end == 0) {
    end = match_reference(bracket, pos);
    kind = bracket.image ? NodeType::ImageReference : NodeType::LinkReference;
  }
  if (end == 0) {
    pop_bracket();
    add_data(pos, pos + 1);
    return pos + 1;
  }
  flush_data();
  delimiters_.resolve(tree_, bracket.delimiter_bottom);
  tree_.wrap_tail(bracket.item, kind, tree_[bracket.item].start, end);
  pop_bracket();
  if (!bracket.image) links_allowed_from_ = brackets_.size();
  return end;
}

std::uint32_t InlineScanner::on_angle_bracket(std::uint32_t pos) {
  if (const std::uint32_t end = scan_autolink(bytes_, pos, carried_)) {
    flush_data();
    const std::int32_t link = tree_.append(NodeType::Link, pos, end);
    tree_.append_child(link, NodeType::Text, pos + 1, end - 1);
    return end;
  }
  if (const std::uint32_t end = html_.scan(pos, carried_)) {
    flush_data();
    tree_.append(NodeType::Html, pos, end);
    return end;
  }
  add_data(pos, pos + 1);
  return pos + 1;
}

std::uint32_t InlineScanner::on_line_ending(std::uint32_t pos) {
  // Spaces and tabs that end the line: not data; two or more spaces make a hard break.
  std::uint32_t trailing = 0;
  bool only_spaces = true;
  if (has_pending_ && pending_end_ == pos) {
    while (pos - trailing > pending_start_ &&
           (bytes_[pos - trailing - 1] == ' ' || bytes_[pos - trailing - 1] == '\t')) {
      if (bytes_[pos - trailing - 1] == '\t') only_spaces = false;
      ++trailing;
    }
  }
  if (trailing > 0) {
    pending_end_ = pos - trailing;
    if (pending_end_ == pending_start_) has_pending_ = false;
  }
  if (trailing >= 2 && only_spaces) {
    flush_data();
    tree_.append(NodeType::Break, pos - trailing, pos + 1);
    return pos + 1;
  }
  add_data(pos, pos + 1);
  return pos + 1;
}

void InlineScanner::write(std::vector<Node>& out) const {
  struct Open {
    std::int32_t item;
    std::size_t node;
  };
  std::vector<Open> open;
  std::int32_t current = tree_[InlineTree::kRoot].first_child;
  while (true) {
    if (current == kNoItem) {
      if (open.empty()) break;
      const Open done = open.back();
      open.pop_back();
      out[done.node].subtree_end = static_cast<std::uint32_t>(out.size());
      current = tree_[done.item].next;
      continue;
    }
    const InlineItem& item = tree_[current];
    if (item.kind == NodeType::Text) {
      // Adjacent Text items are one node.
      std::uint32_t start = 0;
      std::uint32_t end = 0;
      bool any = false;
      for (; current != kNoItem && tree_[current].kind == NodeType::Text;
           current = tree_[current].next) {
        const InlineItem& text = tree_[current];
        if (text.start == text.end) continue;
        if (!any) start = text.start;
        end = text.end;
        any = true;
      }
      if (any) {
        const bool glues = bytes_[start] != '&' || scan_character_reference(bytes_, start) == 0;
        out.push_back({NodeType::Text, content_.text_start(start, glues), content_.source_end(end),
                       static_cast<std::uint32_t>(out.size() + 1)});
      }
      continue;
    }
    const std::size_t node = out.size();
    out.push_back({item.kind, content_.source_start(item.start), content_.source_end(item.end),
                   static_cast<std::uint32_t>(node + 1)});
    const bool writes_children = item.kind != NodeType::Image &&
                                 item.kind != NodeType::ImageReference &&
                                 item.first_child != kNoItem;
    if (writes_children) {
      open.push_back({current, node});
      current = item.first_child;
    } else {
      current = item.next;
    }
  }
}

}  // namespace

void parse_inlines(std::string_view text, std::span<const ContentLine> lines,
                   const DefinitionLabels& definitions, std::vector<Node>& out) {
  if (lines.empty()) return;
  const InlineContent content(text, lines);
  if (content.size() == 0) return;
  InlineScanner scanner(text, content, definitions);
  scanner.scan();
  scanner.write(out);
}

}  // namespace velmic::markdown
