// Block structure, one line at a time.
//
// The parser keeps the chain of open blocks (the document, then containers, then at most one
// leaf at the tip). Each line goes through three phases, each a function with its finding in a
// small record:
//   1. match_open_blocks (Continuation): walk the open chain from the document down and let each
//      block consume its continuation marker ("> " for a block quote, the content indentation
//      for a list item, four columns for indented code); stop at the first block that the line
//      does not continue.
//   2. open_new_blocks (Openings): from the deepest continued block, open block quotes and list
//      items while the line starts with their markers, then at most one leaf (heading, fence,
//      HTML, thematic break, indented code, or a setext underline that turns the open paragraph
//      into a heading). How the open paragraph reads the line is a record of its own
//      (TipParagraph).
//   3. add_line_content: a non-blank line that opened nothing while a paragraph is open past an
//      unmatched container is a lazy continuation of that paragraph; otherwise the blocks that
//      were not continued close and the rest of the line goes to the tip (or starts a paragraph).
// The line's cursor (bytes and columns, tabs consumed in part) is a LineCursor, and what a line
// starts with is read by the scanners of block_starts.h.
//
// Positions are byte offsets. A byte order mark that starts the text is skipped (no node covers
// it), but the first line's columns count from the text's start, as the reference's do: the mark
// is three columns wide, so a tab after it spans one ("\ufeff\ta" is a paragraph). A block's
// node is appended when the block opens, so nodes come out in pre-order, and completed when it
// closes:
//   - containers and paragraphs end where the last line they hold ends (line ending excluded),
//     blank lines that a list item continues over included;
//   - indented code ends with its last line that is not blank or that still had four columns of
//     indentation;
//   - fenced code and HTML blocks that end at a terminator (all kinds but Basic and Complete)
//     keep the previous line's ending when a line that opens a container closes them, unless
//     they began on that previous line and it closed a container without opening one (it was
//     lazy to the reference, which decides the ending when the next line comes: "- -\n  <pre\n-"
//     ends the HTML before its line ending); closed by a lazy line, they end before the line
//     ending of their last line, unless that line held nothing but container markers (then they
//     keep it). Still open at the end of the text, they run to its end, final line ending
//     included, unless the last line was lazy (then the final line ending stays out) or held
//     only container markers (then it stays out).
//
// The tree must be the reference's (markdown-rs), whose reading differs from the CommonMark
// appendix where containers change on a line; the fixtures decide, and these rules follow them:
//   - a list item's width counts the bytes of its indentation and of the spaces after its marker,
//     except that a tab which a container consumed in part counts as a full tab stop (four
//     columns) less the columns consumed; continuation lines count columns. A marker that ends
//     its line counts one column more, and the carriage return of a "\r\n" right after it too;
//   - indented code that begins on a line which opens or closes a container holds that line;
//   - the rest of a line whose container markers interrupt a paragraph obeys the interruption
//     rules (no indented code, no Complete HTML, no list item that could not interrupt); a lazy
//     line may start Complete HTML. An ordered item interrupts a paragraph only when its number
//     is written "1" ("a\n01. b" is one paragraph);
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
//     open. Its text joins the underline's only when nothing comes before it on its line that a
//     container consumed (at the top level, or on a lazy line) and no definition starts there:
//     inside a block quote or list item the underline is a paragraph of its own
//     (">[a]:b\n>-\n>x": definition, paragraph, paragraph). A setext underline after such joined
//     lines makes a heading of what follows their definitions;
//   - ATX heading content leaves out '#' runs that start a word before the first other word
//     ("# #a" is "a") and words of '#' only after the last;
//   - a CDATA block ends at a '>' after an even run of ']' ("]]]>" does not end it);
//   - lists are grouped by the reference's rule over its event stream (see list_for_item): an
//     item that directly follows an item whose fence or HTML block took the line ending, with
//     nothing before it on its line, goes into a list nested in that item's list; the item after
//     such a chain goes back to the list the chain began in when it has the marker of any list
//     of the chain;
//   - a definition may follow what is left of a partly consumed tab. Its label is limited to 999
//     bytes where line endings and the indentation after them do not count and a tab counts the
//     columns it spans in its line; labels match as the document writes them (see labels.h).
//     Its destination nests parentheses to any depth, and a title in parentheses may hold '('.
// Nested containers are only ever walked with loops over the open chain, and a line's run of
// indentation is scanned once: nesting depth costs no stack and no time beyond its bytes.
#include "markdown/block_parser.h"

#include <algorithm>
#include <optional>
#include <string>

#include "markdown/block_starts.h"
#include "markdown/characters.h"
#include "markdown/html_block.h"
#include "markdown/line_cursor.h"
#include "markdown/link_definition.h"

namespace velmic::markdown {
namespace {

constexpr std::uint32_t kCodeIndent = 4;
constexpr std::uint32_t kFenceLengthMin = 3;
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
  // Fenced code: fence character and length.
  char fence_char = 0;
  std::uint32_t fence_length = 0;
  HtmlBlockKind html_kind = HtmlBlockKind::None;
  // Fenced code and HTML: whether the last line they took held nothing but container markers
  // (and the whitespace they consumed), so that the block saw only its line ending. Closed by
  // the next line, such a block takes that line ending; at the end of the text, that line stays
  // out.
  bool last_line_only_markers = false;
  std::uint32_t last_line_start = 0;
  // Fenced code and HTML: it began on a line that closed a container (and opened none); closed
  // right after that line, it keeps out the line ending, as the reference has it (it still
  // reads that line as lazy when the next one decides).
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

// A definition found at the start of a paragraph: its lines [first, last] and where its label
// lies in the text, between the brackets.
struct DefinitionSpan {
  std::uint32_t first_line;
  std::uint32_t last_line;
  std::uint32_t label_start;
  std::uint32_t label_end;
};

// What the first phase found: how far the line continues the chain of open blocks.
struct Continuation {
  std::size_t deepest = 0;       // the deepest open block that the line continues
  bool all = true;               // the line continues every open block
  bool container_stops = false;  // the first block it does not continue is a block quote or item
  bool prefixed = false;         // it continues a block quote or item (so it has their marker or
                                 // indentation)
};

// How the paragraph at the tip of the chain reads the line, before any block opens on it.
struct TipParagraph {
  bool open = false;             // the tip is a paragraph
  bool read_afresh = false;      // the line is its second, read as if no paragraph were open
  bool uninterruptible = false;  // read afresh, and the line continues every open block
  bool ends_before = false;      // the tip is an underline read as text, which text on this line
                                 // does not join: it starts a paragraph of its own
};

// What the second phase did.
struct Openings {
  std::size_t container = 0;      // the deepest open block after it: the line's rest goes there
  bool any = false;               // a block opened
  bool container_opened = false;  // a block quote or list item opened
  bool took_line = false;         // a leaf took the rest of the line
  bool underline_text = false;    // the rest is a setext underline that reads as text
};

// What one step of the second phase found at the cursor.
enum class Start : std::uint8_t {
  Nothing,    // no block starts here
  Container,  // a block quote or list item opened: more blocks may follow its marker
  Leaf,       // a leaf opened and took the rest of the line
  Text,       // the rest of the line is text for the third phase
};

// A list item's marker measured on its line.
struct ItemMeasure {
  std::uint32_t spaces;  // columns of whitespace after the marker that the item takes
  std::uint32_t width;   // columns of indentation that continue the item
};

// Whether the line so far closed a container without opening one: the reference reads such a
// line as lazy, whatever it then holds.
bool reads_as_lazy(const Continuation& continuation, const Openings& openings) {
  return continuation.container_stops && !openings.container_opened;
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

bool is_literal(BlockKind kind) {
  return kind == BlockKind::FencedCode || kind == BlockKind::IndentedCode ||
         kind == BlockKind::Html;
}

class BlockParser {
 public:
  explicit BlockParser(std::string_view text) : text_(text), line_(text) {
    open_.push_back({BlockKind::Document});
  }

  BlockTree run() {
    // A byte order mark that starts the text is no content: no node covers it, and positions and
    // the first line's columns still count its bytes.
    std::size_t start = text_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    std::uint32_t start_column = static_cast<std::uint32_t>(start);
    const std::size_t size = text_.size();
    while (start < size) {
      std::size_t end = start;
      while (end < size && text_[end] != '\n' && text_[end] != '\r') ++end;
      process_line(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end),
                   start_column);
      start_column = 0;
      last_line_end_ = static_cast<std::uint32_t>(end);
      if (end < size && text_[end] == '\r' && end + 1 < size && text_[end + 1] == '\n') ++end;
      start = end + 1;
    }
    at_document_end_ = true;
    while (open_.size() > 1) close_tip();
    return std::move(tree_);
  }

 private:
  // ---- One line ----

  // The line text[line_start, line_end), whose first byte is at column start_column.
  void process_line(std::uint32_t line_start, std::uint32_t line_end, std::uint32_t start_column) {
    if (continue_blank_line(line_start, line_end)) return;
    line_.start_line(line_start, line_end, start_column);
    const Continuation continuation = match_open_blocks();
    const TipParagraph paragraph = read_tip_paragraph(continuation);
    const Openings openings = open_new_blocks(continuation, paragraph);
    // The reference reads a line that neither continues every open container nor opens one as
    // lazy, whatever it then holds (see literal_end_at_document_end).
    line_lazy_ = reads_as_lazy(continuation, openings);
    if (!openings.took_line) add_line_content(continuation, paragraph, openings);
  }

  // A blank line after a blank line that every open block continued (and that no block quote
  // needed a marker on) changes nothing but what the tip records of its last line: it is taken
  // here without walking the chain, since deeply nested items followed by many blank lines
  // would otherwise cost the depth on each. Returns whether the line was one.
  bool continue_blank_line(std::uint32_t line_start, std::uint32_t line_end) {
    if (!blank_line_kept_all_ || open_.back().kind == BlockKind::IndentedCode ||
        !only_spaces_from(text_.substr(line_start, line_end - line_start), 0)) {
      blank_line_kept_all_ = false;
      return false;
    }
    // The open items consume the line's whitespace up to their widths in all.
    OpenBlock& tip = open_.back();
    tip.last_line_only_markers =
        column_after_spaces(text_, line_start, line_end, 0) <= blank_line_capacity_;
    tip.last_line_start = line_start;
    line_lazy_ = false;
    return true;
  }

  // The line from its first byte after the cursor's whitespace (after find_first_nonspace).
  std::string_view line_rest() const {
    return text_.substr(line_.first_nonspace(), line_.line_end() - line_.first_nonspace());
  }

  // ---- Phase 1: continuation ----

  Continuation match_open_blocks() {
    Continuation continuation;
    for (std::size_t i = 1; i < open_.size(); ++i) {
      const OpenBlock& block = open_[i];
      const bool container = block.kind == BlockKind::BlockQuote || block.kind == BlockKind::Item;
      if (!continues(open_[i])) {
        continuation.all = false;
        continuation.container_stops = container;
        break;
      }
      continuation.deepest = i;
      continuation.prefixed = continuation.prefixed || container;
    }
    return continuation;
  }

  // Whether the line continues `block`; when it does, the cursor moves past the block's marker
  // or indentation.
  bool continues(OpenBlock& block) {
    line_.find_first_nonspace();
    const bool blank = line_.blank();
    const std::uint32_t indent = line_.indent();
    switch (block.kind) {
      case BlockKind::BlockQuote:
        if (indent >= kCodeIndent || blank || line_.first_char() != '>') return false;
        line_.advance_columns(indent);
        line_.advance_to(line_.pos() + 1);
        line_.skip_optional_space();
        return true;
      case BlockKind::Item:
        if (blank) {
          // An item that holds nothing yet ends at a blank line.
          if (tree_.nodes.size() <= block.node + 1) return false;
          line_.advance_columns(std::min(indent, block.content_indent));
          return true;
        }
        if (indent < block.content_indent) return false;
        line_.advance_columns(block.content_indent);
        return true;
      case BlockKind::IndentedCode:
        if (block.code_after_marker) return false;
        if (indent < kCodeIndent) return blank;
        line_.advance_columns(kCodeIndent);
        block.code_end = line_.line_end();
        return true;
      case BlockKind::Html:
        return !(blank && ends_at_blank_line(block.html_kind));
      case BlockKind::Paragraph:
        return !blank;
      case BlockKind::Document:
      case BlockKind::List:
      case BlockKind::FencedCode:
        return true;
    }
    return true;
  }

  // ---- Phase 2: new blocks ----

  TipParagraph read_tip_paragraph(const Continuation& continuation) const {
    const OpenBlock& tip = open_.back();
    TipParagraph paragraph;
    paragraph.open = tip.kind == BlockKind::Paragraph;
    // The line after the first line of a paragraph that began on a line which closed a
    // container (or with an underline) is read as if no paragraph were open (what cannot
    // interrupt a paragraph may start here); when nothing starts, it still continues the
    // paragraph.
    paragraph.read_afresh = paragraph.open && (tip.paragraph_after_close || tip.underline_text) &&
                            tree_.lines.size() - tip.first_line == 1;
    paragraph.uninterruptible = paragraph.read_afresh && continuation.all;
    // An underline read as text joins the text of the next line only when no container marker
    // or indentation comes before it there (at the top level, or on a lazy line).
    paragraph.ends_before = paragraph.read_afresh && tip.underline_text && continuation.prefixed;
    return paragraph;
  }

  Openings open_new_blocks(const Continuation& continuation, const TipParagraph& paragraph) {
    Openings openings;
    openings.container = continuation.deepest;
    while (!is_literal(open_[openings.container].kind)) {
      line_.find_first_nonspace();
      if (line_.blank()) break;
      const Start start = start_block(continuation, paragraph, openings);
      if (start == Start::Container) {
        openings.any = openings.container_opened = true;
        continue;
      }
      if (start == Start::Leaf) openings.any = openings.took_line = true;
      break;
    }
    return openings;
  }

  // Opens what the rest of the line starts with, if anything.
  Start start_block(const Continuation& continuation, const TipParagraph& paragraph,
                    Openings& openings) {
    if (line_.indent() >= kCodeIndent) {
      return start_indented_code(continuation, paragraph, openings) ? Start::Leaf : Start::Nothing;
    }
    const bool in_paragraph = open_[openings.container].kind == BlockKind::Paragraph;
    // Containers opened over a matched paragraph leave the rest of the line interrupting it.
    const bool interrupts = !paragraph.uninterruptible &&
                            (in_paragraph || (openings.any && paragraph.open && continuation.all));
    const std::string_view rest = line_rest();
    switch (rest[0]) {
      case '>':
        start_block_quote(openings);
        return Start::Container;
      case '#':
        if (start_atx_heading(rest, openings)) return Start::Leaf;
        break;
      case '`':
      case '~':
        if (start_fence(rest, continuation, openings)) return Start::Leaf;
        break;
      case '<':
        if (start_html(rest, interrupts, continuation, openings)) return Start::Leaf;
        break;
      default:
        break;
    }
    const std::optional<ListMarker> marker = scan_list_marker(rest);
    // Where nothing interrupts, container markers come first: "-" starts an item there.
    const bool item_first = paragraph.uninterruptible && marker;
    if (in_paragraph && !item_first && is_setext_underline(rest)) return read_underline(openings);
    // Right after a setext underline, in the same containers, a further underline is text too
    // (before any thematic break), unless it starts a list item.
    if (!in_paragraph && continuation.all && !openings.any && follows_underline() &&
        is_setext_underline(rest) && !marker) {
      openings.underline_text = true;
      return Start::Text;
    }
    if (thematic_breaks_.matches(rest)) {
      open_leaf(openings.container, NodeType::ThematicBreak);
      return Start::Leaf;
    }
    // What interrupts a paragraph cannot start an empty item, nor an ordered one not numbered
    // "1".
    if (marker && (!interrupts || (!marker->blank_after && marker->may_interrupt))) {
      start_list_item(*marker, !continuation.prefixed && !openings.container_opened, openings);
      return Start::Container;
    }
    return Start::Nothing;
  }

  // Indented code, except where it would interrupt a paragraph or start the rest of a line whose
  // container markers interrupted one (that rest is paragraph text).
  bool start_indented_code(const Continuation& continuation, const TipParagraph& paragraph,
                           Openings& openings) {
    if (paragraph.open && (!openings.any || continuation.all) && !paragraph.read_afresh) {
      return false;
    }
    openings.container =
        open_block(openings.container, BlockKind::IndentedCode, NodeType::Code, line_.pos());
    line_.advance_columns(kCodeIndent);
    open_.back().code_end = line_.line_end();
    open_.back().code_after_marker = openings.any || continuation.container_stops;
    return true;
  }

  void start_block_quote(Openings& openings) {
    openings.container =
        open_block(openings.container, BlockKind::BlockQuote, NodeType::Blockquote, line_.pos());
    line_.advance_columns(line_.indent());
    line_.advance_to(line_.pos() + 1);
    line_.skip_optional_space();
  }

  bool start_atx_heading(std::string_view rest, const Openings& openings) {
    const std::optional<AtxHeading> heading = scan_atx_heading(rest);
    if (!heading) return false;
    const std::uint32_t node = open_leaf(openings.container, NodeType::Heading);
    const auto first = static_cast<std::uint32_t>(tree_.lines.size());
    std::uint32_t count = 0;
    if (heading->content_end > heading->content_start) {
      const std::uint32_t base = line_.first_nonspace();
      tree_.lines.push_back({base + heading->content_start, base + heading->content_end});
      line_raw_starts_.push_back(base + heading->content_start);
      count = 1;
    }
    tree_.leaves.push_back({node, first, count});
    return true;
  }

  // A fence of three or more backticks (with no backtick after it on the line) or tildes.
  bool start_fence(std::string_view rest, const Continuation& continuation, Openings& openings) {
    const char c = rest[0];
    const std::uint32_t length = fence_run(rest, c, kFenceLengthMin);
    if (length == 0 || (c == '`' && rest.find('`', length) != std::string_view::npos)) {
      return false;
    }
    openings.container = open_block(openings.container, BlockKind::FencedCode, NodeType::Code,
                                    line_.first_nonspace());
    OpenBlock& fence = open_.back();
    fence.fence_char = c;
    fence.fence_length = length;
    fence.opened_after_close = reads_as_lazy(continuation, openings);
    return true;
  }

  bool start_html(std::string_view rest, bool interrupts, const Continuation& continuation,
                  Openings& openings) {
    const HtmlBlockKind kind = html_block_start(rest, !interrupts);
    if (kind == HtmlBlockKind::None) return false;
    openings.container =
        open_block(openings.container, BlockKind::Html, NodeType::Html, line_.pos());
    open_.back().html_kind = kind;
    open_.back().opened_after_close = reads_as_lazy(continuation, openings);
    if (html_block_line_ends(kind, rest)) {
      complete_node(open_.back().node, line_.line_end());
      open_.pop_back();
    }
    return true;
  }

  // A setext underline under the open paragraph makes it a heading, unless the paragraph holds
  // only definitions: then the underline, before any thematic break, is text after them.
  Start read_underline(Openings& openings) {
    if (try_setext_heading(line_.line_end())) {
      setext_underline_end_ = line_.line_end();
      openings.container = open_.size() - 1;
      return Start::Leaf;
    }
    close_tip();
    openings.container = open_.size() - 1;
    openings.underline_text = true;
    return Start::Text;
  }

  bool follows_underline() const {
    return setext_underline_end_ == last_line_end_ && last_line_end_ > 0;
  }

  // Opens a list item, in the list that list_for_item chooses, and moves the cursor past its
  // marker and the whitespace it takes. first_on_line: no container marker or indentation that
  // a container consumed comes before the item on its line.
  void start_list_item(const ListMarker& marker, bool first_on_line, Openings& openings) {
    const std::uint32_t start = line_.pos();
    const ItemMeasure measure = measure_item(marker);
    openings.container = list_for_item(openings.container, marker.marker, start, first_on_line);
    openings.container = open_block(openings.container, BlockKind::Item, NodeType::ListItem, start);
    open_.back().content_indent = measure.width;
    line_.advance_columns(line_.indent());
    line_.advance_to(line_.first_nonspace() + marker.end);
    if (!marker.blank_after) line_.advance_columns(measure.spaces);
  }

  // The item's width (see the overview): the bytes of its indentation, or a partly consumed
  // tab as a full tab stop less what was consumed of it; the marker; and the spaces after it
  // (one when more than four columns follow), or one column for a marker that ends its line,
  // and the carriage return of a "\r\n" right after it, as the reference counts.
  ItemMeasure measure_item(const ListMarker& marker) const {
    const std::uint32_t indent = line_.indent();
    const std::uint32_t marker_end = line_.first_nonspace() + marker.end;
    std::uint32_t spaces = 0;
    std::uint32_t space_bytes = 0;
    if (!marker.blank_after) {
      const std::uint32_t start_col = line_.col() + indent + marker.end;
      std::uint32_t p = marker_end;
      while (p < line_.line_end() && is_space_or_tab(text_[p])) ++p;
      spaces = column_after_spaces(text_, marker_end, p, start_col) - start_col;
      space_bytes = p - marker_end;
      if (spaces > kCodeIndent) spaces = space_bytes = 1;
    }
    const bool crlf_after =
        marker_end + 1 < text_.size() && text_[marker_end] == '\r' && text_[marker_end + 1] == '\n';
    const std::uint32_t padding =
        marker.end + (marker.blank_after ? 1 + (crlf_after ? 1 : 0) : space_bytes);
    std::uint32_t indent_width = line_.first_nonspace() - line_.pos();
    if (line_.partial_tab()) {
      const std::uint32_t rest_of_tab = column_after_tab(line_.col()) - line_.col();
      indent_width =
          (kTabStop - (line_.col() - line_.partial_tab_start_col())) + (indent - rest_of_tab);
    }
    return {spaces, indent_width + padding};
  }

  // The depth of the list that a new item with `marker` at `start` goes into, opening one when
  // none of the open lists takes it.
  //
  // The reference groups items into lists after parsing, over its stream of events: an item
  // joins the open list whose last item has its marker and its depth of items around it when
  // only whitespace, line endings and block quote markers lie between that item's end and this
  // item's start. An item ends where its last line ends, before the line ending, unless a fence
  // or HTML block it holds took that line ending (see literal_end): its end then touches the
  // next line, and an item that starts that line with nothing before it (no container marker
  // or indentation that a container consumed) directly follows it. The reference's list then
  // runs on to the end of the items that so follow one another, and such an item, matching no
  // list, starts a list nested in it (a chain of such lists, one per item). The item after a
  // chain goes to the list that the chain began in when it has the marker of any list of the
  // chain (the closings of the nested lists pair with the openings in their order, so the chain's
  // lists end at the chain's end), and that list takes its marker; otherwise a list starts after
  // them.
  std::size_t list_for_item(std::size_t container, char marker, std::uint32_t start,
                            bool first_on_line) {
    const bool in_list = open_[container].kind == BlockKind::List;
    bool same_list = in_list && open_[container].marker == marker;
    bool nests = false;
    if (in_list) {
      close_for_container(container);
      nests = first_on_line && tree_.nodes[open_[container].node].end == start;
      if (!nests && open_[container].nested_after_fence) {
        std::size_t base = container;
        for (;; --base) {
          same_list = same_list || open_[base].marker == marker;
          if (!open_[base].nested_after_fence) break;
        }
        close_for_container(base);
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
      return open_.size() - 1;
    }
    if (same_list) return container;
    container = open_block(container, BlockKind::List, NodeType::List, start);
    open_.back().marker = marker;
    return container;
  }

  // ---- Phase 3: content ----

  void add_line_content(const Continuation& continuation, const TipParagraph& paragraph,
                        const Openings& openings) {
    line_.find_first_nonspace();
    if (read_lazily(continuation, paragraph, openings)) return;
    if (!openings.any) close_deeper_than(openings.container);
    // A block quote continues a blank line only with its marker, so it keeps no shortcut.
    blank_line_kept_all_ =
        line_.blank() && continuation.all && !openings.any && open_block_quotes_ == 0;
    if (blank_line_kept_all_) {
      blank_line_capacity_ = 0;
      for (const OpenBlock& block : open_) {
        if (block.kind == BlockKind::Item) blank_line_capacity_ += block.content_indent;
      }
    }
    OpenBlock& tip = open_.back();
    switch (tip.kind) {
      case BlockKind::FencedCode:
        add_fence_line(tip);
        break;
      case BlockKind::Html:
        note_literal_line(tip);
        if (html_block_line_ends(tip.html_kind,
                                 text_.substr(line_.pos(), line_.line_end() - line_.pos()))) {
          complete_node(tip.node, line_.line_end());
          open_.pop_back();
        }
        break;
      case BlockKind::IndentedCode:
        break;
      case BlockKind::Paragraph:
        add_or_start_paragraph_line(paragraph);
        break;
      default:
        if (!line_.blank()) {
          open_paragraph(line_.pos());
          open_.back().paragraph_after_close = reads_as_lazy(continuation, openings);
          open_.back().underline_text = openings.underline_text;
        }
        break;
    }
  }

  // Reads a line lazily when it continues not every open block, opened nothing, and follows a
  // paragraph (which it then continues) or a setext underline (the reference lets such a line
  // continue the underline's containers, as if the heading were still a paragraph: it starts a
  // paragraph there). Returns whether it did.
  bool read_lazily(const Continuation& continuation, const TipParagraph& paragraph,
                   const Openings& openings) {
    const bool after_underline = open_.size() > 1 && follows_underline();
    if (openings.any || continuation.all || !(paragraph.open || after_underline)) return false;
    if (line_.line_end() == text_.size()) {
      // The last line, without a line ending. The reference decides whether it is lazy before
      // it has seen the end of the text: a line that leaves a construct undecided there is not.
      // Blank, it is lazy (and keeps every container open) only when the containers it
      // continues took all of it.
      if (line_.blank()) return line_.at_line_end();
      if (line_.indent() < kCodeIndent && undecided_at_text_end(line_rest())) return false;
    } else if (line_.blank()) {
      return false;
    }
    if (paragraph.open) {
      add_or_start_paragraph_line(paragraph);
    } else {
      open_paragraph(line_.pos());
    }
    return true;
  }

  // Adds the line to the paragraph at the tip, or starts a paragraph after it with the line.
  void add_or_start_paragraph_line(const TipParagraph& paragraph) {
    if (paragraph.ends_before) {
      close_tip();
      open_paragraph(line_.pos());
    } else {
      add_paragraph_line(line_.pos());
    }
  }

  void add_fence_line(OpenBlock& fence) {
    note_literal_line(fence);
    if (line_.indent() >= kCodeIndent || line_.blank() || line_.first_char() != fence.fence_char) {
      return;
    }
    const std::string_view rest = line_rest();
    const std::uint32_t length = fence_run(rest, fence.fence_char, fence.fence_length);
    if (length > 0 && only_spaces_from(rest, length)) {
      complete_node(fence.node, line_.line_end());
      open_.pop_back();
    }
  }

  void note_literal_line(OpenBlock& block) const {
    block.took_a_line = true;
    block.last_line_only_markers = line_.at_line_end();
    block.last_line_start = line_.line_start();
  }

  // Where a fence or HTML block (of a kind that ends at a terminator) open at the end of the
  // text ends: the text's end, final line ending included, unless its last line held only
  // container markers (then that line stays out) or was lazy (then the final line ending stays
  // out).
  std::uint32_t literal_end_at_document_end(const OpenBlock& block) const {
    if (last_line_end_ == text_.size()) {
      return block.last_line_only_markers ? block.last_line_start : last_line_end_;
    }
    return line_lazy_ ? last_line_end_ : static_cast<std::uint32_t>(text_.size());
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

  // The same, for a container that opens on the line: an open fence then keeps the previous
  // line's ending.
  void close_for_container(std::size_t depth) {
    closing_for_container_ = true;
    close_deeper_than(depth);
    closing_for_container_ = false;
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

  // Opens and completes a leaf of one line under open_[parent] (a heading or a thematic break);
  // returns its node.
  std::uint32_t open_leaf(std::size_t parent, NodeType type) {
    open_block(parent, BlockKind::Paragraph, type, line_.pos());
    const std::uint32_t node = open_.back().node;
    complete_node(node, line_.line_end());
    open_.pop_back();
    return node;
  }

  void open_paragraph(std::uint32_t start) {
    open_block(open_.size() - 1, BlockKind::Paragraph, NodeType::Paragraph, start);
    open_.back().first_line = static_cast<std::uint32_t>(tree_.lines.size());
    add_paragraph_line(start);
  }

  // Where a fence or HTML block that closes now ends (see the overview).
  std::uint32_t literal_end(const OpenBlock& block) const {
    if (block.kind == BlockKind::Html && ends_at_blank_line(block.html_kind)) return last_line_end_;
    if (block.opened_after_close && !block.took_a_line) return last_line_end_;
    if (at_document_end_) return literal_end_at_document_end(block);
    return closing_for_container_ || block.last_line_only_markers ? line_.line_start()
                                                                  : last_line_end_;
  }

  // Closes the tip; a container ends no earlier than its last line or its last child.
  void close_tip() {
    OpenBlock block = open_.back();
    open_.pop_back();
    switch (block.kind) {
      case BlockKind::BlockQuote:
        --open_block_quotes_;
        complete_node(block.node, std::max(last_line_end_, tree_.nodes[block.node].end));
        break;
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
      case BlockKind::Html:
        complete_node(block.node, literal_end(block));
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
    DefinitionTabs tabs(*this, first_line);
    while (line < line_offsets_.size() &&
           parse_link_definition(joined_, offset, tabs, definition)) {
      std::uint32_t last = line;
      while (last + 1 < line_offsets_.size() && line_offsets_[last + 1] <= definition.end) ++last;
      const std::size_t label_start = definition.label.data() - joined_.data();
      found.push_back({first_line + line, first_line + last, source_offset(first_line, label_start),
                       source_offset(first_line, label_start + definition.label.size())});
      line = last + 1;
      if (line >= line_offsets_.size()) break;
      offset = line_offsets_[line];
    }
  }

  // The columns of the tabs in joined_ (see TabColumns), counted from the start of each tab's
  // line in the document with a cursor that only moves forward within a line: a definition's
  // label is read left to right.
  class DefinitionTabs final : public TabColumns {
   public:
    DefinitionTabs(const BlockParser& parser, std::uint32_t first_line)
        : parser_(parser), first_line_(first_line) {}

    std::uint32_t width(std::size_t joined) override {
      const std::uint32_t line = parser_.joined_line(joined);
      const std::uint32_t pos = parser_.source_offset(first_line_, joined);
      const std::string_view text = parser_.text_;
      if (line != line_ || pos < cursor_) {
        line_ = line;
        cursor_ = parser_.tree_.lines[first_line_ + line].start;
        while (cursor_ > 0 && text[cursor_ - 1] != '\n' && text[cursor_ - 1] != '\r') --cursor_;
        column_ = 0;
      }
      column_ = column_after_spaces(text, cursor_, pos, column_);
      cursor_ = pos;
      return column_after_tab(column_) - column_;
    }

   private:
    const BlockParser& parser_;
    std::uint32_t first_line_;
    std::uint32_t line_ = UINT32_MAX;  // the line of joined_ the cursor is on
    std::uint32_t cursor_ = 0;
    std::uint32_t column_ = 0;
  };

  // The line of joined_ (counted from 0) that holds offset `joined`.
  std::uint32_t joined_line(std::size_t joined) const {
    const auto after = std::upper_bound(line_offsets_.begin(), line_offsets_.end(), joined);
    return static_cast<std::uint32_t>(after - line_offsets_.begin() - 1);
  }

  // The text offset of offset `joined` in joined_, the lines from first_line joined by '\n' (a
  // joining '\n' is the start of its line's ending).
  std::uint32_t source_offset(std::uint32_t first_line, std::size_t joined) const {
    const std::uint32_t line = joined_line(joined);
    const ContentLine& content = tree_.lines[first_line + line];
    const auto within = static_cast<std::uint32_t>(joined - line_offsets_[line]);
    return std::min(content.start + within, content.end);
  }

  // Appends the definitions found at the start of the lines from first_line and, if lines remain,
  // a node of kind `kind` over them that ends at end.
  void commit_paragraph(std::uint32_t first_line, const std::vector<DefinitionSpan>& defs,
                        NodeType kind, std::uint32_t end) {
    for (const DefinitionSpan& def : defs) {
      std::uint32_t node = push_node(NodeType::Definition, line_raw_starts_[def.first_line]);
      complete_node(node, tree_.lines[def.last_line].end);
      tree_.definitions.add_normalized(
          normalize_label(text_.substr(def.label_start, def.label_end - def.label_start)));
    }
    std::uint32_t first = defs.empty() ? first_line : defs.back().last_line + 1;
    auto line_count = static_cast<std::uint32_t>(tree_.lines.size());
    if (first < line_count) {
      std::uint32_t node = push_node(kind, line_raw_starts_[first]);
      complete_node(node, end);
      tree_.leaves.push_back({node, first, line_count - first});
    }
  }

  // Finds the definitions that start the paragraph's content and returns the content's first
  // line. A paragraph that an underline began (an underline read as text) keeps that line as a
  // paragraph of its own when definitions follow it: its content starts on the next line then.
  // Otherwise the lines after it join it.
  std::uint32_t scan_paragraph_definitions(const OpenBlock& paragraph) {
    const std::uint32_t first = paragraph.first_line;
    if (paragraph.underline_text && first + 1 < tree_.lines.size()) {
      scan_definitions(first + 1, definitions_);
      if (!definitions_.empty()) return first + 1;
    }
    scan_definitions(first, definitions_);
    return first;
  }

  // Appends the paragraph of one line, `line`, that an underline read as text makes.
  void commit_underline_line(std::uint32_t line) {
    const std::uint32_t node = push_node(NodeType::Paragraph, line_raw_starts_[line]);
    complete_node(node, tree_.lines[line].end);
    tree_.leaves.push_back({node, line, 1});
  }

  // Replaces the paragraph's node (the last node) by its leading definitions and what follows
  // them.
  void finish_paragraph(const OpenBlock& paragraph, NodeType kind, std::uint32_t end) {
    tree_.nodes.pop_back();
    const std::uint32_t first = scan_paragraph_definitions(paragraph);
    if (first != paragraph.first_line) commit_underline_line(paragraph.first_line);
    commit_paragraph(first, definitions_, kind, end);
  }

  // Turns the open paragraph at the tip into a setext heading ending at end, unless its content
  // is all definitions.
  bool try_setext_heading(std::uint32_t end) {
    const OpenBlock paragraph = open_.back();
    const std::uint32_t first = scan_paragraph_definitions(paragraph);
    const std::uint32_t rest = definitions_.empty() ? first : definitions_.back().last_line + 1;
    if (rest >= tree_.lines.size()) return false;
    open_.pop_back();
    tree_.nodes.pop_back();
    if (first != paragraph.first_line) commit_underline_line(paragraph.first_line);
    commit_paragraph(first, definitions_, NodeType::Heading, end);
    return true;
  }

  // Adds the rest of the line to the open paragraph. Its indentation is stripped, except that
  // after a partly consumed tab only the rest of that tab goes.
  void add_paragraph_line(std::uint32_t raw_start) {
    const bool partial_tab = line_.partial_tab();
    tree_.lines.push_back(
        {partial_tab ? line_.pos() + 1 : line_.first_nonspace(), line_.line_end(), partial_tab});
    line_raw_starts_.push_back(raw_start);
  }

  std::string_view text_;
  LineCursor line_;
  BlockTree tree_;
  std::vector<OpenBlock> open_;
  // Raw start (indentation included) of each entry of tree_.lines.
  std::vector<std::uint32_t> line_raw_starts_;
  std::uint32_t last_line_end_ = 0;
  bool at_document_end_ = false;
  // Blocks are closing because the current line opens a container: an open fence then keeps
  // the previous line's ending.
  bool closing_for_container_ = false;
  // End of the last setext underline (see the lazy lines after one).
  std::uint32_t setext_underline_end_ = 0;
  ThematicBreakScanner thematic_breaks_;
  // The line just read was lazy: it continued not every open container and opened none.
  bool line_lazy_ = false;
  // The previous line was blank and every open block continued over it (see
  // continue_blank_line), and the columns of whitespace that the open items consume from a
  // further blank line.
  bool blank_line_kept_all_ = false;
  std::uint32_t blank_line_capacity_ = 0;
  std::uint32_t open_block_quotes_ = 0;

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
