// The structure walk, in three phases over one text:
//
// 1. Tree. The Markdown layer returns the tree flat, in pre-order, each node knowing where its
//    subtree ends. Each child of the root is visited in document order; a visit appends the
//    node's range to the list of its kind and goes on with its descendants when the kind is one
//    that carries children, or skips past its subtree otherwise. The flat order makes the walk a
//    loop: nesting depth costs no stack.
// 2. Words. Maximal runs of bytes other than tab, line feed, form feed, carriage return and space,
//    taken from the raw source with markup included. Bytes of multi-byte characters and every
//    other control byte are word bytes.
// 3. Sentences. Each of '.', '!' and '?' closes the sentence running since the last start, and
//    the next sentence starts two bytes after it: the byte following a terminator belongs to no
//    sentence, whatever it is (possibly the first byte of a multi-byte character). What follows
//    the last terminator is one more sentence when it is not empty.
//
// Finally every list is sorted and merged once. Word and sentence ranges never touch, so that
// step leaves them as scanned.
#include "md_parser/md_parser.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "core/errors.h"

namespace velmic::md_parser {
namespace {

// The kinds whose children the walk visits: every kind that can carry children.
constexpr std::array<bool, kNodeTypeCount> kParentKinds = [] {
  std::array<bool, kNodeTypeCount> parents{};
  for (NodeType kind :
       {NodeType::Root, NodeType::Blockquote, NodeType::FootnoteDefinition,
        NodeType::MdxJsxFlowElement, NodeType::List, NodeType::Delete, NodeType::Emphasis,
        NodeType::MdxJsxTextElement, NodeType::Link, NodeType::LinkReference, NodeType::Strong,
        NodeType::Heading, NodeType::Table, NodeType::TableRow, NodeType::TableCell,
        NodeType::ListItem, NodeType::Paragraph}) {
    parents[static_cast<std::size_t>(kind)] = true;
  }
  return parents;
}();

constexpr bool is_word_separator(unsigned char byte) {
  return byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D || byte == 0x20;
}

constexpr bool is_sentence_terminator(unsigned char byte) {
  return byte == '.' || byte == '!' || byte == '?';
}

// Appends each maximal run of word bytes of text as one range.
void append_words(std::string_view text, std::vector<ByteRange>& words) {
  const auto length = static_cast<std::uint32_t>(text.size());
  std::uint32_t i = 0;
  while (i < length) {
    while (i < length && is_word_separator(static_cast<unsigned char>(text[i]))) ++i;
    if (i == length) break;
    const std::uint32_t start = i;
    while (i < length && !is_word_separator(static_cast<unsigned char>(text[i]))) ++i;
    words.push_back({start, i});
  }
}

// Appends one range per terminator (terminator included), then the rest after the last one.
void append_sentences(std::string_view text, std::vector<ByteRange>& sentences) {
  const std::uint64_t length = text.size();
  // 64 bits: after a terminator in the last byte the next start lies one past the text's end.
  std::uint64_t start = 0;
  for (std::uint64_t p = 0; p < length; ++p) {
    if (!is_sentence_terminator(static_cast<unsigned char>(text[p]))) continue;
    sentences.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(p + 1)});
    start = p + 2;
  }
  if (start < length) {
    sentences.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length)});
  }
}

}  // namespace

void MdParser::visit_node(const markdown::Document& document, std::uint32_t node,
                          NodeRanges& ranges) {
  const std::vector<markdown::Node>& nodes = document.nodes;
  // Clamped to the list, so that a subtree claiming to reach past it fails the check below.
  const auto end =
      static_cast<std::uint32_t>(std::min<std::size_t>(nodes[node].subtree_end, nodes.size()));
  std::uint32_t i = node;
  while (i < end) {
    const markdown::Node& current = nodes[i];
    if (current.subtree_end <= i || current.subtree_end > end) {
      throw InternalFailure("malformed tree: node " + std::to_string(i) + " ends its subtree at " +
                            std::to_string(current.subtree_end));
    }
    const auto kind = static_cast<std::size_t>(current.kind);
    ranges.ranges_by_type[kind].push_back({current.start, current.end});
    i = kParentKinds[kind] ? i + 1 : current.subtree_end;
  }
}

NodeRanges MdParser::parse(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw InternalFailure("text of " + std::to_string(text.size()) +
                          " bytes is too long: texts must be shorter than 4 GiB");
  }
  NodeRanges ranges = NodeRanges::new_();
  {
    const markdown::Document document = markdown::to_mdast(text);
    const auto count = static_cast<std::uint32_t>(document.nodes.size());
    for (std::uint32_t child = 0; child < count; child = document.nodes[child].subtree_end) {
      visit_node(document, child, ranges);
    }
  }  // The tree is released before the scans.
  append_words(text, ranges.ranges_by_type[static_cast<std::size_t>(NodeType::Word)]);
  append_sentences(text, ranges.ranges_by_type[static_cast<std::size_t>(NodeType::Sentence)]);
  ranges.deduplicate_ranges();
  return ranges;
}

}  // namespace velmic::md_parser
