/*
 * Tests MdParser at two levels: parse, which runs the Markdown layer and then the word and
 * sentence scans, and visit_node, which is fed hand-built flat trees. The scan tests use fixed
 * tables and random texts, and compare the random ones with byte-by-byte restatements of the scan
 * rules. Their lengths sit near 64-byte chunk boundaries. The walk tests build Document node lists
 * whose subtree_end values encode the nesting, call visit_node on chosen roots, and read the
 * per-kind lists back through list_of, some only after deduplicate_ranges has merged nested ranges
 * of one kind.
 */
#include "md_parser/md_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "core/errors.h"

namespace velmic::md_parser {
namespace {

using Ranges = std::vector<ByteRange>;

// Indexes the per-kind lists by the enum's underlying value, the same way parse and visit_node
// fill them.
const Ranges& list_of(const NodeRanges& ranges, NodeType type) {
  return ranges.ranges_by_type[static_cast<std::size_t>(type)];
}

TEST(MdParserScan, WordsAndSentences) {
  struct Case {
    std::string text;
    Ranges words, sentences;
  };
  // For "Wait... what?!": '.' at 4 gives {0,5} and the next start 6; '.' at 5 gives {6,6}; '.' at
  // 6 gives {7,7}; '?' at 12 gives {8,13}; '!' at 13 gives {14,14} and start 15, which is past
  // length 14, so there is no tail. Adjacent terminators thus make empty ranges, and "  \n " has
  // no words but one sentence {0,4}.
  const Case cases[] = {
      {"Hello world. How are you? Fine!",
       {{0, 5}, {6, 12}, {13, 16}, {17, 20}, {21, 25}, {26, 31}},
       {{0, 12}, {13, 25}, {26, 31}}},
      {"Wait... what?!", {{0, 7}, {8, 14}}, {{0, 5}, {6, 6}, {7, 7}, {8, 13}, {14, 14}}},
      {"A.B.", {{0, 4}}, {{0, 2}, {3, 4}}},
      {"3.14 is pi", {{0, 4}, {5, 7}, {8, 10}}, {{0, 2}, {3, 10}}},
      {"# Title\n\nSome *text*.", {{0, 1}, {2, 7}, {9, 13}, {14, 21}}, {{0, 21}}},
      {"  \n ", {}, {{0, 4}}},
      {"no terminator here", {{0, 2}, {3, 13}, {14, 18}}, {{0, 18}}},
      {"End.", {{0, 4}}, {{0, 4}}},
      {"...", {{0, 3}}, {{0, 1}, {2, 2}, {3, 3}}},
      // The byte after a terminator is skipped even when it starts a two-byte character.
      {"a.\xC3\xA9", {{0, 4}}, {{0, 2}, {3, 4}}},
      {"Is it? Yes", {{0, 2}, {3, 6}, {7, 10}}, {{0, 6}, {7, 10}}},
      // Only the five ASCII blanks separate words; only '.', '!' and '?' end sentences.
      {"a\x0B"
       "b\xC2\xA0"
       "c\t\f\r\nd",
       {{0, 6}, {10, 11}},
       {{0, 11}}},
      {"\xE3\x80\x82 x", {{0, 3}, {4, 5}}, {{0, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const NodeRanges ranges = MdParser::parse(c.text);
    EXPECT_EQ(list_of(ranges, NodeType::Word), c.words);
    EXPECT_EQ(list_of(ranges, NodeType::Sentence), c.sentences);
    // No case yields a Root range, even though Root is a kind that carries children.
    EXPECT_TRUE(list_of(ranges, NodeType::Root).empty());
  }
}

// The scans as stated, byte by byte.
Ranges reference_words(const std::string& text) {
  // Skips separators one at a time, then takes the maximal run of other bytes as one word, ending
  // it at a separator or at the text's end.
  Ranges words;
  const auto separator = [](char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
  };
  for (std::uint32_t i = 0; i < text.size();) {
    if (separator(text[i])) {
      ++i;
      continue;
    }
    const std::uint32_t start = i;
    while (i < text.size() && !separator(text[i])) ++i;
    words.push_back({start, i});
  }
  return words;
}

Ranges reference_sentences(const std::string& text) {
  Ranges sentences;
  std::uint32_t start = 0;
  for (std::uint32_t p = 0; p < text.size(); ++p) {
    if (text[p] == '.' || text[p] == '!' || text[p] == '?') {
      sentences.push_back({start, p + 1});
      // The skipped byte may be another terminator, and start may pass text.size(), which the
      // final check treats as no tail.
      start = p + 2;
    }
  }
  if (start < text.size()) sentences.push_back({start, static_cast<std::uint32_t>(text.size())});
  return sentences;
}

TEST(MdParserScan, MatchesAByteByByteScanAcrossChunkBoundaries) {
  // The seed is fixed, so every run sees the same 2000 texts and a failure reproduces.
  std::mt19937 random(5);
  const std::string alphabet[] = {"a", "b", " ", "\t",       "\n",           "\r", "\f", "\v",
                                  ".", "!", "?", "\xC3\xA9", "\xE3\x80\x82", "#",  "*",  "\x00"};
  // Every fourth round aims at 0 to 69 bytes; the others aim within two bytes of 64, 128, 192 or
  // 256.
  for (int round = 0; round < 2000; ++round) {
    // Lengths near multiples of 64, where the scans change chunks.
    const std::size_t target =
        round % 4 == 0 ? random() % 70 : 64 * (1 + random() % 4) + random() % 5 - 2;
    // The piece index stays below runs * 5, so runs of 1 draw only letters and blanks, with no
    // terminator, and test the tail sentence alone.
    const std::size_t runs = 1 + random() % 3;
    std::string text;
    // A multi-byte piece can overshoot the target by up to two bytes, which moves where the text
    // ends relative to a chunk boundary.
    while (text.size() < target) {
      const std::string& piece = alphabet[random() % (runs * 5)];
      text += piece;
    }
    SCOPED_TRACE(testing::PrintToString(text));
    const NodeRanges ranges = MdParser::parse(text);
    // ASSERT ends the loop at the first mismatch, and the trace shows the text that caused it.
    ASSERT_EQ(list_of(ranges, NodeType::Word), reference_words(text));
    ASSERT_EQ(list_of(ranges, NodeType::Sentence), reference_sentences(text));
  }
}

TEST(MdParserScan, EmptyTextGivesThirtySixEmptyLists) {
  const NodeRanges ranges = MdParser::parse("");
  // With no bytes, neither scan loop runs, and start 0 is not below length 0, so no sentence is
  // added.
  for (const auto& list : ranges.ranges_by_type) EXPECT_TRUE(list.empty());
}

TEST(MdParserParse, RecordsTheTreeOfTheText) {
  using enum NodeType;
  const NodeRanges ranges = MdParser::parse("# Title\n\nSome *text*.");
  EXPECT_EQ(list_of(ranges, Heading), (Ranges{{0, 7}}));
  EXPECT_EQ(list_of(ranges, Paragraph), (Ranges{{9, 21}}));
  EXPECT_EQ(list_of(ranges, Emphasis), (Ranges{{14, 20}}));
  // Text ranges leave out the markup: the "# " before Title and the asterisks at 14 and 19.
  EXPECT_EQ(list_of(ranges, Text), (Ranges{{2, 7}, {9, 14}, {15, 19}, {20, 21}}));
  EXPECT_TRUE(list_of(ranges, Root).empty());
}

TEST(MdParserParse, DeeplyNestedContainers) {
  constexpr std::size_t kDepth = 20000;
  const NodeRanges quotes = MdParser::parse(std::string(kDepth, '>') + " x");
  // The quotes start at 0, 1, 2 and onward and all end at kDepth + 2; deduplication merges these
  // nested ranges into one.
  EXPECT_EQ(list_of(quotes, NodeType::Blockquote), (Ranges{{0, kDepth + 2}}));
  std::string items;
  for (std::size_t i = 0; i < kDepth; ++i) items += "- ";
  const NodeRanges lists = MdParser::parse(items + "x");
  EXPECT_EQ(list_of(lists, NodeType::List), (Ranges{{0, 2 * kDepth + 1}}));
  EXPECT_EQ(list_of(lists, NodeType::ListItem), (Ranges{{0, 2 * kDepth + 1}}));
}

// Only CommonMark is parsed: tables, footnotes, strikethrough, math, frontmatter and MDX syntax
// are plain text, so the lists of their kinds stay empty.
TEST(MdParserParse, ExtensionSyntaxGivesNoExtensionKinds) {
  using enum NodeType;
  const std::string text =
      "---\ntitle: x\n---\n\n+++\na = 1\n+++\n\n"
      "| a | b |\n| - | - |\n| 1 | 2 |\n\n"
      "Text[^1] with ~~strike~~ ~one~, $x$ and $$y$$, {1 + 1} and <Box a={1}>b</Box>.\n\n"
      "[^1]: A footnote.\n\n$$\nz\n$$\n\nimport a from 'b'\nexport const c = 1\n\n{2}\n";
  const NodeRanges ranges = MdParser::parse(text);
  for (NodeType kind : {Root, FootnoteDefinition, MdxJsxFlowElement, MdxjsEsm, Toml, Yaml,
                        InlineMath, Delete, MdxTextExpression, FootnoteReference, MdxJsxTextElement,
                        Math, MdxFlowExpression, Table, TableRow, TableCell}) {
    EXPECT_TRUE(list_of(ranges, kind).empty()) << static_cast<int>(kind);
  }
  // The pipe table is one paragraph of its three lines, and the frontmatter a thematic break
  // and a setext heading.
  const Ranges& paragraphs = list_of(ranges, Paragraph);
  // {33, 62} covers the three 10-byte table lines without the last line ending.
  EXPECT_NE(std::find(paragraphs.begin(), paragraphs.end(), ByteRange{33, 62}), paragraphs.end());
  EXPECT_EQ(list_of(ranges, ThematicBreak).front(), (ByteRange{0, 3}));
  // {4, 16} is "title: x" with its "---" underline; the opening "---" is the thematic break at {0,
  // 3}.
  EXPECT_EQ(list_of(ranges, Heading).front(), (ByteRange{4, 16}));
}

markdown::Node node(NodeType kind, std::uint32_t start, std::uint32_t end,
                    std::uint32_t subtree_end) {
  // Aggregate order of Node: kind, start, end, subtree_end.
  return {kind, start, end, subtree_end};
}

TEST(MdParserWalk, RecordsEveryNodeAndMergesNestedRangesOfOneKind) {
  // > > *a* **b**
  //
  // - x
  //   - y
  using enum NodeType;
  markdown::Document document;
  document.nodes = {
      node(Blockquote, 0, 13, 7),   // 0
      node(Blockquote, 2, 13, 7),   // 1
      node(Paragraph, 4, 13, 7),    // 2
      node(Emphasis, 4, 7, 5),      // 3
      node(Text, 5, 6, 5),          // 4
      node(Strong, 8, 13, 7),       // 5
      node(Text, 10, 11, 7),        // 6
      node(List, 15, 26, 15),       // 7
      node(ListItem, 15, 26, 15),   // 8
      node(Paragraph, 17, 18, 11),  // 9
      node(Text, 17, 18, 11),       // 10
      node(List, 21, 26, 15),       // 11
      node(ListItem, 21, 26, 15),   // 12
      node(Paragraph, 25, 26, 15),  // 13
      node(Text, 25, 26, 15),       // 14
  };
  NodeRanges ranges = NodeRanges::new_();
  // The walk from 0 stops at node 0's subtree_end of 7, so the list at 7 is not visited yet and
  // the List list stays empty.
  MdParser::visit_node(document, 0, ranges);
  // Pre-order: the outer quote before the inner one, the paragraph before its inlines.
  EXPECT_EQ(list_of(ranges, Blockquote), (Ranges{{0, 13}, {2, 13}}));
  EXPECT_EQ(list_of(ranges, Text), (Ranges{{5, 6}, {10, 11}}));
  EXPECT_TRUE(list_of(ranges, List).empty());

  MdParser::visit_node(document, 7, ranges);
  EXPECT_EQ(list_of(ranges, Paragraph), (Ranges{{4, 13}, {17, 18}, {25, 26}}));
  // Nested ranges of one kind collapse here: quotes {0,13} and {2,13} become {0,13}, and lists
  // {15,26} and {21,26} become {15,26}.
  ranges.deduplicate_ranges();
  EXPECT_EQ(list_of(ranges, Blockquote), (Ranges{{0, 13}}));
  EXPECT_EQ(list_of(ranges, List), (Ranges{{15, 26}}));
  EXPECT_EQ(list_of(ranges, ListItem), (Ranges{{15, 26}}));
  EXPECT_EQ(list_of(ranges, Emphasis), (Ranges{{4, 7}}));
  EXPECT_EQ(list_of(ranges, Strong), (Ranges{{8, 13}}));
}

TEST(MdParserWalk, LooksForNoChildrenUnderLeafKinds) {
  using enum NodeType;
  markdown::Document document;
  // A code block claiming a descendant: leaves are recorded, and nothing below them.
  document.nodes = {node(Code, 0, 9, 2), node(Text, 4, 5, 2), node(Html, 10, 12, 3)};
  NodeRanges ranges = NodeRanges::new_();
  // Code does not carry children, so the walk jumps from 0 straight to its subtree_end of 2, and
  // the Text at 1 is never recorded.
  MdParser::visit_node(document, 0, ranges);
  MdParser::visit_node(document, 2, ranges);
  EXPECT_EQ(list_of(ranges, Code), (Ranges{{0, 9}}));
  EXPECT_EQ(list_of(ranges, Html), (Ranges{{10, 12}}));
  EXPECT_TRUE(list_of(ranges, Text).empty());
}

TEST(MdParserWalk, DeepNestingNeedsNoStack) {
  constexpr std::uint32_t kDepth = 200000;
  markdown::Document document;
  for (std::uint32_t i = 0; i < kDepth; ++i) {
    document.nodes.push_back(node(NodeType::Blockquote, 2 * i, 2 * kDepth, kDepth));
  }
  NodeRanges ranges = NodeRanges::new_();
  // Every node is a Blockquote, a kind that carries children, so one loop steps through all
  // 200,000 nodes one at a time.
  MdParser::visit_node(document, 0, ranges);
  EXPECT_EQ(list_of(ranges, NodeType::Blockquote).size(), kDepth);
  ranges.deduplicate_ranges();
  EXPECT_EQ(list_of(ranges, NodeType::Blockquote), (Ranges{{0, 2 * kDepth}}));
}

TEST(MdParserWalk, MalformedSubtreeEndIsAnInternalFailure) {
  markdown::Document document;
  NodeRanges ranges = NodeRanges::new_();
  // A descendant ending its subtree before itself, a node ending its own subtree at or before
  // itself (which would send the walk over the root's children round in circles), and a subtree
  // reaching past the list.
  const std::vector<markdown::Node> malformed[] = {
      {node(NodeType::Paragraph, 0, 3, 2), node(NodeType::Text, 0, 3, 1)},
      {node(NodeType::Paragraph, 0, 3, 0)},
      {node(NodeType::Html, 0, 3, 0)},
      {node(NodeType::Paragraph, 0, 3, 3), node(NodeType::Text, 0, 3, 2)},
  };
  // For a lone Paragraph ending at 0, end is max(1, min(0, 1)) = 1, and 0 <= 0 fails the check. In
  // the last case end is min(3, 2) = 2, and node 0's 3 > 2 fails it. Ranges from earlier cases
  // stay in the list; only the throw is checked.
  for (const std::vector<markdown::Node>& nodes : malformed) {
    document.nodes = nodes;
    EXPECT_THROW(MdParser::visit_node(document, 0, ranges), InternalFailure);
  }
}

}  // namespace
}  // namespace velmic::md_parser
