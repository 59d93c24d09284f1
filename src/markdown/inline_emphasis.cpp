// Emphasis resolution by delimiter runs.
//
// Closers are visited from the bottom of the stack upwards; for each, the nearest earlier opener
// of the same marker that may pair with it is searched downwards. Rule of 3: when either run can
// both open and close, the delimiters left in the two runs may not sum to a multiple of 3
// unless both counts are multiples of 3 (the counts left, not the runs' original lengths, as
// the reference parser does). Two delimiters are used from each side when both have two left
// (Strong), otherwise one (Emphasis); the opener's innermost and the closer's first delimiters
// are used.
// The delimiters between a pair can no longer match and leave the stack.
//
// A closer with delimiters left after a pair goes on looking for openers below (the reference
// parser's order: "****a**a****" is Strong in Strong).
//
// Linear time: after a closer finds no opener, openers_bottom remembers where that search
// stopped for closers of the same marker, the same ability to open and the same length modulo
// 3, so no later search walks the same stretch again. An opener that keeps delimiters after a
// pair has a new count, so bounds at or above it drop to just below it: it is looked at again,
// once, and what lay between it and the closer has left the stack. Delimiter indices grow in
// content order, so a bound stays meaningful after its delimiter has left the stack.
#include "markdown/inline_emphasis.h"

namespace velmic::markdown {

void DelimiterStack::push(std::int32_t item, char marker, std::uint32_t length, bool can_open,
                          bool can_close) {
  const auto index = static_cast<std::int32_t>(delimiters_.size());
  delimiters_.push_back({item, marker, length, can_open, can_close, top_, kNoItem});
  if (top_ != kNoItem) delimiters_[static_cast<std::size_t>(top_)].next = index;
  top_ = index;
}

void DelimiterStack::unlink(std::int32_t d) {
  Delimiter& del = delimiters_[static_cast<std::size_t>(d)];
  if (del.prev != kNoItem) delimiters_[static_cast<std::size_t>(del.prev)].next = del.next;
  if (del.next != kNoItem) {
    delimiters_[static_cast<std::size_t>(del.next)].prev = del.prev;
  } else {
    top_ = del.prev;
  }
}

void DelimiterStack::resolve(InlineTree& tree, std::int32_t bottom) {
  auto at = [this](std::int32_t d) -> Delimiter& {
    return delimiters_[static_cast<std::size_t>(d)];
  };
  // Index: marker ('*' 0, '_' 1) * 6 + closer can_open * 3 + closer length % 3.
  std::array<std::int32_t, 12> openers_bottom;
  openers_bottom.fill(bottom);

  std::int32_t closer = bottom == kNoItem ? kNoItem : at(bottom).next;
  if (bottom == kNoItem) {
    // The oldest delimiter: walk down from the top.
    closer = top_;
    while (closer != kNoItem && at(closer).prev != kNoItem) closer = at(closer).prev;
  }
  while (closer != kNoItem) {
    Delimiter& c = at(closer);
    if (!c.can_close) {
      closer = c.next;
      continue;
    }
    const std::size_t kind = (c.marker == '_' ? 6u : 0u) + (c.can_open ? 3u : 0u) + c.remaining % 3;
    std::int32_t opener = c.prev;
    bool found = false;
    while (opener > bottom && opener > openers_bottom[kind]) {
      const Delimiter& o = at(opener);
      if (o.marker == c.marker && o.can_open) {
        const bool odd_match = (c.can_open || o.can_close) && c.remaining % 3 != 0 &&
                               (o.remaining + c.remaining) % 3 == 0;
        if (!odd_match) {
          found = true;
          break;
        }
      }
      opener = o.prev;
    }
    if (!found) {
      openers_bottom[kind] = c.prev;
      const std::int32_t next = c.next;
      if (!c.can_open) unlink(closer);
      closer = next;
      continue;
    }
    Delimiter& o = at(opener);
    const std::uint32_t use = o.remaining >= 2 && c.remaining >= 2 ? 2 : 1;
    InlineItem& opener_item = tree[o.item];
    InlineItem& closer_item = tree[c.item];
    opener_item.end -= use;
    const std::uint32_t node_start = opener_item.end;
    const std::uint32_t node_end = closer_item.start + use;
    closer_item.start += use;
    o.remaining -= use;
    c.remaining -= use;
    tree.wrap_between(o.item, c.item, use == 2 ? NodeType::Strong : NodeType::Emphasis, node_start,
                      node_end);
    // Delimiters between the pair are inside the new node now.
    for (std::int32_t d = c.prev; d != opener;) {
      const std::int32_t below = at(d).prev;
      unlink(d);
      d = below;
    }
    if (at(opener).remaining == 0) {
      tree.remove(at(opener).item);
      unlink(opener);
    } else {
      // The opener's count changed, so a bound above it no longer covers it; everything between
      // it and the closer has left the stack.
      for (std::int32_t& bound : openers_bottom) {
        if (bound >= opener) bound = at(opener).prev;
      }
    }
    if (at(closer).remaining == 0) {
      const std::int32_t next = at(closer).next;
      tree.remove(at(closer).item);
      unlink(closer);
      closer = next;
    }
  }
  // Everything above the bottom is resolved or literal now.
  while (top_ != bottom) unlink(top_);
}

}  // namespace velmic::markdown
