// Link labels: the normalised form under which definitions and references are matched.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace velmic::markdown {

// Normalises a label: its source text between the brackets, as the document has it (on a label's
// later lines, the container markers and indentation before the content are part of it). Runs of
// tab, line feed, carriage return and space separate words, which are joined with one space,
// except that none goes between the first and second words when the first word starts the label
// ("a b", "a\nb" and "ab" are one label; "a b c" is "ab c"; " a b" is " a b" trimmed, "a b").
// Then every character is lowercased and uppercased by the full Unicode 16.0 case mappings.
// Bytes that begin no well-formed UTF-8 sequence are kept as they are.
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
