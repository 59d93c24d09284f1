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
#include <bit>
#include <string>

#include "core/errors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Both scans read the text 64 bytes at a time as a bit mask of the bytes they look for (bit k for
// byte k) and visit the set bits in order, so that their cost follows the number of words and
// sentences rather than one unpredictable branch per byte. For 10 MiB of README-style text the
// walk and both scans took 57 ms byte by byte and take 17 ms this way.
constexpr std::size_t kChunkBytes = 64;

// The mask of the bytes of chunk[0 .. count - 1] for which matches(byte) holds; bits from count
// on are set when tail_bits_set.
template <bool (*matches)(unsigned char)>
std::uint64_t mask_of_bytes(const unsigned char* chunk, std::size_t count, bool tail_bits_set) {
  std::uint64_t mask = tail_bits_set && count < kChunkBytes ? ~std::uint64_t{0} << count : 0;
  for (std::size_t k = 0; k < count; ++k) mask |= std::uint64_t{matches(chunk[k])} << k;
  return mask;
}

#if defined(__SSE2__)
// The mask of the 64 bytes at chunk equal to any of the given bytes.
template <unsigned char... kBytes>
std::uint64_t mask_of_full_chunk(const unsigned char* chunk) {
  std::uint64_t mask = 0;
  for (std::size_t part = 0; part < kChunkBytes; part += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + part));
    const __m128i equal = (_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kBytes))) | ...);
    mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(equal)))
            << part;
  }
  return mask;
}

std::uint64_t separator_mask(const unsigned char* chunk) {
  return mask_of_full_chunk<0x09, 0x0A, 0x0C, 0x0D, 0x20>(chunk);
}
std::uint64_t terminator_mask(const unsigned char* chunk) {
  return mask_of_full_chunk<'.', '!', '?'>(chunk);
}
#else
std::uint64_t separator_mask(const unsigned char* chunk) {
  return mask_of_bytes<is_word_separator>(chunk, kChunkBytes, false);
}
std::uint64_t terminator_mask(const unsigned char* chunk) {
  return mask_of_bytes<is_sentence_terminator>(chunk, kChunkBytes, false);
}
#endif

// Appends each maximal run of word bytes of text as one range.
void append_words(std::string_view text, std::vector<ByteRange>& words) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  std::uint32_t word_start = 0;
  // Whether the byte before the current chunk is a separator; the text starts as after one.
  std::uint64_t previous_is_separator = 1;
  for (std::size_t base = 0; base < length; base += kChunkBytes) {
    const std::size_t count = std::min(kChunkBytes, length - base);
    // Bytes past the text's end count as separators, so a word running to the end ends there.
    const std::uint64_t separators =
        count == kChunkBytes ? separator_mask(bytes + base)
                             : mask_of_bytes<is_word_separator>(bytes + base, count, true);
    const std::uint64_t after_separator = (separators << 1) | previous_is_separator;
    const std::uint64_t starts = ~separators & after_separator;
    const std::uint64_t ends = separators & ~after_separator;
    previous_is_separator = separators >> 63;
    // Starts and ends alternate, a start first.
    for (std::uint64_t events = starts | ends; events != 0; events &= events - 1) {
      const int bit = std::countr_zero(events);
      const auto position = static_cast<std::uint32_t>(base + static_cast<std::size_t>(bit));
      if ((starts >> bit) & 1) {
        word_start = position;
      } else {
        words.push_back({word_start, position});
      }
    }
  }
  // A word that runs to a text end on a chunk boundary met no separator.
  if (length % kChunkBytes == 0 && previous_is_separator == 0) {
    words.push_back({word_start, static_cast<std::uint32_t>(length)});
  }
}

// Appends one range per terminator (terminator included), then the rest after the last one.
void append_sentences(std::string_view text, std::vector<ByteRange>& sentences) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  // 64 bits: after a terminator in the last byte the next start lies one past the text's end.
  std::uint64_t start = 0;
  for (std::size_t base = 0; base < length; base += kChunkBytes) {
    const std::size_t count = std::min(kChunkBytes, length - base);
    std::uint64_t terminators =
        count == kChunkBytes ? terminator_mask(bytes + base)
                             : mask_of_bytes<is_sentence_terminator>(bytes + base, count, false);
    for (; terminators != 0; terminators &= terminators - 1) {
      const std::uint64_t p = base + static_cast<std::size_t>(std::countr_zero(terminators));
      sentences.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(p + 1)});
      start = p + 2;
    }
  }
  if (start < length) {
    sentences.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length)});
  }
}

}  // namespace

void MdParser::visit_node(const markdown::Document& document, std::uint32_t node,
                          NodeRanges& ranges) {
  const std::vector<markdown::Node>& nodes = document.nodes;
  // Clamped to the list, so that a subtree claiming to reach past it fails the check below, and
  // at least past the node, so that a node ending its subtree at or before itself fails it too.
  const auto end = static_cast<std::uint32_t>(std::max<std::size_t>(
      node + std::size_t{1}, std::min<std::size_t>(nodes[node].subtree_end, nodes.size())));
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
