// Test support: reads one string member of a JSON object written on one line, as the fixtures
// of tests/data/markdown/*.jsonl are. Enough JSON for those files, not a general parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace velmic::test_support
