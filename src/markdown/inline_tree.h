// The inline parser's working tree: an arena of items linked as sibling lists.
//
// While a block's content is scanned, every item is appended to the top level in content order:
// literal data (kind Text), delimiter runs and brackets (also Text until a construct claims
// them), and finished nodes. Forming a link moves the tail of the top level under a new node;
// forming an emphasis moves the items between its two delimiter items under a new node. Both
// are O(1) relinks. Offsets are content offsets (see inline_content.h).
#pragma once

#include <cstdint>
#include <vector>

#include "core/node_type.h"

namespace velmic::markdown {

inline constexpr std::int32_t kNoItem = -1;

struct InlineItem {
  NodeType kind;
  // For Text: the first and one past the last byte of data (a text starting with a backslash
  // escape starts after the backslash). For nodes: the node's extent.
  std::uint32_t start;
  std::uint32_t end;
  std::int32_t prev = kNoItem;
  std::int32_t next = kNoItem;
  std::int32_t first_child = kNoItem;
  std::int32_t last_child = kNoItem;
};

class InlineTree {
 public:
  // Item 0 is the block itself, the parent of the top level.
  static constexpr std::int32_t kRoot = 0;

  // capacity: the items expected, so that the tree of a typical block grows without copies.
  explicit InlineTree(std::size_t capacity) {
    items_.reserve(capacity);
    items_.push_back({NodeType::Root, 0, 0});
  }

  InlineItem& operator[](std::int32_t i) { return items_[static_cast<std::size_t>(i)]; }
  const InlineItem& operator[](std::int32_t i) const { return items_[static_cast<std::size_t>(i)]; }

  // Appends a new item at the end of the top level; returns its index.
  std::int32_t append(NodeType kind, std::uint32_t start, std::uint32_t end) {
    const auto index = static_cast<std::int32_t>(items_.size());
    items_.push_back({kind, start, end});
    InlineItem& root = items_[0];
    items_.back().prev = root.last_child;
    if (root.last_child == kNoItem) {
      root.first_child = index;
    } else {
      (*this)[root.last_child].next = index;
    }
    root.last_child = index;
    return index;
  }

  // Unlinks top-level item i from its siblings.
  void remove(std::int32_t i) {
    InlineItem& item = (*this)[i];
    InlineItem& root = items_[0];
    if (item.prev == kNoItem)
      root.first_child = item.next;
    else
      (*this)[item.prev].next = item.next;
    if (item.next == kNoItem)
      root.last_child = item.prev;
    else
      (*this)[item.next].prev = item.prev;
    item.prev = item.next = kNoItem;
  }

  // Replaces top-level item `first` and everything after it by one new node of the given extent
  // whose children are the items after `first`; `first` itself is dropped. Returns the node.
  std::int32_t wrap_tail(std::int32_t first, NodeType kind, std::uint32_t start,
                         std::uint32_t end) {
    const std::int32_t children = (*this)[first].next;
    const std::int32_t last = items_[0].last_child;
    // Cut the top level just before `first`.
    const std::int32_t before = (*this)[first].prev;
    InlineItem& root = items_[0];
    if (before == kNoItem)
      root.first_child = kNoItem;
    else
      (*this)[before].next = kNoItem;
    root.last_child = before;
    const std::int32_t node = append(kind, start, end);
    if (children != kNoItem) {
      (*this)[children].prev = kNoItem;
      (*this)[node].first_child = children;
      (*this)[node].last_child = last;
    }
    return node;
  }

  // Inserts a new node between top-level siblings `opener` and `closer` whose children are the
  // items between them. Returns the node.
  std::int32_t wrap_between(std::int32_t opener, std::int32_t closer, NodeType kind,
                            std::uint32_t start, std::uint32_t end) {
    const auto node = static_cast<std::int32_t>(items_.size());
    items_.push_back({kind, start, end});
    const std::int32_t first = (*this)[opener].next;
    if (first != closer) {
      const std::int32_t last = (*this)[closer].prev;
      (*this)[first].prev = kNoItem;
      (*this)[last].next = kNoItem;
      (*this)[node].first_child = first;
      (*this)[node].last_child = last;
    }
    (*this)[node].prev = opener;
    (*this)[node].next = closer;
    (*this)[opener].next = node;
    (*this)[closer].prev = node;
    return node;
  }

  // Appends a new item as the last child of node `parent`; returns its index.
  std::int32_t append_child(std::int32_t parent, NodeType kind, std::uint32_t start,
                            std::uint32_t end) {
    const auto index = static_cast<std::int32_t>(items_.size());
    items_.push_back({kind, start, end});
    const std::int32_t last = (*this)[parent].last_child;
    items_.back().prev = last;
    if (last == kNoItem)
      (*this)[parent].first_child = index;
    else
      (*this)[last].next = index;
    (*this)[parent].last_child = index;
    return index;
  }

 private:
  std::vector<InlineItem> items_;
};

}  // namespace velmic::markdown
