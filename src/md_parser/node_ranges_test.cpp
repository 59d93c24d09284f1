/*
 * Tests deduplicate_ranges one list at a time. A helper loads list 5 and returns it after
 * deduplication. A table of cases compares each result with the expected list and runs it a second
 * time to show that another pass changes nothing.
 */
#include "md_parser/node_ranges.h"

#include <gtest/gtest.h>

namespace velmic::md_parser {
namespace {

using Ranges = std::vector<ByteRange>;

Ranges deduplicated(Ranges input) {
  NodeRanges ranges = NodeRanges::new_();
  ranges.ranges_by_type[5] = std::move(input);
  ranges.deduplicate_ranges();
  return ranges.ranges_by_type[5];
}

TEST(NodeRanges, NewHasThirtySixEmptyLists) {
  NodeRanges ranges = NodeRanges::new_();
  ranges.deduplicate_ranges();
  ASSERT_EQ(ranges.ranges_by_type.size(), 36u);
  for (const auto& list : ranges.ranges_by_type) EXPECT_TRUE(list.empty());
}

TEST(NodeRanges, SortsAndMergesOverlappingAndTouchingRanges) {
  struct Case {
    Ranges input, expected;
  };
  // First case, traced: sorting gives {0,3},{3,4},{5,9},{8,12},{20,20}. {3,4} starts at end 3 and
  // joins to {0,4}. 5 > 4 opens {5,9}. 8 <= 9 widens it to {5,12}. The empty {20,20} stays as a
  // position.
  const Case cases[] = {
      {{{5, 9}, {0, 3}, {3, 4}, {8, 12}, {20, 20}}, {{0, 4}, {5, 12}, {20, 20}}},
      {{{0, 30}, {10, 20}}, {{0, 30}}},
      {{{2, 6}, {2, 3}, {2, 9}, {1, 1}}, {{1, 1}, {2, 9}}},
      {{{4, 4}, {4, 7}}, {{4, 7}}},
      {{{2, 5}, {5, 5}}, {{2, 5}}},
      {{{3, 3}, {4, 4}}, {{3, 3}, {4, 4}}},
      {{{7, 7}}, {{7, 7}}},
      {{{0, 3}, {4, 6}}, {{0, 3}, {4, 6}}},
      {{{2, 9}, {2, 3}}, {{2, 9}}},
      {{{0x80000000u, 0x80000001u}, {5, 6}}, {{5, 6}, {0x80000000u, 0x80000001u}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(deduplicated(c.input), c.expected);
    EXPECT_EQ(deduplicated(deduplicated(c.input)), c.expected) << "not idempotent";
  }
}

// Lists 34 and 35 touch at byte 3 yet stay apart, because merging happens only within one list.
TEST(NodeRanges, ListsAreIndependent) {
  NodeRanges ranges = NodeRanges::new_();
  ranges.ranges_by_type[34] = {{0, 3}};
  ranges.ranges_by_type[35] = {{3, 5}};
  ranges.deduplicate_ranges();
  EXPECT_EQ(ranges.ranges_by_type[34], (Ranges{{0, 3}}));
  EXPECT_EQ(ranges.ranges_by_type[35], (Ranges{{3, 5}}));
}

}  // namespace
}  // namespace velmic::md_parser
