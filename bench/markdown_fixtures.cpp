// Reads the fixtures line by line: the "text" member through the tests' JSON string reader, the
// "nodes" member as the array of integer triples it always is.
#include "markdown_fixtures.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "../tests/cpp/json_text.h"

namespace velmic::bench {
namespace {

[[noreturn]] void fail(const std::string& path, std::size_t line_number) {
  throw std::runtime_error(path + ":" + std::to_string(line_number) + ": malformed fixture line");
}

// The [kind, start, end] triples of the "nodes" member of line, or nullopt when malformed.
std::optional<std::vector<FixtureNode>> nodes_member(const std::string& line) {
  const std::string_view key = "\"nodes\": [";
  std::size_t at = line.find(key);
  if (at == std::string::npos) return std::nullopt;
  at += key.size();
  std::vector<FixtureNode> nodes;
  const char* p = line.c_str() + at;
  while (true) {
    while (*p == ' ' || *p == ',') ++p;
    if (*p == ']') return nodes;
    if (*p != '[') return std::nullopt;
    std::uint32_t values[3];
    for (std::uint32_t& value : values) {
      ++p;  // '[' or ','
      while (*p == ' ') ++p;
      char* end = nullptr;
      const unsigned long parsed = std::strtoul(p, &end, 10);
      if (end == p || parsed > UINT32_MAX) return std::nullopt;
      value = static_cast<std::uint32_t>(parsed);
      p = end;
    }
    if (*p != ']') return std::nullopt;
    ++p;
    nodes.push_back({values[0], values[1], values[2]});
  }
}

}  // namespace

std::vector<FixtureDocument> read_markdown_fixtures(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path);
  std::vector<FixtureDocument> documents;
  std::string line;
  for (std::size_t line_number = 1; std::getline(file, line); ++line_number) {
    if (line.empty()) continue;
    std::optional<std::string> text = test_support::json_string_member(line, "text");
    std::optional<std::vector<FixtureNode>> nodes = nodes_member(line);
    if (!text || !nodes) fail(path, line_number);
    documents.push_back({std::move(*text), std::move(*nodes)});
  }
  return documents;
}

}  // namespace velmic::bench
