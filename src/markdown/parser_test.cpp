#include "markdown/mdast.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace velmic::markdown {
namespace {

using Ranges = std::vector<std::tuple<NodeType, std::uint32_t, std::uint32_t>>;

Ranges block_ranges(std::string_view text) {
  Ranges result;
  for (const Node& n : to_mdast(text).nodes) {
    if (n.kind != NodeType::Text) result.emplace_back(n.kind, n.start, n.end);
  }
  return result;
}

TEST(ToMdast, DeepNestingNeedsNoStack) {
  // 100,000 levels of block quotes and of list items, then a lazy line: the parser walks the
  // open chain with loops and releases the flat node list without recursion.
  const std::size_t depth = 100000;
  std::string quotes(depth, '>');
  quotes += " a\nb\n";
  Document q = to_mdast(quotes);
  ASSERT_EQ(q.nodes.size(), depth + 2);
  EXPECT_EQ(q.nodes[0].kind, NodeType::Blockquote);
  EXPECT_EQ(q.nodes[0].end, quotes.size() - 1);
  EXPECT_EQ(q.nodes[0].subtree_end, depth + 2);
  EXPECT_EQ(q.nodes[depth].kind, NodeType::Paragraph);

  std::string items;
  for (std::size_t i = 0; i < depth; ++i) items += "- ";
  items += "a\n";
  Document l = to_mdast(items);
  ASSERT_EQ(l.nodes.size(), 2 * depth + 2);
  EXPECT_EQ(l.nodes[2 * depth - 1].kind, NodeType::ListItem);
  EXPECT_EQ(l.nodes[2 * depth - 1].start, 2 * depth - 2);
}

TEST(ToMdast, LineEndingsGiveTheSameStructure) {
  // LF, CR and CRLF: the same blocks, offsets shifted by the longer endings.
  EXPECT_EQ(block_ranges("> a\n> b\n\n- c\n"),
            (Ranges{{NodeType::Blockquote, 0, 7}, {NodeType::Paragraph, 2, 7},
                    {NodeType::List, 9, 12}, {NodeType::ListItem, 9, 12},
                    {NodeType::Paragraph, 11, 12}}));
  EXPECT_EQ(block_ranges("> a\r> b\r\r- c\r"), block_ranges("> a\n> b\n\n- c\n"));
  EXPECT_EQ(block_ranges("> a\r\n> b\r\n\r\n- c\r\n"),
            (Ranges{{NodeType::Blockquote, 0, 8}, {NodeType::Paragraph, 2, 8},
                    {NodeType::List, 12, 15}, {NodeType::ListItem, 12, 15},
                    {NodeType::Paragraph, 14, 15}}));
}

TEST(ToMdast, PositionsOfTheReference) {
  // Cases where the reference's positions differ from other CommonMark tools.
  struct Case {
    std::string_view text;
    Ranges expected;
  };
  const Case cases[] = {
      // An item followed by a blank line and another item takes that blank line's start.
      {"- a\n\n- b\n",
       {{NodeType::List, 0, 8}, {NodeType::ListItem, 0, 4}, {NodeType::Paragraph, 2, 3},
        {NodeType::ListItem, 5, 8}, {NodeType::Paragraph, 7, 8}}},
      // An unclosed fence runs to the end of the text, final line ending included.
      {"```\naaa\n", {{NodeType::Code, 0, 8}}},
      // Indentation belongs to the block; a fence starts at its marker.
      {"  # h\n   ```\n   x\n   ```\n",
       {{NodeType::Heading, 0, 5}, {NodeType::Code, 9, 24}}},
      // Definitions at the start of a paragraph, and the paragraph after them.
      {"[a]: /u\nb\n", {{NodeType::Definition, 0, 7}, {NodeType::Paragraph, 8, 9}}},
      // A NUL byte is an ordinary character.
      {std::string_view("a\0b\n", 4), {{NodeType::Paragraph, 0, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(block_ranges(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace velmic::markdown
