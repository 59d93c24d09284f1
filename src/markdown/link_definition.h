// Link reference definitions at the start of a paragraph's content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmic::markdown {

// One definition found at the start of content: it spans its lines up to (not including) the
// line ending at content[end]; label is the raw text between its brackets.
struct ParsedDefinition {
  std::size_t end;
  std::string_view label;
};

// The columns that the tab at content[offset] spans in its line of the document: a definition's
// label is limited in columns, not bytes, where it holds tabs (the reference reads a tab as the
// spaces up to the next tab stop there, and counts each).
class TabColumns {
 public:
  virtual std::uint32_t width(std::size_t offset) = 0;

 protected:
  ~TabColumns() = default;
};

// Parses one definition starting at content[start], where content is a paragraph's lines
// (container prefixes and leading indentation removed) joined by '\n'. A definition ends at a
// line end: on success, end is the offset of that '\n' or content.size().
bool parse_link_definition(std::string_view content, std::size_t start, TabColumns& tabs,
                           ParsedDefinition& out);

}  // namespace velmic::markdown
