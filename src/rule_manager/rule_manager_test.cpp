/*
 * Checks build_punishment_vector against hand-computed rows and against reference_rows, a literal
 * walk that adds each rule's on and off shapes over its ranges and the gaps between them.
 * breakdown_of runs each case with and without the breakdown, since punishments must match in both
 * modes. Small cases pin the default rules, per-gap counting, wrapping sums, rule order and rules
 * naming no node type. Random, long and document-shaped cases compare the whole breakdown with the
 * reference walk. The last cases require an InternalFailure for ranges past the text or out of
 * order.
 */
#include "rule_manager/rule_manager.h"

#include <gtest/gtest.h>

#include <random>

#include "core/errors.h"

namespace velmic::rule_manager {
namespace {

using md_parser::ByteRange;
using md_parser::NodeRanges;
using punishments::const_punishment;
using punishments::inverse_triangular_punishment;
using punishments::linear_punishment;
using punishments::reverse_linear_punishment;
using punishments::triangular_punishment;
using rules::DEFAULT_RULES;
using rules::Rule;
using Values = std::vector<std::uint64_t>;
using Rows = std::vector<Values>;

// Two rows of this scale at one byte add to 2^64, which wraps to 0 in the sum.
constexpr std::uint64_t kTwo63 = std::uint64_t{1} << 63;

// Starts from NodeRanges::new_() and replaces the list of each named type; if a type is named
// twice, the later list wins.
NodeRanges ranges_with(std::initializer_list<std::pair<NodeType, std::vector<ByteRange>>> lists) {
  NodeRanges ranges = NodeRanges::new_();
  for (const auto& [type, list] : lists)
    ranges.ranges_by_type[static_cast<std::size_t>(type)] = list;
  return ranges;
}

Rule rule(NodeType type, punishments::PunishmentFunction on, std::uint64_t on_scale,
          punishments::PunishmentFunction off, std::uint64_t off_scale) {
  return {static_cast<std::uint8_t>(type), on, on_scale, off, off_scale};
}

// Builds with and without the breakdown, checks that both give the same punishments and
// returns the breakdown.
Rows breakdown_of(const NodeRanges& ranges, std::uint64_t text_len,
                  std::optional<std::span<const Rule>> rules, const Values& expected_sum) {
  PunishmentVector with = RuleManager::build_punishment_vector(ranges, text_len, rules, true);
  const PunishmentVector without =
      RuleManager::build_punishment_vector(ranges, text_len, rules, false);
  EXPECT_EQ(with.punishments, expected_sum);
  EXPECT_EQ(without.punishments, expected_sum);
  EXPECT_FALSE(without.punishment_breakdown.has_value());
  EXPECT_TRUE(with.punishment_breakdown.has_value());
  // value_or keeps a missing breakdown, already reported above, from throwing bad_optional_access.
  return with.punishment_breakdown.value_or(Rows{});
}

TEST(RuleManager, DefaultRulesOnAOneLineParagraph) {
  const NodeRanges ranges = ranges_with({{NodeType::Paragraph, {{0, 12}}},
                                         {NodeType::Text, {{0, 12}}},
                                         {NodeType::Word, {{0, 5}, {6, 12}}},
                                         {NodeType::Sentence, {{0, 12}}}});
  // Byte 0 sums rows 0, 1, 2, 5 and 6: 50 + 50 + 50 + 150 + 100 = 400; byte 5, the space between
  // the words, gets 50 + 5 + 45 + 0 + 100 = 200.
  const Rows rows = breakdown_of(ranges, 12, std::nullopt,
                                 {400, 390, 380, 370, 360, 200, 349, 357, 365, 373, 381, 389});
  ASSERT_EQ(rows.size(), 13u);
  // Rules whose node type has no ranges here and whose off scale is 0 keep all-zero rows.
  Rows expected(13, Values(12, 0));
  expected[0] = Values(12, 50);
  // The inverse triangle over 12 bytes falls by 9 from 50 to 5, then rises back in mirror order.
  expected[1] = {50, 41, 32, 23, 14, 5, 5, 14, 23, 32, 41, 50};
  // With no headings the whole text is one off gap, so the reverse-linear shape falls from 50 by
  // one per byte.
  expected[2] = {50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39};
  expected[5] = {150, 150, 150, 150, 150, 0, 150, 150, 150, 150, 150, 150};
  expected[6] = Values(12, 100);
  EXPECT_EQ(rows, expected);
}

TEST(RuleManager, SegmentWalk) {
  const Rule heading = DEFAULT_RULES[2];
  Values falling(55, 0);
  for (std::uint64_t i = 0; i < 50; ++i) falling[i] = 50 - i;
  // The first 50 bytes fall from 50 to 1 and the last 5 stay 0, although the off scale is 0.
  EXPECT_EQ(breakdown_of(NodeRanges::new_(), 55, std::span(&heading, 1), falling), Rows{falling});

  // Every gap counts from its own start; an empty range splits its gap in two.
  const Rule emphasis[] = {rule(NodeType::Emphasis, const_punishment, 7, linear_punishment, 0)};
  struct Case {
    std::vector<ByteRange> list;
    std::uint64_t text_len;
    Values row;
  };
  // First case: the gaps [0,2), [4,6) and [7,10) count 1,2 / 1,2 / 1,2,3 under the linear shape,
  // while the ranges [2,4) and [6,7) give 7. In the fifth, the empty range at 4 equals the text
  // length, so no trailing gap follows.
  const Case cases[] = {
      {{{2, 4}, {6, 7}}, 10, {1, 2, 7, 7, 1, 2, 7, 1, 2, 3}},
      {{{3, 3}}, 6, {1, 2, 3, 1, 2, 3}},
      {{}, 4, {1, 2, 3, 4}},
      {{{0, 3}}, 3, {7, 7, 7}},
      {{{0, 0}, {2, 2}, {4, 4}}, 4, {1, 2, 1, 2}},
      {{{1, 4}}, 6, {1, 7, 7, 7, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.size());
    const NodeRanges ranges = ranges_with({{NodeType::Emphasis, c.list}});
    EXPECT_EQ(breakdown_of(ranges, c.text_len, emphasis, c.row), Rows{c.row});
  }
}

TEST(RuleManager, SumsWrap) {
  const Rule paragraph[] = {
      rule(NodeType::Paragraph, const_punishment, kTwo63, const_punishment, 0),
      rule(NodeType::Paragraph, const_punishment, kTwo63, const_punishment, 5),
  };
  const NodeRanges ranges = ranges_with({{NodeType::Paragraph, {{0, 2}}}});
  // Bytes 0 and 1 carry 2^63 in both rows and sum to 0; byte 2 is an off gap, where const gives
  // each row its off scale, 0 and 5.
  EXPECT_EQ(breakdown_of(ranges, 3, paragraph, {0, 0, 5}),
            (Rows{{kTwo63, kTwo63, 0}, {kTwo63, kTwo63, 5}}));
}

TEST(RuleManager, EmptyTextAndEmptyRuleList) {
  // An empty text still gives one empty row per default rule.
  EXPECT_EQ(breakdown_of(NodeRanges::new_(), 0, std::nullopt, {}), Rows(13));
  const NodeRanges ranges = ranges_with({{NodeType::Word, {{0, 3}}}});
  // An empty rule span gives no rows and an all-zero sum of the text length.
  EXPECT_EQ(breakdown_of(ranges, 4, std::span<const Rule>(), Values(4, 0)), Rows{});
}

TEST(RuleManager, RowsFollowRuleOrder) {
  const Rule rules[] = {
      rule(NodeType::Word, const_punishment, 3, const_punishment, 0),
      rule(NodeType::Paragraph, const_punishment, 10, const_punishment, 0),
      rule(NodeType::Word, const_punishment, 3, const_punishment, 0),
  };
  const NodeRanges ranges =
      ranges_with({{NodeType::Paragraph, {{0, 3}}}, {NodeType::Word, {{1, 2}}}});
  // A rule listed twice yields two equal rows; byte 1 sums 3 + 10 + 3 = 16.
  EXPECT_EQ(breakdown_of(ranges, 3, rules, {10, 16, 10}),
            (Rows{{0, 3, 0}, {10, 10, 10}, {0, 3, 0}}));
}

TEST(RuleManager, RuleOfNoNodeTypeGivesZeros) {
  Rule rules[] = {rule(NodeType::Word, const_punishment, 3, const_punishment, 1),
                  rule(NodeType::Word, const_punishment, 5, const_punishment, 6)};
  // 36 is taken as no node type, so its row stays zero even at bytes where its off scale 6 would
  // apply.
  rules[1].nodetype = 36;
  const NodeRanges ranges = ranges_with({{NodeType::Word, {{1, 2}}}});
  EXPECT_EQ(breakdown_of(ranges, 3, rules, {1, 3, 1}), (Rows{{1, 3, 1}, {0, 0, 0}}));
}

TEST(RuleManager, RangeBeyondTheTextIsAnInternalFailure) {
  const Rule word[] = {rule(NodeType::Word, const_punishment, 1, const_punishment, 0)};
  // Each list has a range ending past byte 5, even the empty range at 7; both modes must throw.
  for (const std::vector<ByteRange>& list :
       {std::vector<ByteRange>{{2, 6}}, std::vector<ByteRange>{{6, 7}},
        std::vector<ByteRange>{{0, 1}, {7, 7}}}) {
    const NodeRanges ranges = ranges_with({{NodeType::Word, list}});
    for (bool return_vectors : {false, true}) {
      try {
        RuleManager::build_punishment_vector(ranges, 5, word, return_vectors);
        ADD_FAILURE() << "no failure";
      } catch (const InternalFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("out of range for slice of length 5"),
                  std::string::npos);
      }
    }
  }
}

// Every row position is the sum of the segments covering it, each segment's values from a fresh
// list of zeros: the walk exactly as described, without shortcuts. Returns the rows.
Rows reference_rows(const NodeRanges& ranges, std::uint64_t text_len, std::span<const Rule> rules) {
  Rows rows;
  for (const Rule& r : rules) {
    Values& row = rows.emplace_back(text_len, 0);
    // Like the builder, a rule whose node type is out of range keeps a zero row, off gaps
    // included.
    if (r.nodetype >= kNodeTypeCount) continue;
    auto add = [&](punishments::PunishmentFunction shape, std::uint64_t scale, std::uint64_t a,
                   std::uint64_t b) {
      // Each segment fills its own zero buffer, so shape values count from the segment's first
      // byte; adding into row wraps on overflow.
      Values values(b - a, 0);
      shape(scale, b - a, values);
      for (std::uint64_t i = 0; i < b - a; ++i) row[a + i] += values[i];
    };
    std::uint64_t previous_end = 0;
    for (const ByteRange& range : ranges.ranges_by_type[r.nodetype]) {
      // Gaps are added only when non-empty; the walk assumes sorted, in-bounds lists, which the
      // builder enforces by throwing.
      if (range.start > previous_end) add(r.off_punishment, r.off_scale, previous_end, range.start);
      // An empty range adds no on segment but still moves previous_end.
      if (range.end > range.start) add(r.on_punishment, r.on_scale, range.start, range.end);
      previous_end = range.end;
    }
    if (text_len > previous_end) add(r.off_punishment, r.off_scale, previous_end, text_len);
  }
  return rows;
}

// Sums the rows byte by byte with unsigned wrap, matching the builder's punishments.
Values sum_of(const Rows& rows, std::uint64_t text_len) {
  Values sum(text_len, 0);
  for (const Values& row : rows) {
    for (std::uint64_t i = 0; i < text_len; ++i) sum[i] += row[i];
  }
  return sum;
}

// Random lists and rules, some texts long enough for segments to cross many blocks of the
// blockwise sum and for short segment lengths to repeat (memoised values); scales near 2^64 make
// sums wrap and triangles saturate.
TEST(RuleManager, MatchesTheLiteralWalkOnRandomRanges) {
  // A fixed seed makes every round reproducible, so SCOPED_TRACE(round) locates a failure.
  std::mt19937_64 random(7);
  const punishments::PunishmentFunction shapes[] = {
      const_punishment, linear_punishment, triangular_punishment, reverse_linear_punishment,
      inverse_triangular_punishment};
  // A quarter of the scales lie within 100 of UINT64_MAX, a quarter spread over all magnitudes by
  // a random shift, and the rest below 200.
  auto random_scale = [&random] {
    switch (random() % 4) {
      case 0:
        return UINT64_MAX - random() % 100;
      case 1:
        return random() >> (random() % 64);
      default:
        return random() % 200;
    }
  };
  for (int round = 0; round < 300; ++round) {
    const bool long_text = round % 5 == 0;
    // Every fifth round has a text below 9000 bytes, the others below 120; a length of 0 can
    // occur.
    const std::uint64_t text_len = random() % (long_text ? 9000 : 120);
    NodeRanges ranges = NodeRanges::new_();
    for (auto type : {NodeType::Paragraph, NodeType::Word, NodeType::List}) {
      auto& list = ranges.ranges_by_type[static_cast<std::size_t>(type)];
      if (type == NodeType::Word && long_text) {
        // Short words and gaps, of few distinct lengths, one after another.
        for (std::uint64_t at = random() % 20; at < text_len;) {
          // Words are 0 to 8 bytes, clipped at the text end, and gaps 0 to 3 bytes, so this list
          // is built in order.
          const std::uint64_t end = std::min(text_len, at + random() % 9);
          list.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end)});
          at = end + random() % 4;
        }
        continue;
      }
      for (std::uint64_t k = random() % (long_text ? 40 : 8); k > 0; --k) {
        const auto a = static_cast<std::uint32_t>(random() % (text_len + 1));
        // b is drawn from [a, text_len], so each range stays in bounds, but the list may be
        // unsorted or overlapping until deduplicate_ranges runs.
        const auto b = static_cast<std::uint32_t>(a + random() % (text_len + 1 - a));
        list.push_back({a, b});
      }
    }
    ranges.deduplicate_ranges();
    std::vector<Rule> rules;
    for (std::uint64_t k = random() % 6; k > 0; --k) {
      const auto type = static_cast<NodeType>(random() % 2 ? 33 : (random() % 2 ? 34 : 4));
      // Half the off scales are 0, 1 or 2; the rest are drawn like on scales.
      rules.push_back(rule(type, shapes[random() % 5], random_scale(), shapes[random() % 5],
                           random() % 2 ? random() % 3 : random_scale()));
    }
    SCOPED_TRACE(round);
    const Rows expected_rows = reference_rows(ranges, text_len, rules);
    const Values expected = sum_of(expected_rows, text_len);
    EXPECT_EQ(RuleManager::build_punishment_vector(ranges, text_len, rules, false).punishments,
              expected);
    const PunishmentVector with =
        RuleManager::build_punishment_vector(ranges, text_len, rules, true);
    EXPECT_EQ(with.punishments, expected);
    EXPECT_EQ(with.punishment_breakdown, expected_rows);
  }
}

// Triangles far longer than a block, some longer than twice the prefix that long segments keep
// for their mirrored halves, next to each other and at huge scales.
TEST(RuleManager, LongTrianglesMatchTheLiteralWalk) {
  const std::uint64_t text_len = 300'000;
  // Paragraphs touch at 140007 and lists leave a one-byte gap at 3000, so on and off segments sit
  // next to each other.
  const NodeRanges ranges = ranges_with({{NodeType::Paragraph, {{5, 140'007}, {140'007, 140'600}}},
                                         {NodeType::List, {{1'000, 3'000}, {3'001, 299'999}}}});
  for (std::uint64_t scale : {std::uint64_t{50}, std::uint64_t{1} << 60, UINT64_MAX}) {
    SCOPED_TRACE(scale);
    const Rule rules[] = {
        rule(NodeType::Paragraph, inverse_triangular_punishment, scale, triangular_punishment, 7),
        rule(NodeType::List, triangular_punishment, scale, inverse_triangular_punishment, scale)};
    const Rows expected_rows = reference_rows(ranges, text_len, rules);
    const PunishmentVector with =
        RuleManager::build_punishment_vector(ranges, text_len, rules, true);
    EXPECT_EQ(with.punishment_breakdown, expected_rows);
    EXPECT_EQ(RuleManager::build_punishment_vector(ranges, text_len, rules, false).punishments,
              sum_of(expected_rows, text_len));
  }
}

// The built-in rules over the node ranges of real documents, whose paragraphs and lists repeat
// lengths and cross blocks.
TEST(RuleManager, DefaultRulesMatchTheLiteralWalkOnADocument) {
  NodeRanges ranges = NodeRanges::new_();
  std::mt19937_64 random(3);
  auto add = [&](NodeType type, std::uint64_t start, std::uint64_t end) {
    ranges.ranges_by_type[static_cast<std::size_t>(type)].push_back(
        {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)});
  };
  std::uint64_t at = 0;
  for (int block = 0; block < 60; ++block) {
    // Every fourth block is a list of 1 to 5 items, each with a 2-byte marker before its
    // paragraph.
    const bool list = block % 4 == 3;
    const std::uint64_t start = at;
    for (std::uint64_t item = list ? 1 + random() % 5 : 1; item > 0; --item) {
      const std::uint64_t paragraph = at + (list ? 2 : 0);
      at = paragraph;
      for (std::uint64_t word = 1 + random() % 40; word > 0; --word) {
        // Words are 1 to 9 bytes with one byte after each, so sentence and paragraph end at at -
        // 1, the last word's end.
        const std::uint64_t word_end = at + 1 + random() % 9;
        add(NodeType::Word, at, word_end);
        at = word_end + 1;
      }
      add(NodeType::Sentence, paragraph, at - 1);
      add(NodeType::Paragraph, paragraph, at - 1);
      if (list) add(NodeType::ListItem, paragraph - 2, at - 1);
    }
    if (list) add(NodeType::List, start, at - 1);
    // Every seventh block, block 0 included, is followed by a 20-byte heading, so the heading
    // rule's opening off gap ends at the first heading.
    if (block % 7 == 0) {
      add(NodeType::Heading, at, at + 20);
      at += 20;
    }
    at += 2;
  }
  ranges.deduplicate_ranges();
  // at is now the text length, covering the last block's two trailing bytes.
  const Rows expected_rows = reference_rows(ranges, at, DEFAULT_RULES);
  const PunishmentVector with =
      RuleManager::build_punishment_vector(ranges, at, std::nullopt, true);
  EXPECT_EQ(with.punishments, sum_of(expected_rows, at));
  EXPECT_EQ(with.punishment_breakdown, expected_rows);
  EXPECT_EQ(RuleManager::build_punishment_vector(ranges, at, std::nullopt, false).punishments,
            sum_of(expected_rows, at));
}

TEST(RuleManager, RangesOutOfOrderAreAnInternalFailure) {
  const Rule word[] = {rule(NodeType::Word, const_punishment, 1, linear_punishment, 0)};
  for (const std::vector<ByteRange>& list :
       {std::vector<ByteRange>{{5, 8}, {2, 3}}, std::vector<ByteRange>{{2, 6}, {4, 9}},
        std::vector<ByteRange>{{4, 2}}}) {
    const NodeRanges ranges = ranges_with({{NodeType::Word, list}});
    for (bool return_vectors : {false, true}) {
      EXPECT_THROW(RuleManager::build_punishment_vector(ranges, 10, word, return_vectors),
                   InternalFailure);
    }
  }
}

}  // namespace
}  // namespace velmic::rule_manager
