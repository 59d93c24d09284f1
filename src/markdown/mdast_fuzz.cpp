// libFuzzer target over to_mdast: every input gives a tree whose ranges lie within the text and
// nest (each node's descendants lie within its range, subtree ends stay within their parent's),
// but for the one line ending that a fence may keep past its container.
// Build and run with tools/fuzz.sh.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "markdown/mdast.h"

namespace {

// to_mdast takes valid UTF-8 only (the module hands it Python strings): other inputs are skipped.
bool is_valid_utf8(const std::uint8_t* s, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    std::uint8_t c = s[i];
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    std::uint32_t cp = len == 1 ? c : c & (0x7f >> len);
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3f);
    }
    static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!is_valid_utf8(data, size)) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  velmic::markdown::Document doc = velmic::markdown::to_mdast(text);
  const auto& nodes = doc.nodes;
  const auto count = static_cast<std::uint32_t>(nodes.size());
  // Open ancestors as node indices; a node's range and subtree must lie within the innermost.
  std::vector<std::uint32_t> ancestors;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto& node = nodes[i];
    if (node.start > node.end || node.end > size) std::abort();
    if (static_cast<std::size_t>(node.kind) >= 34) std::abort();
    if (node.subtree_end <= i || node.subtree_end > count) std::abort();
    while (!ancestors.empty() && nodes[ancestors.back()].subtree_end <= i) ancestors.pop_back();
    if (!ancestors.empty()) {
      const auto& parent = nodes[ancestors.back()];
      // As in the reference's trees, a fence or HTML block may keep one line ending past its
      // container's end.
      bool overhang = (node.kind == velmic::NodeType::Code || node.kind == velmic::NodeType::Html) &&
                      node.end > parent.end && node.end - parent.end <= 2 &&
                      (text[parent.end] == '\n' || text[parent.end] == '\r');
      if (node.start < parent.start || (node.end > parent.end && !overhang)) std::abort();
      if (node.subtree_end > parent.subtree_end) std::abort();
    }
    ancestors.push_back(i);
  }
  return 0;
}
