// Building the punishment vector.
//
// Each rule divides the text into segments with the ranges of its node type: every range is an
// on segment, every gap before, between and after them an off segment, and each segment is
// filled by the rule's on or off shape counted from the segment's own start. Empty segments are
// skipped; an empty range still splits the gap around it in two. The rule's row is the union of
// its segments, and punishments is the wrapping sum of all rows.
//
// Rules are applied node type by node type (0 to 35), each type's rules in list order; a rule
// naming no valid type contributes a row of zeros. Two ways to reach the same punishments:
//   - with the breakdown, each rule has its own zeroed row, its segments are written straight
//     into it, and the rows are then added into punishments;
//   - without it, no row exists: each segment is added straight into punishments, through one
//     reused buffer for the shapes that vary by position. A constant needs no buffer, and a
//     constant 0 (the off side of all built-in rules but one) costs nothing. Peak memory is
//     punishments plus the longest such segment.
// Lists made by the structure walk are sorted and separated, so a rule's segments cover each
// byte once; should a list overlap itself anyway, its segments add up where they overlap.
#include "rule_manager/rule_manager.h"

#include <algorithm>
#include <memory>
#include <string>

#include "core/errors.h"

namespace velmic::rule_manager {
namespace {

using punishments::PunishmentFunction;
using rules::Rule;

// Scratch space for one segment's values, reused across segments and grown on demand.
class SegmentBuffer {
 public:
  std::span<std::uint64_t> take(std::uint64_t length) {
    if (length > capacity_) {
      values_ = std::make_unique_for_overwrite<std::uint64_t[]>(length);
      capacity_ = length;
    }
    return {values_.get(), length};
  }

 private:
  std::unique_ptr<std::uint64_t[]> values_;
  std::uint64_t capacity_ = 0;
};

// Where one rule's segments go: either added into target, or written into target where it still
// holds zeros (from fresh_from on) and added before that.
class SegmentSink {
 public:
  SegmentSink(std::span<std::uint64_t> target, bool target_is_zeroed, SegmentBuffer& buffer)
      : target_(target), fresh_from_(target_is_zeroed ? 0 : UINT64_MAX), buffer_(buffer) {}

  // Adds shape(scale) over [start, end) of the target, with wrapping.
  void add(PunishmentFunction shape, std::uint64_t scale, std::uint64_t start, std::uint64_t end) {
    if (end > target_.size()) {
      throw InternalFailure("range end index " + std::to_string(end) +
                            " out of range for slice of length " + std::to_string(target_.size()));
    }
    const std::uint64_t length = end - start;
    std::uint64_t* out = target_.data() + start;
    if (start >= fresh_from_) {
      shape(scale, length, {out, length});
    } else if (shape == punishments::const_punishment) {
      if (scale != 0) {
        for (std::uint64_t i = 0; i < length; ++i) out[i] += scale;
      }
    } else {
      const std::span<std::uint64_t> values = buffer_.take(length);
      shape(scale, length, values);
      for (std::uint64_t i = 0; i < length; ++i) out[i] += values[i];
    }
    fresh_from_ = std::max(fresh_from_, end);
  }

 private:
  std::span<std::uint64_t> target_;
  std::uint64_t fresh_from_;  // Every position from here on still holds 0.
  SegmentBuffer& buffer_;
};

// Walks the segments of rule over ranges and adds their values into sink.
void apply_rule(const Rule& rule, const std::vector<md_parser::ByteRange>& ranges,
                std::uint64_t text_len, SegmentSink& sink) {
  std::uint64_t previous_end = 0;
  for (const md_parser::ByteRange& range : ranges) {
    if (range.start > previous_end) {
      sink.add(rule.off_punishment, rule.off_scale, previous_end, range.start);
    }
    if (range.end > range.start) {
      sink.add(rule.on_punishment, rule.on_scale, range.start, range.end);
    }
    previous_end = range.end;
  }
  if (text_len > previous_end)
    sink.add(rule.off_punishment, rule.off_scale, previous_end, text_len);
}

}  // namespace

PunishmentVector RuleManager::build_punishment_vector(const md_parser::NodeRanges& node_ranges,
                                                      std::uint64_t text_len,
                                                      std::optional<std::span<const Rule>> rules,
                                                      bool return_vectors) {
  const std::span<const Rule> rule_list = rules.value_or(rules::DEFAULT_RULES);
  PunishmentVector result;
  result.punishments.assign(text_len, 0);
  SegmentBuffer buffer;

  std::vector<std::vector<std::uint64_t>> rows;
  if (return_vectors) {
    rows.resize(rule_list.size());
    for (auto& row : rows) row.assign(text_len, 0);
  }
  for (std::size_t type = 0; type < kNodeTypeCount; ++type) {
    for (std::size_t r = 0; r < rule_list.size(); ++r) {
      const Rule& rule = rule_list[r];
      if (rule.nodetype != type) continue;
      SegmentSink sink = return_vectors ? SegmentSink(rows[r], true, buffer)
                                        : SegmentSink(result.punishments, false, buffer);
      apply_rule(rule, node_ranges.ranges_by_type[type], text_len, sink);
    }
  }
  if (return_vectors) {
    for (const auto& row : rows) {
      for (std::uint64_t i = 0; i < text_len; ++i) result.punishments[i] += row[i];
    }
    result.punishment_breakdown = std::move(rows);
  }
  return result;
}

}  // namespace velmic::rule_manager
