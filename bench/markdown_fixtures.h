// Reads the Markdown fixtures (tests/data/markdown/*.jsonl): one JSON object a line with the
// document's "text" and its expected tree "nodes" as [kind, start, end] in pre-order.
#pragma once

#include <string>
#include <vector>

#include "../tests/cpp/json_text.h"

namespace velmic::bench {

using test_support::FixtureNode;

struct FixtureDocument {
  std::string text;
  std::vector<FixtureNode> nodes;
};

// Every document of the file at path; fails with std::runtime_error on a malformed line.
std::vector<FixtureDocument> read_markdown_fixtures(const std::string& path);

}  // namespace velmic::bench
