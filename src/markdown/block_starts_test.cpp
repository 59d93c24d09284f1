/*
 * Table-driven tests of the line-start scanners. Each case gives the rest of a line and the
 * expected result. An ATX heading is checked by the substring its offsets select, and a list
 * marker field by field. The thematic break test runs one scanner over substrings of a single
 * buffer, so where a line's start falls relative to the remembered failure decides each result.
 */
#include "markdown/block_starts.h"

#include <gtest/gtest.h>

#include <string>

namespace velmic::markdown {
namespace {

TEST(BlockStarts, AtxHeadingContent) {
  struct Case {
    std::string_view rest;
    bool heading;
    std::string_view content;
  };
  const Case cases[] = {
      {"# a", true, "a"},
      {"# #a", true, "a"},         // a '#' run that starts a word is no content
      {"# ## a b", true, "a b"},   // neither is a word of '#' only before the first other word
      {"# a ## ##", true, "a"},    // nor words of '#' only after the last
      {"# a #b #", true, "a #b"},  // '#' inside a word, or between words, is content
      {"###### a", true, "a"},
      {"## ", true, ""},
      {"#\ta", true, "a"},
      {"####### a", false, ""},  // seven
      {"#a", false, ""},         // no space after the sequence
  };
  for (const Case& c : cases) {
    const std::optional<AtxHeading> heading = scan_atx_heading(c.rest);
    // ASSERT ends the whole test on a mismatch, so the dereferences below never see an empty
    // optional.
    ASSERT_EQ(heading.has_value(), c.heading) << c.rest;
    if (!heading) continue;
    // "## " gives start and end both 3, past the trailing space, so the expected content is empty.
    EXPECT_EQ(c.rest.substr(heading->content_start, heading->content_end - heading->content_start),
              c.content)
        << c.rest;
  }
}

TEST(BlockStarts, ListMarkers) {
  struct Case {
    std::string_view rest;
    bool marker;
    std::uint32_t end;
    char kind;
    bool blank_after;
    bool may_interrupt;
  };
  const Case cases[] = {
      {"- a", true, 1, '-', false, true},
      {"*", true, 1, '*', true, true},
      {"+ \t", true, 1, '+', true, true},
      {"1. a", true, 2, '.', false, true},
      {"07) a", true, 3, ')', false, false},
      {"01. a", true, 3, '.', false, false},  // only "1" itself may interrupt a paragraph
      {"2) a", true, 2, ')', false, false},
      {"123456789. a", true, 10, '.', false, false},
      {"1234567890. a", false, 0, 0, false, false},  // ten digits
      {"-a", false, 0, 0, false, false},
      {"1.a", false, 0, 0, false, false},
      {"1", false, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    const std::optional<ListMarker> marker = scan_list_marker(c.rest);
    ASSERT_EQ(marker.has_value(), c.marker) << c.rest;
    if (!marker) continue;
    EXPECT_EQ(marker->end, c.end) << c.rest;
    EXPECT_EQ(marker->marker, c.kind) << c.rest;
    EXPECT_EQ(marker->blank_after, c.blank_after) << c.rest;
    EXPECT_EQ(marker->may_interrupt, c.may_interrupt) << c.rest;
  }
}

TEST(BlockStarts, ThematicBreaksRememberWhereTheyFailedOnTheirLine) {
  // "- - x": every start before the 'x' fails there; a line after it is read afresh.
  const std::string text = "- - x\n- - -";
  const std::string_view all(text);
  ThematicBreakScanner scanner;
  // Fails at the 'x', offset 4 of the buffer, and the scanner remembers that byte.
  EXPECT_FALSE(scanner.matches(all.substr(0, 5)));
  // "- x" starts at offset 2, before the remembered byte, and is rejected without a scan.
  EXPECT_FALSE(scanner.matches(all.substr(2, 3)));
  // This start at offset 6, on the next line, lies past the remembered byte, so it is read afresh.
  EXPECT_TRUE(scanner.matches(all.substr(6, 5)));
  EXPECT_TRUE(scanner.matches("***"));
  EXPECT_TRUE(scanner.matches("_ _\t_  "));
  // Two '*' reach the end of rest, so this failure is not remembered; "*-*" stops at '-' and is.
  EXPECT_FALSE(scanner.matches("**"));
  EXPECT_FALSE(scanner.matches("*-*"));
}

TEST(BlockStarts, UndecidedAtTheEndOfTheText) {
  struct Case {
    std::string_view rest;
    bool undecided;
  };
  // Some cases are undecided only while more bytes could change the reading. "<div" and "<pre" are
  // undecided, but a following space decides both: "<div " starts a block and "<pre " starts raw
  // text. "</b>" stays undecided because spaces may still follow, and "</b> x" fails. "<?" is
  // already an instruction.
  const Case cases[] = {
      {"`", true},        {"~~", true},         {"```", false},       {"``a", false},
      {"**", true},       {"- -", true},        {"_ _ ", true},       {"***", false},
      {"**a", false},     {"<", true},          {"<!", true},         {"<!-", true},
      {"<!--", false},    {"<![CD", true},      {"<![CDATA[", false}, {"<![X", false},
      {"<?", false},      {"</", true},         {"</b", true},        {"</b  ", true},
      {"</b>", true},     {"</b> x", false},    {"<span", true},      {"<span a='x", true},
      {"<span a=", true}, {"<span a=>", false}, {"<div", true},       {"<div ", false},
      {"<div/", true},    {"<div/>", false},    {"<pre", true},       {"<pre ", false},
      {"<1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(undecided_at_text_end(c.rest), c.undecided) << c.rest;
}

}  // namespace
}  // namespace velmic::markdown
