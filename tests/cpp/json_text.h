// Test support: reads members of a JSON object written on one line, as the fixtures of
// tests/data/markdown/*.jsonl are: a string member, and the "nodes" member, an array of integer
// triples. Enough JSON for those files, not a general parser.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmic::test_support {

// Appends the UTF-8 encoding of scalar value c.
inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The value of the string member `key` of the JSON object on `line`, decoded to UTF-8; nullopt
// when the member is missing or holds a lone surrogate (no valid UTF-8 text carries one).
inline std::optional<std::string> json_string_member(std::string_view line, std::string_view key) {
  const std::string pattern = "\"" + std::string(key) + "\": \"";
  std::size_t i = line.find(pattern);
  if (i == std::string_view::npos) return std::nullopt;
  i += pattern.size();
  auto hex4 = [&](std::size_t at) {
    return static_cast<char32_t>(std::stoul(std::string(line.substr(at, 4)), nullptr, 16));
  };
  std::string out;
  while (i < line.size() && line[i] != '"') {
    if (line[i] != '\\') {
      out += line[i++];
      continue;
    }
    const char escape = line[i + 1];
    i += 2;
    switch (escape) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        char32_t c = hex4(i);
        i += 4;
        if (c >= 0xDC00 && c < 0xE000) return std::nullopt;
        if (c >= 0xD800 && c < 0xDC00) {
          if (line.substr(i, 2) != "\\u") return std::nullopt;
          const char32_t low = hex4(i + 2);
          if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        append_utf8(out, c);
        break;
      }
      default:
        out += escape;  // \" \\ \/
    }
  }
  return out;
}

// One entry [kind, start, end] of a fixture's "nodes" member.
struct FixtureNode {
  std::uint32_t kind, start, end;
  bool operator==(const FixtureNode&) const = default;
};

// The entries of the "nodes" member of the JSON object on `line`; nullopt when the member is
// missing or is not an array of triples of integers below 2^32.
inline std::optional<std::vector<FixtureNode>> json_nodes_member(std::string_view line) {
  const std::string_view key = "\"nodes\": [";
  std::size_t i = line.find(key);
  if (i == std::string_view::npos) return std::nullopt;
  i += key.size();
  auto skip = [&](std::string_view chars) {
    while (i < line.size() && chars.find(line[i]) != std::string_view::npos) ++i;
  };
  std::vector<FixtureNode> nodes;
  while (true) {
    skip(" ,");
    if (i == line.size()) return std::nullopt;
    if (line[i] == ']') return nodes;
    if (line[i] != '[') return std::nullopt;
    std::uint32_t values[3];
    for (std::uint32_t& value : values) {
      ++i;  // '[' or ','
      skip(" ");
      const auto [end, error] = std::from_chars(line.data() + i, line.data() + line.size(), value);
      if (error != std::errc()) return std::nullopt;
      i = static_cast<std::size_t>(end - line.data());
      skip(" ");
    }
    if (i == line.size() || line[i] != ']') return std::nullopt;
    ++i;
    nodes.push_back({values[0], values[1], values[2]});
  }
}

}  // namespace velmic::test_support
