// Link labels: the normalised form under which definitions and references are matched.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace velmic::markdown {

// Normalises a label's text (between its brackets, container markers already removed): runs of
// tab, line feed, carriage return and space collapse to one space, the ends are trimmed, then
// every character is lowercased and uppercased by the full Unicode 16.0 case mappings. Bytes
// that begin no well-formed UTF-8 sequence are kept as they are.
std::string normalize_label(std::string_view label);

// The normalised labels of a document's definitions: a reference resolves only against one.
class DefinitionLabels {
 public:
  void add_normalized(std::string normalized) { labels_.insert(std::move(normalized)); }
  bool contains_normalized(const std::string& normalized) const {
    return labels_.find(normalized) != labels_.end();
  }
  bool empty() const { return labels_.empty(); }

 private:
  std::unordered_set<std::string> labels_;
};

}  // namespace velmic::markdown
