// Building the punishment vector.
//
// Each rule divides the text into segments with the ranges of its node type: every range is an
// on segment, every gap before, between and after them an off segment, and each segment is
// filled by the rule's on or off shape counted from the segment's own start. Empty segments are
// skipped; an empty range still splits the gap around it in two. The rule's row is the union of
// its segments, and punishments is the wrapping sum of all rows. Rules are taken node type by
// node type (0 to 35), each type's rules in list order; a rule naming no valid type contributes
// a row of zeros.
//
// The lists are sorted and separated (NodeRanges' invariants), so each rule's segments follow one
// another without overlap and cover every byte once. Every list a rule reads is checked for that
// before anything is written: a range beyond the text, a reversed range or one starting before
// the previous range's end fails the call with an internal failure.
//
// The text is worked through in blocks that stay in the first-level cache: for each block, every
// rule adds its values there, then the block is appended to punishments, which is so written
// once. A rule whose two shapes are constant adds its off scale to the block and the excess of
// its on scale over each range in it, with no segments at all (nothing for the built-in off
// sides, which are 0); other rules walk their segments, a constant segment adding its scale
// directly and any other shape filling a block-sized scratch first. Without the breakdown no row
// exists and working memory is three blocks, whatever the segments' sizes; with it, each rule
// fills a block of its own, which is appended to its row and added into the sum.
//
// For 10 MiB of real documents with the built-in rules (bench/punishment_bench): one pass per
// rule over the whole vector, one buffer per segment, took 186 ms; blocks alone 160 ms; blocks
// with range loops for constant rules 101 ms, of which about a quarter is the first touch of
// punishments' 80 MiB. The breakdown (14 vectors of 80 MiB) took 1.1 s as zeroed rows written
// segment by segment, and takes 0.7 s block by block.
#include "rule_manager/rule_manager.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/errors.h"

namespace velmic::rule_manager {
namespace {

using punishments::PunishmentFunction;
using rules::Rule;

// Positions per block: the sum, one rule's values and a scratch take 16 KiB each. 1,024 to
// 8,192 measure the same.
constexpr std::uint64_t kBlockPositions = 2048;

struct Segment {
  std::uint64_t start;
  std::uint64_t end;
  PunishmentFunction shape;
  std::uint64_t scale;
};

// The non-empty segments of one rule over its (checked) list, in text order.
class SegmentWalk {
 public:
  SegmentWalk(const Rule& rule, const std::vector<md_parser::ByteRange>& ranges,
              std::uint64_t text_len)
      : rule_(rule), ranges_(ranges), text_len_(text_len) {}

  // The next segment; false after the last.
  bool next(Segment& segment) {
    while (true) {
      if (pending_on_) {
        pending_on_ = false;
        const md_parser::ByteRange& range = ranges_[next_range_ - 1];
        segment = {range.start, range.end, rule_.on_punishment, rule_.on_scale};
        return true;
      }
      if (next_range_ < ranges_.size()) {
        const md_parser::ByteRange& range = ranges_[next_range_++];
        const std::uint64_t gap_start = previous_end_;
        previous_end_ = range.end;
        pending_on_ = range.end > range.start;
        if (range.start > gap_start) {
          segment = {gap_start, range.start, rule_.off_punishment, rule_.off_scale};
          return true;
        }
        continue;
      }
      if (trailing_done_) return false;
      trailing_done_ = true;
      if (text_len_ > previous_end_) {
        segment = {previous_end_, text_len_, rule_.off_punishment, rule_.off_scale};
        return true;
      }
    }
  }

 private:
  const Rule& rule_;
  const std::vector<md_parser::ByteRange>& ranges_;
  const std::uint64_t text_len_;
  std::size_t next_range_ = 0;
  std::uint64_t previous_end_ = 0;
  bool pending_on_ = false;
  bool trailing_done_ = false;
};

// Fails unless every range that a rule reads lies within the text, is not reversed and starts
// at or after the previous range's end, so that the rule's segments follow one another inside
// the text.
void check_ranges(const md_parser::NodeRanges& node_ranges, std::uint64_t text_len,
                  std::span<const Rule> rule_list) {
  std::array<bool, kNodeTypeCount> read{};
  for (const Rule& rule : rule_list) {
    if (rule.nodetype < kNodeTypeCount) read[rule.nodetype] = true;
  }
  for (std::size_t type = 0; type < kNodeTypeCount; ++type) {
    if (!read[type]) continue;
    std::uint64_t previous_end = 0;
    for (const md_parser::ByteRange& range : node_ranges.ranges_by_type[type]) {
      if (range.end > text_len || range.start > text_len) {
        throw InternalFailure("range end index " +
                              std::to_string(std::max(range.start, range.end)) +
                              " out of range for slice of length " + std::to_string(text_len));
      }
      if (range.start < previous_end || range.end < range.start) {
        throw InternalFailure("node ranges out of order: (" + std::to_string(range.start) + ", " +
                              std::to_string(range.end) + ") after a range ending at " +
                              std::to_string(previous_end));
      }
      previous_end = range.end;
    }
  }
}

// The rules in the order they are applied: by node type, then by list position.
std::vector<std::size_t> application_order(std::span<const Rule> rule_list) {
  std::vector<std::size_t> order;
  for (std::size_t type = 0; type < kNodeTypeCount; ++type) {
    for (std::size_t r = 0; r < rule_list.size(); ++r) {
      if (rule_list[r].nodetype == type) order.push_back(r);
    }
  }
  return order;
}

// Adds value to out[0 .. count - 1].
void add_constant(std::uint64_t value, std::uint64_t* out, std::uint64_t count) {
  for (std::uint64_t k = 0; k < count; ++k) out[k] += value;
}

// One rule as the blockwise sum consumes it, block after block in text order.
class BlockwiseRule {
 public:
  BlockwiseRule(const Rule& rule, const std::vector<md_parser::ByteRange>& ranges,
                std::uint64_t text_len)
      : ranges_(ranges),
        walk_(rule, ranges, text_len),
        constant_(rule.on_punishment == punishments::const_punishment &&
                  rule.off_punishment == punishments::const_punishment),
        off_scale_(rule.off_scale),
        on_excess_(rule.on_scale - rule.off_scale) {
    if (!constant_) has_segment_ = walk_.next(segment_);
  }

  // Adds the rule's values at positions [block_start, block_end) into block.
  void add_block(std::uint64_t block_start, std::uint64_t block_end, std::uint64_t* block,
                 std::uint64_t* scratch) {
    if (constant_) {
      add_constant_block(block_start, block_end, block);
    } else {
      add_segments_block(block_start, block_end, block, scratch);
    }
  }

 private:
  // Both shapes constant: the off scale everywhere, plus the excess of the on scale (modulo 2^64)
  // inside ranges. No segments, no gaps: most built-in rules are this, over lists of up to one
  // range per word.
  void add_constant_block(std::uint64_t block_start, std::uint64_t block_end,
                          std::uint64_t* block) {
    if (off_scale_ != 0) add_constant(off_scale_, block, block_end - block_start);
    if (on_excess_ == 0) return;
    for (; next_range_ < ranges_.size(); ++next_range_) {
      const md_parser::ByteRange& range = ranges_[next_range_];
      if (range.start >= block_end) break;
      const std::uint64_t from = std::max<std::uint64_t>(range.start, block_start);
      const std::uint64_t to = std::min<std::uint64_t>(range.end, block_end);
      if (to > from) add_constant(on_excess_, block + (from - block_start), to - from);
      if (range.end > block_end) break;
    }
  }

  void add_segments_block(std::uint64_t block_start, std::uint64_t block_end, std::uint64_t* block,
                          std::uint64_t* scratch) {
    while (has_segment_ && segment_.start < block_end) {
      const Segment& s = segment_;
      const std::uint64_t from = std::max(s.start, block_start);
      const std::uint64_t count = std::min(s.end, block_end) - from;
      std::uint64_t* out = block + (from - block_start);
      if (s.shape == punishments::const_punishment) {
        if (s.scale != 0) add_constant(s.scale, out, count);
      } else {
        punishments::fill_punishment_part(s.shape, s.scale, s.end - s.start, from - s.start,
                                          {scratch, count});
        for (std::uint64_t k = 0; k < count; ++k) out[k] += scratch[k];
      }
      if (s.end > block_end) break;
      has_segment_ = walk_.next(segment_);
    }
  }

  const std::vector<md_parser::ByteRange>& ranges_;
  std::size_t next_range_ = 0;
  SegmentWalk walk_;
  Segment segment_{};
  bool has_segment_ = false;
  const bool constant_;
  const std::uint64_t off_scale_;
  const std::uint64_t on_excess_;
};

// Builds punishments block by block and, when rows is given, each rule's row alongside.
void sum_by_blocks(const md_parser::NodeRanges& node_ranges, std::uint64_t text_len,
                   std::span<const Rule> rule_list, std::vector<std::uint64_t>& punishments,
                   std::vector<std::vector<std::uint64_t>>* rows) {
  std::vector<BlockwiseRule> blockwise;
  std::vector<std::size_t> row_of;  // The row index of each entry of blockwise.
  for (std::size_t r : application_order(rule_list)) {
    const Rule& rule = rule_list[r];
    blockwise.emplace_back(rule, node_ranges.ranges_by_type[rule.nodetype], text_len);
    row_of.push_back(r);
  }
  // Rows of rules naming no node type stay zero: they are made whole here.
  if (rows != nullptr) {
    rows->resize(rule_list.size());
    for (auto& row : *rows) row.reserve(text_len);
    for (std::size_t r = 0; r < rule_list.size(); ++r) {
      if (rule_list[r].nodetype >= kNodeTypeCount) (*rows)[r].resize(text_len);
    }
  }
  std::array<std::uint64_t, kBlockPositions> block;
  std::array<std::uint64_t, kBlockPositions> rule_block;
  std::array<std::uint64_t, kBlockPositions> scratch;
  punishments.reserve(text_len);
  for (std::uint64_t block_start = 0; block_start < text_len; block_start += kBlockPositions) {
    const std::uint64_t block_end = std::min(block_start + kBlockPositions, text_len);
    const std::uint64_t count = block_end - block_start;
    block.fill(0);
    for (std::size_t i = 0; i < blockwise.size(); ++i) {
      if (rows == nullptr) {
        blockwise[i].add_block(block_start, block_end, block.data(), scratch.data());
        continue;
      }
      rule_block.fill(0);
      blockwise[i].add_block(block_start, block_end, rule_block.data(), scratch.data());
      std::vector<std::uint64_t>& row = (*rows)[row_of[i]];
      row.insert(row.end(), rule_block.begin(),
                 rule_block.begin() + static_cast<std::ptrdiff_t>(count));
      for (std::uint64_t k = 0; k < count; ++k) block[k] += rule_block[k];
    }
    punishments.insert(punishments.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(count));
  }
}

}  // namespace

PunishmentVector RuleManager::build_punishment_vector(const md_parser::NodeRanges& node_ranges,
                                                      std::uint64_t text_len,
                                                      std::optional<std::span<const Rule>> rules,
                                                      bool return_vectors) {
  const std::span<const Rule> rule_list = rules.value_or(rules::DEFAULT_RULES);
  check_ranges(node_ranges, text_len, rule_list);
  PunishmentVector result;
  if (return_vectors) result.punishment_breakdown.emplace();
  sum_by_blocks(node_ranges, text_len, rule_list, result.punishments,
                return_vectors ? &*result.punishment_breakdown : nullptr);
  return result;
}

}  // namespace velmic::rule_manager
