#include "markdown/inline_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace velmic::markdown {
namespace {

using Expected = std::vector<std::tuple<NodeType, std::uint32_t, std::uint32_t>>;

std::vector<Node> parse(std::string_view text, std::vector<ContentLine> lines,
                        std::initializer_list<std::string_view> labels = {}) {
  DefinitionLabels definitions;
  for (std::string_view label : labels) definitions.add_normalized(normalize_label(label));
  std::vector<Node> out;
  parse_inlines(text, lines, definitions, out);
  return out;
}

Expected ranges(const std::vector<Node>& nodes) {
  Expected result;
  for (const Node& n : nodes) result.emplace_back(n.kind, n.start, n.end);
  return result;
}

// Every subtree ends within its parent's and after itself: the list is a well-formed pre-order.
void expect_well_nested(const std::vector<Node>& nodes) {
  std::vector<std::uint32_t> open;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    while (!open.empty() && nodes[open.back()].subtree_end <= i) open.pop_back();
    ASSERT_GT(nodes[i].subtree_end, i);
    if (!open.empty()) {
      ASSERT_LE(nodes[i].subtree_end, nodes[open.back()].subtree_end);
      ASSERT_GE(nodes[i].start, nodes[open.back()].start);
      ASSERT_LE(nodes[i].end, nodes[open.back()].end);
    }
    open.push_back(i);
  }
}

TEST(InlineParser, PositionsAcrossLineEndingsAndContainerPrefixes) {
  using enum NodeType;
  // A hard break ends after the whole CRLF, and the next text starts after the indentation.
  EXPECT_EQ(ranges(parse("foo  \r\n  bar", {{0, 5}, {9, 12}})),
            (Expected{{Text, 0, 3}, {Break, 3, 7}, {Text, 9, 12}}));
  // A soft break's line ending and the next line's block-quote marker lie inside the text.
  EXPECT_EQ(ranges(parse("> foo\r> *bar*", {{2, 5}, {8, 13}})),
            (Expected{{Text, 2, 6}, {Emphasis, 8, 13}, {Text, 9, 12}}));
  // After a tab that a block quote marker consumed in part, literal text starts at the last
  // space or tab before it; a character reference or another node starts where it is.
  EXPECT_EQ(ranges(parse(">\tab", {{2, 4, true}})), (Expected{{Text, 1, 4}}));
  EXPECT_EQ(ranges(parse(">\t  ab", {{2, 6, true}})), (Expected{{Text, 3, 6}}));
  EXPECT_EQ(ranges(parse(">\t&amp; &bogus;", {{2, 15, true}})), (Expected{{Text, 2, 15}}));
  EXPECT_EQ(ranges(parse(">\t&bogus;", {{2, 9, true}})), (Expected{{Text, 1, 9}}));
  EXPECT_EQ(ranges(parse(">\t*a*", {{2, 5, true}})), (Expected{{Emphasis, 2, 5}, {Text, 3, 4}}));
  EXPECT_EQ(ranges(parse("> \tab", {{3, 5}})), (Expected{{Text, 3, 5}}));
  // The offsets are those of the subtree: the last node's subtree ends the list.
  const std::vector<Node> nodes = parse("*a **b** c*", {{0, 11}});
  EXPECT_EQ(
      ranges(nodes),
      (Expected{{Emphasis, 0, 11}, {Text, 1, 3}, {Strong, 3, 8}, {Text, 5, 6}, {Text, 8, 10}}));
  EXPECT_EQ(nodes[0].subtree_end, 5u);
  EXPECT_EQ(nodes[2].subtree_end, 4u);
}

TEST(InlineParser, DelimiterRunNextToTheOtherMarker) {
  using enum NodeType;
  // The second '*' follows '_' and precedes a letter: not right-flanking, yet it closes.
  EXPECT_EQ(ranges(parse("x*y_*z", {{0, 6}})),
            (Expected{{Text, 0, 1}, {Emphasis, 1, 5}, {Text, 2, 4}, {Text, 5, 6}}));
  // At a line's start the character before a run is the document's: here the block quote
  // marker, punctuation, so the '*' before '.' may close.
  EXPECT_EQ(ranges(parse(">*a\n>*.", {{1, 3}, {5, 7}})),
            (Expected{{Emphasis, 1, 6}, {Text, 2, 4}, {Text, 6, 7}}));
}

TEST(InlineParser, ReferencesResolveOnlyAgainstDefinitions) {
  using enum NodeType;
  const std::pair<std::string_view, Expected> cases[] = {
      {"[Foo][bar] [baz][] [qux] ![\u1E9E] [nope]",
       {{LinkReference, 0, 10},
        {Text, 1, 4},
        {Text, 10, 11},
        {LinkReference, 11, 18},
        {Text, 12, 15},
        {Text, 18, 19},
        {LinkReference, 19, 24},
        {Text, 20, 23},
        {Text, 24, 25},
        {ImageReference, 25, 31},
        {Text, 31, 38}}},
      // A full reference to an unknown label is no link, and neither is the text before it.
      {"[foo][nope]", {{Text, 0, 11}}},
      // After the text, a '[' that starts no label (unclosed or blank) allows no shortcut.
      {"[foo][ x", {{Text, 0, 8}}},
      {"[foo][ ]", {{Text, 0, 8}}},
      // A failed inline resource falls back to the shortcut reference.
      {"[foo](a b c)", {{LinkReference, 0, 5}, {Text, 1, 4}, {Text, 5, 12}}},
      // The link text may not hold a bracket to be a label; the inner one links instead.
      {"[x [foo]]", {{Text, 0, 3}, {LinkReference, 3, 8}, {Text, 4, 7}, {Text, 8, 9}}},
      // An unescaped '(' inside a parenthesised title does not end the resource.
      {"[a](/u (t(t))", {{Link, 0, 13}, {Text, 1, 2}}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ranges(parse(text, {{0, static_cast<std::uint32_t>(text.size())}},
                           {"BAR", "baz", "Qux", "ss", "foo"})),
              expected)
        << text;
  }
}

TEST(InlineParser, LabelsHoldAtMost999BytesBesidesLineEndings) {
  using enum NodeType;
  const std::string a999(999, 'a');
  const std::string split = a999.substr(0, 500) + "\n" + a999.substr(500);
  // {label, the definition it names}: 999 bytes, and 999 bytes plus a line ending.
  for (const auto& [label, defined] :
       {std::pair{a999, a999}, std::pair{split, a999.substr(0, 500) + " " + a999.substr(500)}}) {
    const std::string text = "[x][" + label + "]";
    const auto size = static_cast<std::uint32_t>(text.size());
    EXPECT_EQ(ranges(parse(text, {{0, size}}, {defined, defined + "a"})),
              (Expected{{LinkReference, 0, size}, {Text, 1, 2}}));
    // One byte more is no label, so "[x]" stays text; the bracketed text that follows is then
    // a shortcut reference of its own (a link text has no length limit).
    const std::string longer = "[x][" + label + "a]";
    EXPECT_EQ(ranges(parse(longer, {{0, size + 1}}, {defined, defined + "a"})),
              (Expected{{Text, 0, 3}, {LinkReference, 3, size + 1}, {Text, 4, size}}));
  }
}

// Inputs whose nesting or repetition defeats naive parsers; each must finish quickly and give a
// well-nested list (any recursion on their depth would overflow the stack).
TEST(InlineParser, PathologicalInputsStayWellFormed) {
  const std::size_t n = 100000;
  auto repeat = [](std::string_view piece, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s += piece;
    return s;
  };
  const std::string inputs[] = {
      repeat("*", n) + "a" + repeat("*", n),
      repeat("*a ", n) + repeat("_b ", n),
      repeat("a* ", n),
      repeat("[", n) + "a" + repeat("]", n),
      repeat("[", n) + "a" + repeat("](b)", n),
      repeat("[ (](", n),
      repeat("![[]()", n),
      repeat("`", n / 2) + repeat("a`` ", n / 4),
      repeat("<!-- ", n),
      repeat("*a **a ", n),
  };
  for (const std::string& text : inputs) {
    const std::vector<Node> nodes = parse(text, {{0, static_cast<std::uint32_t>(text.size())}});
    expect_well_nested(nodes);
  }
}

}  // namespace
}  // namespace velmic::markdown
