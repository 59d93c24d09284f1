// The punishment vector: the cost of starting a chunk at each byte of a text, summed over rules
// that each turn the ranges of one node type into a row of per-byte values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "md_parser/node_ranges.h"
#include "rule_manager/rules.h"

namespace velmic::rule_manager {

struct PunishmentVector {
  // One value per byte: the wrapping sum of every rule's row at that byte.
  std::vector<std::uint64_t> punishments;
  // One row per rule in rule order; present only when asked for.
  std::optional<std::vector<std::vector<std::uint64_t>>> punishment_breakdown;
};

class RuleManager {
 public:
  RuleManager() = delete;

  // Builds the vector of a text of text_len bytes from its node ranges with rules, or with
  // DEFAULT_RULES when rules is absent. The breakdown is kept only when return_vectors is true;
  // punishments is the same either way. A range ending beyond text_len is an InternalFailure.
  static PunishmentVector build_punishment_vector(const md_parser::NodeRanges& node_ranges,
                                                  std::uint64_t text_len,
                                                  std::optional<std::span<const rules::Rule>> rules,
                                                  bool return_vectors);
};

}  // namespace velmic::rule_manager
