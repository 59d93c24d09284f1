// Reads the Markdown fixtures (tests/data/markdown/*.jsonl): one JSON object a line with the
// document's "text" and its expected tree "nodes" as [kind, start, end] in pre-order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmic::bench {

struct FixtureNode {
  std::uint32_t kind, start, end;
};

struct FixtureDocument {
  std::string text;
  std::vector<FixtureNode> nodes;
};

// Every document of the file at path; fails with std::runtime_error on a malformed line.
std::vector<FixtureDocument> read_markdown_fixtures(const std::string& path);

}  // namespace velmic::bench
