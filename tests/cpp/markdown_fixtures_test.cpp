// Every Markdown fixture document through to_mdast, so that the whole corpus runs under the
// sanitizers with the rest of the suite. Each file of tests/data/markdown/*.jsonl is one test,
// picked up by name. A document with "nodes" must give exactly that list of [kind, start, end]
// in pre-order; a document without (one on which the reference library fails) must give ranges
// that lie within the text and nest, but for the one line ending that a fence or HTML block may
// keep past the end of its container, as in the reference's trees. A failure names the file and
// the first differing documents, each with its first differing node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json_text.h"
#include "markdown/mdast.h"
#include "unicode/unicode.h"

namespace velmic::markdown {
namespace {

using test_support::FixtureNode;

// How many differing documents a failure shows; the count of all of them comes first.
constexpr std::size_t kShownDocuments = 8;

std::vector<std::string> fixture_files() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(VELMIC_TEST_DATA "/markdown")) {
    if (entry.path().extension() == ".jsonl") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The start of `text`, cut at a character boundary, as a C-like literal: enough to recognise a
// document.
std::string excerpt(std::string_view text) {
  std::size_t length = std::min<std::size_t>(text.size(), 60);
  while (!unicode::is_char_boundary(text, length)) --length;
  std::string out = "\"";
  for (const char c : text.substr(0, length)) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + (length < text.size() ? "\"..." : "\"");
}

std::string shown(const std::vector<FixtureNode>& nodes, std::size_t at) {
  if (at >= nodes.size()) return "(no node)";
  const FixtureNode& n = nodes[at];
  return "[" + std::to_string(n.kind) + ", " + std::to_string(n.start) + ", " +
         std::to_string(n.end) + "]";
}

std::vector<FixtureNode> tree_of(std::string_view text) {
  std::vector<FixtureNode> nodes;
  for (const Node& node : to_mdast(text).nodes) {
    nodes.push_back({static_cast<std::uint32_t>(node.kind), node.start, node.end});
  }
  return nodes;
}

// Empty when `got` is `want`, else where they first differ.
std::string first_difference(const std::vector<FixtureNode>& want,
                             const std::vector<FixtureNode>& got) {
  if (want == got) return {};
  const auto differ = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
  const auto at = static_cast<std::size_t>(differ.first - want.begin());
  return "node " + std::to_string(at) + " of " + std::to_string(want.size()) + ": want " +
         shown(want, at) + " got " + shown(got, at) + " (" + std::to_string(got.size()) + " nodes)";
}

// Empty when every range of `got` lies within `text` and nests, else the first that does not.
std::string first_bad_range(std::string_view text, const std::vector<FixtureNode>& got) {
  std::vector<std::uint32_t> open_ends;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const FixtureNode& n = got[i];
    if (n.start > n.end || n.end > text.size())
      return "node " + std::to_string(i) + " " + shown(got, i) + " lies outside the text";
    while (!open_ends.empty() && n.start >= open_ends.back()) open_ends.pop_back();
    if (!open_ends.empty() && n.end > open_ends.back()) {
      const std::string_view overhang = text.substr(open_ends.back(), n.end - open_ends.back());
      const bool may_overhang = n.kind == static_cast<std::uint32_t>(NodeType::Code) ||
                                n.kind == static_cast<std::uint32_t>(NodeType::Html);
      if (!may_overhang || (overhang != "\n" && overhang != "\r" && overhang != "\r\n")) {
        return "node " + std::to_string(i) + " " + shown(got, i) +
               " ends past its container's end " + std::to_string(open_ends.back());
      }
    }
    open_ends.push_back(n.end);
  }
  return {};
}

class MarkdownFixtures : public testing::TestWithParam<std::string> {};

TEST_P(MarkdownFixtures, TreesMatchOrNest) {
  std::ifstream in(GetParam());
  ASSERT_TRUE(in) << GetParam();
  std::size_t documents = 0;
  std::vector<std::string> differences;
  std::string line;
  for (std::size_t line_number = 1; std::getline(in, line); ++line_number) {
    if (line.empty()) continue;
    ++documents;
    const auto name = test_support::json_string_member(line, "name");
    const auto text = test_support::json_string_member(line, "text");
    const std::string where = "line " + std::to_string(line_number) + " " + name.value_or("?");
    if (!text) {
      differences.push_back(where + ": no readable \"text\"");
      continue;
    }
    const std::vector<FixtureNode> got = tree_of(*text);
    const bool has_nodes = line.find("\"nodes\": ") != std::string::npos;
    const auto want = test_support::json_nodes_member(line);
    std::string difference;
    if (has_nodes && !want) {
      difference = "unreadable \"nodes\"";
    } else {
      difference = want ? first_difference(*want, got) : first_bad_range(*text, got);
    }
    if (!difference.empty())
      differences.push_back(where + " " + excerpt(*text) + ": " + difference);
  }
  EXPECT_GT(documents, 0u) << GetParam();
  std::string report;
  for (std::size_t i = 0; i < std::min(differences.size(), kShownDocuments); ++i) {
    report += "\n  " + differences[i];
  }
  EXPECT_TRUE(differences.empty()) << GetParam() << ": " << differences.size() << " of "
                                   << documents << " documents differ; the first:" << report;
}

// The test's name: the file's stem, other characters than letters and digits as '_'.
std::string test_name(const testing::TestParamInfo<std::string>& file) {
  std::string name = std::filesystem::path(file.param).stem().string();
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, MarkdownFixtures, testing::ValuesIn(fixture_files()), test_name);

}  // namespace
}  // namespace velmic::markdown
