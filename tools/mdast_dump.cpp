// mdast-dump: reads NUL-separated UTF-8 documents on standard input and prints one JSON array
// holding, per document, the pre-order list of [kind, start, end] triples of its tree (root
// excluded).
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "markdown/mdast.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::string out = "[";
  std::size_t start = 0;
  bool first_document = true;
  char buffer[64];
  while (true) {
    std::size_t end = input.find('\0', start);
    if (end == std::string::npos) end = input.size();
    std::string_view document(input.data() + start, end - start);
    velmic::markdown::Document tree = velmic::markdown::to_mdast(document);
    if (!first_document) out += ",\n";
    first_document = false;
    out += '[';
    bool first_node = true;
    for (const velmic::markdown::Node& node : tree.nodes) {
      if (!first_node) out += ',';
      first_node = false;
      std::snprintf(buffer, sizeof buffer, "[%u,%u,%u]", static_cast<unsigned>(node.kind),
                    node.start, node.end);
      out += buffer;
    }
    out += ']';
    if (end >= input.size()) break;
    start = end + 1;
  }
  out += "]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
