// Emphasis and strong emphasis: the delimiter-run stack and its resolution.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "markdown/inline_tree.h"

namespace velmic::markdown {

class DelimiterStack {
 public:
  // A run of '*' or '_' that was appended to the tree as the Text item `item`.
  void push(std::int32_t item, char marker, std::uint32_t length, bool can_open, bool can_close);

  // The newest delimiter, or kNoItem; a bracket remembers it as the bottom of its link text.
  std::int32_t top() const { return top_; }

  // Pairs the delimiters above `bottom` (kNoItem: all) into Emphasis and Strong nodes of the
  // tree, then removes them all from the stack.
  void resolve(InlineTree& tree, std::int32_t bottom);

 private:
  struct Delimiter {
    std::int32_t item;
    char marker;
    std::uint32_t remaining;  // delimiters of the run not yet used
    bool can_open;
    bool can_close;
    std::int32_t prev;
    std::int32_t next;
  };

  void unlink(std::int32_t d);

  std::vector<Delimiter> delimiters_;
  std::int32_t top_ = kNoItem;
};

}  // namespace velmic::markdown
