/*
 * Table-driven checks of html_block_start cover each opener kind and how may_be_complete and
 * trailing text decide whether a line is Complete or None. Direct checks confirm that a CDATA line
 * ends where an even run of ']' is followed by '>'.
 */
#include "markdown/html_block.h"

#include <gtest/gtest.h>

namespace velmic::markdown {
namespace {

TEST(HtmlBlock, KindsByOpener) {
  struct Case {
    std::string_view line;
    bool may_be_complete;
    HtmlBlockKind kind;
  };
  // The two '<span>' rows show that may_be_complete alone turns Complete into None, and '<span> x'
  // shows that text after the tag rules Complete out even when it is allowed.
  const Case cases[] = {
      {"<pre>", true, HtmlBlockKind::Raw},
      {"<!-- x", true, HtmlBlockKind::Comment},
      {"<?php", true, HtmlBlockKind::Instruction},
      {"<!DOCTYPE html>", true, HtmlBlockKind::Declaration},
      {"<![CDATA[", true, HtmlBlockKind::Cdata},
      {"<div class=x>", false, HtmlBlockKind::Basic},
      {"<span>", true, HtmlBlockKind::Complete},
      {"<span>", false, HtmlBlockKind::None},  // cannot interrupt a paragraph
      {"<span> x", true, HtmlBlockKind::None},
      // A raw text element's name opens its raw block only before a space, a tab, '>' or the
      // line's end; before "/>" it is a complete tag.
      {"<pre/>", true, HtmlBlockKind::Complete},
      {"<TEXTAREA/> \t", true, HtmlBlockKind::Complete},
      {"<pre/>", false, HtmlBlockKind::None},
      {"<pre />", false, HtmlBlockKind::Raw},
      {"<pre/ >", true, HtmlBlockKind::None},
      {"<pre/>x", true, HtmlBlockKind::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(html_block_start(c.line, c.may_be_complete), c.kind) << c.line;
  }
}

// 'a]]]>' fails while 'a]]>' and 'a]]]]>' pass, so the run of brackets before '>' must have even
// length. The fifth case shows that a later ']]>' on the same line still ends the block, and 'a]
// ]>' shows the brackets must be adjacent.
TEST(HtmlBlock, CdataEndsAtAnEvenRunOfBrackets) {
  EXPECT_TRUE(html_block_line_ends(HtmlBlockKind::Cdata, "<![CDATA[]]>"));
  EXPECT_TRUE(html_block_line_ends(HtmlBlockKind::Cdata, "a]]>"));
  EXPECT_FALSE(html_block_line_ends(HtmlBlockKind::Cdata, "a]]]>"));
  EXPECT_TRUE(html_block_line_ends(HtmlBlockKind::Cdata, "a]]]]>"));
  EXPECT_TRUE(html_block_line_ends(HtmlBlockKind::Cdata, "a]]]> b]]>"));
  EXPECT_FALSE(html_block_line_ends(HtmlBlockKind::Cdata, "a] ]>"));
}

}  // namespace
}  // namespace velmic::markdown
