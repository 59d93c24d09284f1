#include "rule_manager/rules.h"

namespace velmic::rule_manager::rules {
namespace {

using namespace punishments;

constexpr Rule rule(NodeType type, PunishmentFunction on_punishment, std::uint64_t on_scale,
                    PunishmentFunction off_punishment, std::uint64_t off_scale) {
  return {static_cast<std::uint8_t>(type), on_punishment, on_scale, off_punishment, off_scale};
}

}  // namespace

// Only the Heading rule punishes outside its ranges: the first 50 bytes after each heading (and
// at the start of a text before its first heading) fall from 50 to 1, whatever the off scale.
// Table, TableRow and TableCell never occur in CommonMark, so their rows stay 0.
const std::array<Rule, 13> DEFAULT_RULES = {
    rule(NodeType::Paragraph, const_punishment, 50, const_punishment, 0),
    rule(NodeType::Paragraph, inverse_triangular_punishment, 50, const_punishment, 0),
    rule(NodeType::Heading, const_punishment, 100, reverse_linear_punishment, 0),
    rule(NodeType::Blockquote, const_punishment, 50, const_punishment, 0),
    rule(NodeType::Code, const_punishment, 50, const_punishment, 0),
    rule(NodeType::Word, const_punishment, 150, const_punishment, 0),
    rule(NodeType::Sentence, const_punishment, 100, const_punishment, 0),
    rule(NodeType::Table, const_punishment, 50, const_punishment, 0),
    rule(NodeType::TableRow, const_punishment, 50, const_punishment, 0),
    rule(NodeType::TableCell, const_punishment, 100, const_punishment, 0),
    rule(NodeType::List, const_punishment, 50, const_punishment, 0),
    rule(NodeType::ListItem, const_punishment, 100, const_punishment, 0),
    rule(NodeType::List, inverse_triangular_punishment, 50, const_punishment, 0),
};

}  // namespace velmic::rule_manager::rules
