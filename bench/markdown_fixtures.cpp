// Reads the fixtures line by line through the tests' JSON member readers.
#include "markdown_fixtures.h"

#include <fstream>
#include <stdexcept>

#include "../tests/cpp/json_text.h"

namespace velmic::bench {
namespace {

// Throws with the fixture path and line number in front, so the error message points at the bad
// line in the file.
[[noreturn]] void fail(const std::string& path, std::size_t line_number) {
  throw std::runtime_error(path + ":" + std::to_string(line_number) + ": malformed fixture line");
}

}  // namespace

std::vector<FixtureDocument> read_markdown_fixtures(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path);
  std::vector<FixtureDocument> documents;
  std::string line;
  // line_number counts every line read, including the empty ones that are skipped, so the number
  // in an error matches the line as it sits in the file.
  for (std::size_t line_number = 1; std::getline(file, line); ++line_number) {
    if (line.empty()) continue;
    std::optional<std::string> text = test_support::json_string_member(line, "text");
    std::optional<std::vector<FixtureNode>> nodes = test_support::json_nodes_member(line);
    // Both the "text" and "nodes" members must parse; one bad line aborts the whole read instead
    // of being dropped.
    if (!text || !nodes) fail(path, line_number);
    documents.push_back({std::move(*text), std::move(*nodes)});
  }
  return documents;
}

}  // namespace velmic::bench
