// The internal rule record and the 13 built-in rules.
#pragma once

#include <array>
#include <cstdint>

#include "core/node_type.h"
#include "rule_manager/punishments.h"

namespace velmic::rule_manager::rules {

using punishments::PunishmentFunction;

// One rule: the node type whose ranges it reads, the shape and scale for positions inside those
// ranges (on) and for the gaps before, between and after them (off).
struct Rule {
  std::uint8_t nodetype;
  PunishmentFunction on_punishment;
  std::uint64_t on_scale;
  PunishmentFunction off_punishment;
  std::uint64_t off_scale;
};

// The built-in rules, in the order of the breakdown rows they give.
extern const std::array<Rule, 13> DEFAULT_RULES;

}  // namespace velmic::rule_manager::rules
