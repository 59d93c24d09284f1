// Link reference definitions at the start of a paragraph's content.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmic::markdown {

// One definition found at the start of content: it spans its lines up to (not including) the
// line ending at content[end]; label is the raw text between its brackets.
struct ParsedDefinition {
  std::size_t end;
  std::string_view label;
};

// Parses one definition starting at content[start], where content is a paragraph's lines
// (container prefixes and leading indentation removed) joined by '\n'. A definition ends at a
// line end: on success, end is the offset of that '\n' or content.size().
bool parse_link_definition(std::string_view content, std::size_t start, ParsedDefinition& out);

}  // namespace velmic::markdown
