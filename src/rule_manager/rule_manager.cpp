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
// rule adds its values there, then the block is appended to punishments, which is so written once.
// Constant values are not added position by position: a constant over positions [a, b) of the block
// is two steps, +scale at a and -scale at b, and one running sum over the steps adds all of them
// into the block at the end (wrapping sums make this exact). A rule whose two shapes are constant
// steps its off scale over the block and the excess of its on scale over each range in it, with no
// segments at all (nothing for the built-in off sides, which are 0); other rules walk their
// segments: a constant segment is a step pair, linear and reverse_linear add their values directly
// (reverse_linear only its first 50 positions, the rest being 0), and the triangles add whole short
// segments memoised per length (SegmentMemo) or fill a block-sized scratch for long ones, whose
// second halves read back the first where it was kept. Without the breakdown no row exists and
// working memory is four blocks plus the memos (at most 131,328 short-segment values and 65,536
// kept ones per rule side), whatever the segments' sizes; with it, each rule fills a block of its
// own, which is appended to its row and added into the sum. The 80 MiB of a 10 MiB text's
// punishments cost more in first-touch page faults than in computing: the vector asks for huge
// pages, which the kernel fills with 512 times fewer faults.
//
// For 10 MiB of real documents with the built-in rules (bench/punishment_bench, best of 10 on a
// shared machine): one pass per rule over the whole vector, one buffer per segment, took 186 ms;
// blocks alone 160 ms; blocks with range loops for constant rules 105 ms. Steps for constants, the
// memo and the trimmed reverse_linear: 73 to 80 ms; huge pages on top: 46 to 48 ms (53 ms without
// the memo; memoising up to 1,024 positions instead of 512 measures the same). Reading back the
// mirrored halves of long triangles took their computing from 15% to 9% of the profile (lists are
// long): 46 to 45 ms. Letting GCC vectorise the adding loops (-fvect-cost-model=dynamic) saved
// about a tenth of the user time but nothing measurable in all, so the build keeps its flags. The
// breakdown (14 vectors of 80 MiB) took 1.1 s as zeroed rows written segment by segment, 0.8 to
// 0.95 s block by block, and 0.43 to 0.47 s with huge pages for the rows.
#include "rule_manager/rule_manager.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/errors.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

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
  bool on;  // Inside a range, not in a gap.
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
        segment = {range.start, range.end, rule_.on_punishment, rule_.on_scale, true};
        return true;
      }
      if (next_range_ < ranges_.size()) {
        const md_parser::ByteRange& range = ranges_[next_range_++];
        const std::uint64_t gap_start = previous_end_;
        previous_end_ = range.end;
        pending_on_ = range.end > range.start;
        if (range.start > gap_start) {
          segment = {gap_start, range.start, rule_.off_punishment, rule_.off_scale, false};
          return true;
        }
        continue;
      }
      if (trailing_done_) return false;
      trailing_done_ = true;
      if (text_len_ > previous_end_) {
        segment = {previous_end_, text_len_, rule_.off_punishment, rule_.off_scale, false};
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

// Records value as added to positions [from, to) of a block whose constant parts are kept as
// steps: steps[k] is the change of that part from position k - 1 to k (see add_steps).
void step_constant(std::uint64_t value, std::uint64_t from, std::uint64_t to,
                   std::uint64_t* steps) {
  steps[from] += value;
  steps[to] -= value;
}

// Adds the running sum of steps[0 .. count - 1] into block[0 .. count - 1]: the constant parts.
void add_steps(const std::uint64_t* steps, std::uint64_t* block, std::uint64_t count) {
  std::uint64_t running = 0;
  for (std::uint64_t k = 0; k < count; ++k) {
    running += steps[k];
    block[k] += running;
  }
}

// The values of one shape and scale, computed as few times as the segments allow. A short
// segment (up to kMemoLength positions) is computed whole the first time its length occurs and
// read back afterwards: a text's paragraphs have far fewer distinct lengths than positions. A
// long triangle is symmetric about its centre (exactly, below 2^53 positions), so the first
// kMirrorPositions values of the current long segment are kept as its blocks go by and its last
// positions read them back.
class SegmentMemo {
 public:
  static constexpr std::uint64_t kMemoLength = 512;
  static constexpr std::uint64_t kMirrorPositions = std::uint64_t{1} << 16;

  SegmentMemo(PunishmentFunction shape, std::uint64_t scale)
      : shape_(shape),
        scale_(scale),
        symmetric_(shape == punishments::triangular_punishment ||
                   shape == punishments::inverse_triangular_punishment) {}

  // The values of positions [first, first + count) of the segment [start, start + length):
  // from the memo for short lengths, otherwise written to scratch. Parts of one long segment
  // must come in increasing order.
  const std::uint64_t* values(std::uint64_t start, std::uint64_t length, std::uint64_t first,
                              std::uint64_t count, std::uint64_t* scratch) {
    if (length > kMemoLength) {
      long_values(start, length, first, count, scratch);
      return scratch;
    }
    if (start_by_length_.size() <= length) start_by_length_.resize(length + 1, kAbsent);
    std::size_t& values_start = start_by_length_[length];
    if (values_start == kAbsent) {
      values_start = values_.size();
      values_.resize(values_start + length);
      fill(length, 0, {values_.data() + values_start, length});
    }
    return values_.data() + values_start + first;
  }

 private:
  void fill(std::uint64_t length, std::uint64_t first, std::span<std::uint64_t> part) const {
    punishments::fill_punishment_part(shape_, scale_, length, first, part);
  }

  // Writes positions [first, first + count) of a long segment to out.
  void long_values(std::uint64_t start, std::uint64_t length, std::uint64_t first,
                   std::uint64_t count, std::uint64_t* out) {
    if (!symmetric_) return fill(length, first, {out, count});
    if (start != long_start_) {
      long_start_ = start;
      long_prefix_.clear();
    }
    // Positions before the centre are computed, and kept while they extend the kept prefix.
    const std::uint64_t half = (length + 1) / 2;
    std::uint64_t k = 0;
    if (first < half) {
      k = std::min(count, half - first);
      fill(length, first, {out, k});
      if (first == long_prefix_.size() && first < kMirrorPositions) {
        const std::uint64_t kept = std::min(k, kMirrorPositions - first);
        long_prefix_.insert(long_prefix_.end(), out, out + kept);
      }
    }
    // Positions from the centre on mirror earlier ones (L - 1 - p), falling as p rises: computed
    // until the mirror enters the kept prefix, read back from there on.
    while (k < count) {
      const std::uint64_t mirror = length - 1 - (first + k);
      if (mirror < long_prefix_.size()) {
        const std::uint64_t n = std::min(count - k, mirror + 1);
        for (std::uint64_t j = 0; j < n; ++j) out[k + j] = long_prefix_[mirror - j];
        k += n;
      } else {
        const std::uint64_t n = std::min(count - k, mirror + 1 - long_prefix_.size());
        fill(length, first + k, {out + k, n});
        k += n;
      }
    }
  }

  static constexpr std::size_t kAbsent = SIZE_MAX;
  const PunishmentFunction shape_;
  const std::uint64_t scale_;
  const bool symmetric_;
  std::vector<std::size_t> start_by_length_;  // Where each length's values start in values_.
  std::vector<std::uint64_t> values_;
  std::uint64_t long_start_ = UINT64_MAX;   // The long segment whose prefix is kept.
  std::vector<std::uint64_t> long_prefix_;  // Its positions 0, 1, ... as far as computed.
};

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
        on_excess_(rule.on_scale - rule.off_scale),
        on_memo_(rule.on_punishment, rule.on_scale),
        off_memo_(rule.off_punishment, rule.off_scale) {
    if (!constant_) has_segment_ = walk_.next(segment_);
  }

  // Adds the rule's values at positions [block_start, block_end): its constant parts as steps
  // (steps[block_end - block_start] included), the others into block.
  void add_block(std::uint64_t block_start, std::uint64_t block_end, std::uint64_t* block,
                 std::uint64_t* steps, std::uint64_t* scratch) {
    if (constant_) {
      add_constant_block(block_start, block_end, steps);
    } else {
      add_segments_block(block_start, block_end, block, steps, scratch);
    }
  }

 private:
  // Both shapes constant: the off scale everywhere, plus the excess of the on scale (modulo 2^64)
  // inside ranges. No segments, no gaps: most built-in rules are this, over lists of up to one
  // range per word.
  void add_constant_block(std::uint64_t block_start, std::uint64_t block_end,
                          std::uint64_t* steps) {
    if (off_scale_ != 0) step_constant(off_scale_, 0, block_end - block_start, steps);
    if (on_excess_ == 0) return;
    for (; next_range_ < ranges_.size(); ++next_range_) {
      const md_parser::ByteRange& range = ranges_[next_range_];
      if (range.start >= block_end) break;
      const std::uint64_t from = std::max<std::uint64_t>(range.start, block_start);
      const std::uint64_t to = std::min<std::uint64_t>(range.end, block_end);
      step_constant(on_excess_, from - block_start, to - block_start, steps);
      if (range.end > block_end) break;
    }
  }

  void add_segments_block(std::uint64_t block_start, std::uint64_t block_end, std::uint64_t* block,
                          std::uint64_t* steps, std::uint64_t* scratch) {
    while (has_segment_ && segment_.start < block_end) {
      const Segment& s = segment_;
      const std::uint64_t from = std::max(s.start, block_start);
      const std::uint64_t to = std::min(s.end, block_end);
      const std::uint64_t first = from - s.start;  // The segment's own position at from.
      std::uint64_t* out = block + (from - block_start);
      if (s.shape == punishments::const_punishment) {
        step_constant(s.scale, from - block_start, to - block_start, steps);
      } else if (s.shape == punishments::linear_punishment) {
        for (std::uint64_t k = 0; k < to - from; ++k) out[k] += first + k + 1;
      } else if (s.shape == punishments::reverse_linear_punishment) {
        // Zero from its 50th position on: most of a long gap adds nothing.
        constexpr std::uint64_t kStart = punishments::kReverseLinearStart;
        const std::uint64_t count = first < kStart ? std::min(to - from, kStart - first) : 0;
        for (std::uint64_t k = 0; k < count; ++k) out[k] += kStart - (first + k);
      } else {
        SegmentMemo& memo = s.on ? on_memo_ : off_memo_;
        const std::uint64_t* values =
            memo.values(s.start, s.end - s.start, first, to - from, scratch);
        for (std::uint64_t k = 0; k < to - from; ++k) out[k] += values[k];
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
  SegmentMemo on_memo_;
  SegmentMemo off_memo_;
};

// Asks the kernel to back the 2 MiB-aligned pages inside values[0 .. count - 1], not yet touched,
// with huge pages when it can.
void advise_huge_pages(std::uint64_t* values, std::uint64_t count) {
#if defined(__linux__)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(values);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + count * sizeof(std::uint64_t)) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)values;
  (void)count;
#endif
}

// Builds punishments block by block and, when rows is given, each rule's row alongside.
void sum_by_blocks(const md_parser::NodeRanges& node_ranges, std::uint64_t text_len,
                   std::span<const Rule> rule_list, std::vector<std::uint64_t>& punishments,
                   std::vector<std::vector<std::uint64_t>>* rows) {
  const std::vector<std::size_t> row_of = application_order(rule_list);
  std::vector<BlockwiseRule> blockwise;  // One per entry of row_of, the index of its row.
  blockwise.reserve(row_of.size());
  for (std::size_t r : row_of) {
    const Rule& rule = rule_list[r];
    blockwise.emplace_back(rule, node_ranges.ranges_by_type[rule.nodetype], text_len);
  }
  // Rows of rules naming no node type stay zero: they are made whole here.
  if (rows != nullptr) {
    rows->resize(rule_list.size());
    for (auto& row : *rows) {
      row.reserve(text_len);
      advise_huge_pages(row.data(), text_len);
    }
    for (std::size_t r = 0; r < rule_list.size(); ++r) {
      if (rule_list[r].nodetype >= kNodeTypeCount) (*rows)[r].resize(text_len);
    }
  }
  std::array<std::uint64_t, kBlockPositions> block;
  std::array<std::uint64_t, kBlockPositions + 1> steps;
  std::array<std::uint64_t, kBlockPositions> rule_block;
  std::array<std::uint64_t, kBlockPositions> scratch;
  punishments.reserve(text_len);
  advise_huge_pages(punishments.data(), text_len);
  for (std::uint64_t block_start = 0; block_start < text_len; block_start += kBlockPositions) {
    const std::uint64_t block_end = std::min(block_start + kBlockPositions, text_len);
    const std::uint64_t count = block_end - block_start;
    std::fill_n(block.begin(), count, 0);
    if (rows == nullptr) {
      std::fill_n(steps.begin(), count + 1, 0);
      for (BlockwiseRule& rule : blockwise) {
        rule.add_block(block_start, block_end, block.data(), steps.data(), scratch.data());
      }
      add_steps(steps.data(), block.data(), count);
    } else {
      for (std::size_t i = 0; i < blockwise.size(); ++i) {
        std::fill_n(rule_block.begin(), count, 0);
        std::fill_n(steps.begin(), count + 1, 0);
        blockwise[i].add_block(block_start, block_end, rule_block.data(), steps.data(),
                               scratch.data());
        add_steps(steps.data(), rule_block.data(), count);
        std::vector<std::uint64_t>& row = (*rows)[row_of[i]];
        row.insert(row.end(), rule_block.begin(),
                   rule_block.begin() + static_cast<std::ptrdiff_t>(count));
        for (std::uint64_t k = 0; k < count; ++k) block[k] += rule_block[k];
      }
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
