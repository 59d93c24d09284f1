// Stand-ins for the inline parser and label normalisation so that the block parser links before
// they land: no inline nodes, ASCII-only case folding. Delete this file when
// inline_parser.cpp and labels.cpp arrive (they define the same functions).
#include "markdown/inline_parser.h"
#include "markdown/labels.h"

namespace velmic::markdown {

void parse_inlines(std::string_view, std::span<const ContentLine>, const DefinitionLabels&,
                   std::vector<Node>&) {}

std::string normalize_label(std::string_view label) {
  std::string out;
  bool space = false;
  for (char c : label) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

}  // namespace velmic::markdown
