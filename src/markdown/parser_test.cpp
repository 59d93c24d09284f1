#include "markdown/mdast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/errors.h"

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
  EXPECT_EQ(block_ranges("> a\n> b\n\n- c\n"), (Ranges{{NodeType::Blockquote, 0, 7},
                                                       {NodeType::Paragraph, 2, 7},
                                                       {NodeType::List, 9, 12},
                                                       {NodeType::ListItem, 9, 12},
                                                       {NodeType::Paragraph, 11, 12}}));
  EXPECT_EQ(block_ranges("> a\r> b\r\r- c\r"), block_ranges("> a\n> b\n\n- c\n"));
  EXPECT_EQ(block_ranges("> a\r\n> b\r\n\r\n- c\r\n"), (Ranges{{NodeType::Blockquote, 0, 8},
                                                               {NodeType::Paragraph, 2, 8},
                                                               {NodeType::List, 12, 15},
                                                               {NodeType::ListItem, 12, 15},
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
       {{NodeType::List, 0, 8},
        {NodeType::ListItem, 0, 4},
        {NodeType::Paragraph, 2, 3},
        {NodeType::ListItem, 5, 8},
        {NodeType::Paragraph, 7, 8}}},
      // An unclosed fence runs to the end of the text, final line ending included.
      {"```\naaa\n", {{NodeType::Code, 0, 8}}},
      // Indentation belongs to the block; a fence starts at its marker.
      {"  # h\n   ```\n   x\n   ```\n", {{NodeType::Heading, 0, 5}, {NodeType::Code, 9, 24}}},
      // Definitions at the start of a paragraph, and the paragraph after them.
      {"[a]: /u\nb\n", {{NodeType::Definition, 0, 7}, {NodeType::Paragraph, 8, 9}}},
      // A fence left open by the next item nests that item's list in the list; the next item
      // of the nested list's kind goes to the outer list, which takes that kind: "1)" starts a
      // new list after it.
      {"1) a\n   ```\n1. b\n1. c\n1) d\n",
       {{NodeType::List, 0, 21},
        {NodeType::ListItem, 0, 12},
        {NodeType::Paragraph, 3, 4},
        {NodeType::Code, 8, 12},
        {NodeType::List, 12, 16},
        {NodeType::ListItem, 12, 16},
        {NodeType::Paragraph, 15, 16},
        {NodeType::ListItem, 17, 21},
        {NodeType::Paragraph, 20, 21},
        {NodeType::List, 22, 26},
        {NodeType::ListItem, 22, 26},
        {NodeType::Paragraph, 25, 26}}},
      // A last line of spaces without a line ending ends the block quote it does not continue;
      // left with nothing after the containers it continues, it keeps them all open.
      {"> a\n  ", {{NodeType::Blockquote, 0, 3}, {NodeType::Paragraph, 2, 3}}},
      {"> a\n  \n", {{NodeType::Blockquote, 0, 3}, {NodeType::Paragraph, 2, 3}}},
      {">>a\n>",
       {{NodeType::Blockquote, 0, 5}, {NodeType::Blockquote, 1, 5}, {NodeType::Paragraph, 2, 3}}},
      {"- a\n  ",
       {{NodeType::List, 0, 6}, {NodeType::ListItem, 0, 6}, {NodeType::Paragraph, 2, 3}}},
      // A NUL byte is an ordinary character.
      {std::string_view("a\0b\n", 4), {{NodeType::Paragraph, 0, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(block_ranges(c.text), c.expected) << c.text;
}

TEST(ToMdast, ReadingsOfTheReferenceWhereConstructsMix) {
  // Each a rule that the reference follows and the CommonMark appendix does not spell out.
  struct Case {
    std::string text;
    Ranges expected;
  };
  const std::string x994(994, 'x');
  const std::string x995(995, 'x');
  const std::string x998(998, 'x');
  const Case cases[] = {
      // An ordered item interrupts a paragraph only when its number is written "1".
      {"a\n01. b", {{NodeType::Paragraph, 0, 7}}},
      // A label is matched as written, container markers of its later lines included ...
      {">[a\n>b]: /u\n>\n>[a>b] [a b]",
       {{NodeType::Blockquote, 0, 26},
        {NodeType::Definition, 1, 11},
        {NodeType::Paragraph, 15, 26},
        {NodeType::LinkReference, 15, 20}}},
      // ... with no space after a first word that starts it.
      {"[a b]: /u\n\n[ab] [a\nb] [ a b]",
       {{NodeType::Definition, 0, 9},
        {NodeType::Paragraph, 11, 28},
        {NodeType::LinkReference, 11, 15},
        {NodeType::LinkReference, 16, 21}}},
      // A definition's title in parentheses may hold '(', and its destination nests
      // parentheses to any depth.
      {"[a]: b (a(b)\n[i]:c (()", {{NodeType::Definition, 0, 12}, {NodeType::Definition, 13, 22}}},
      {"[x]: " + std::string(40, '(') + "a" + std::string(40, ')') + "\n\n[x]",
       {{NodeType::Definition, 0, 86},
        {NodeType::Paragraph, 88, 91},
        {NodeType::LinkReference, 88, 91}}},
      // A definition's label holds at most 999: a tab counts the columns it spans (1,000 and
      // 999 here), line endings and the indentation after them count nothing.
      {"[" + x995 + "\tx]:u", {{NodeType::Paragraph, 0, 1001}}},
      {">[" + x994 + "\tx]:u", {{NodeType::Blockquote, 0, 1001}, {NodeType::Definition, 1, 1001}}},
      {"[" + x998 + "\n\t x]:u", {{NodeType::Definition, 0, 1006}}},
      // A closer's remaining delimiters go on to the opener whose count changed.
      {"****a**a****_",
       {{NodeType::Paragraph, 0, 13}, {NodeType::Strong, 0, 12}, {NodeType::Strong, 2, 10}}},
      // Inside a container, an underline that cannot underline is a paragraph of its own.
      {">[a]:b\n>-\n>x",
       {{NodeType::Blockquote, 0, 12},
        {NodeType::Definition, 1, 6},
        {NodeType::Paragraph, 8, 9},
        {NodeType::Paragraph, 11, 12}}},
      // HTML begun on a line that closed a container keeps out its line ending when the next
      // line closes it, and the next item stays in the list.
      {"- -\n  <pre\n- x",
       {{NodeType::List, 0, 14},
        {NodeType::ListItem, 0, 10},
        {NodeType::List, 2, 3},
        {NodeType::ListItem, 2, 3},
        {NodeType::Html, 6, 10},
        {NodeType::ListItem, 11, 14},
        {NodeType::Paragraph, 13, 14}}},
      // Items that directly follow a fence's line ending nest; the item after the chain joins
      // its first list with the marker of any list of it (here the middle one's).
      {"+ ~~~\n* ~~~\n- c\n* d",
       {{NodeType::List, 0, 19},
        {NodeType::ListItem, 0, 6},
        {NodeType::Code, 2, 6},
        {NodeType::List, 6, 15},
        {NodeType::ListItem, 6, 12},
        {NodeType::Code, 8, 12},
        {NodeType::List, 12, 15},
        {NodeType::ListItem, 12, 15},
        {NodeType::Paragraph, 14, 15},
        {NodeType::ListItem, 16, 19},
        {NodeType::Paragraph, 18, 19}}},
      // An email autolink's local part takes no '!'.
      {"<a!b@c.d> <ab@c.d>", {{NodeType::Paragraph, 0, 18}, {NodeType::Link, 10, 18}}},
      // A leading byte order mark is three columns wide on its line: a tab after it spans one
      // column (no indented code), and one after "  >" is consumed in part by the quote.
      {"\xEF\xBB\xBF\ta", {{NodeType::Paragraph, 3, 5}}},
      {"\xEF\xBB\xBF  >\t>", {{NodeType::Blockquote, 3, 8}, {NodeType::Blockquote, 6, 8}}},
      {"\xEF\xBB\xBF\n\t\ta", {{NodeType::Code, 4, 7}}},
      // A raw text element's name closed by "/>" alone on its line is a complete tag: its block
      // ends at a blank line and cannot interrupt a paragraph.
      {"<SCRIPT/>  \nb\nc", {{NodeType::Html, 0, 15}}},
      {"> a\n<pre/>",
       {{NodeType::Blockquote, 0, 3}, {NodeType::Paragraph, 2, 3}, {NodeType::Html, 4, 10}}},
      {"a\n<pre/>", {{NodeType::Paragraph, 0, 8}, {NodeType::Html, 2, 8}}},
  };
  for (const Case& c : cases) EXPECT_EQ(block_ranges(c.text), c.expected) << c.text;
}

TEST(ToMdast, AnyBytesGiveRangesWithinTheText) {
  // Invalid UTF-8 where the parser decodes characters (labels, flanking of delimiter runs, the
  // character before a line's first run), each text at the very end of its own allocation so
  // that a read past it is a heap overflow under the sanitizers.
  const std::string_view texts[] = {
      "[a\xE4]: /u\n\n[a\xE4]\n",      // label ends in a truncated sequence
      "[\x80\xBF]\n\n[\x80\xBF]: /u",  // lone continuation bytes, definition last
      "[x\xF0\x9F\x98",                // truncated four-byte sequence at the end of the text
      "*a\xC3*\xE4",                   // runs next to truncated sequences
      "\xF0\x9F*a*\n\xE4*b*\xED\xA0\x80_c_\xF4",
      "> \xBF\n*a*\n\x80\x80\x80\x80\x80**b**",
  };
  for (std::string_view text : texts) {
    auto buffer = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), buffer.get());
    const std::string_view exact(buffer.get(), text.size());
    for (const Node& n : to_mdast(exact).nodes) {
      EXPECT_LE(n.start, n.end);
      EXPECT_LE(n.end, text.size());
    }
  }
  // Invalid bytes still make a label that matches itself: the reference resolves.
  const Document doc = to_mdast("[a\xE4]: /u\n\n[a\xE4]\n");
  ASSERT_EQ(doc.nodes.size(), 4u);
  EXPECT_EQ(doc.nodes[0].kind, NodeType::Definition);
  EXPECT_EQ(doc.nodes[2].kind, NodeType::LinkReference);
}

TEST(ToMdast, RefusesATextOf4GiBBeforeReadingIt) {
  // The views reach far past their one-byte buffer: the size alone must stop the parser, since a
  // read of any byte beyond the first is an overflow under the sanitizers.
  const char buffer[1] = {'a'};
  const std::pair<std::size_t, std::string> cases[] = {
      {std::size_t{1} << 32,
       "text of 4294967296 bytes is too long: texts must be shorter than 4 GiB"},
      {(std::size_t{1} << 40) + 3,
       "text of 1099511627779 bytes is too long: texts must be shorter than 4 GiB"},
  };
  for (const auto& [size, message] : cases) {
    try {
      to_mdast(std::string_view(buffer, size));
      ADD_FAILURE() << size << " bytes parsed";
    } catch (const InternalFailure& e) {
      EXPECT_EQ(e.message(), message);
    }
  }
}

}  // namespace
}  // namespace velmic::markdown
