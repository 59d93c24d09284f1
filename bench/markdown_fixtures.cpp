// A reader for exactly the JSON that the fixtures use: one object a line whose members are
// strings or arrays of arrays of integers. Unknown members are skipped when they are strings.
#include "markdown_fixtures.h"

#include <fstream>
#include <stdexcept>
#include <string_view>

namespace velmic::bench {
namespace {

class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  FixtureDocument document() {
    FixtureDocument doc;
    expect('{');
    for (bool more = peek() != '}'; more; more = take_if(',')) {
      const std::string key = string();
      expect(':');
      if (key == "nodes") {
        doc.nodes = nodes();
      } else if (key == "text") {
        doc.text = string();
      } else {
        string();
      }
    }
    expect('}');
    return doc;
  }

 private:
  [[noreturn]] void fail() const {
    throw std::runtime_error("malformed fixture line at column " + std::to_string(pos_));
  }
  void skip_blanks() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
  }
  char peek() {
    skip_blanks();
    if (pos_ >= line_.size()) fail();
    return line_[pos_];
  }
  bool take_if(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  void expect(char c) {
    if (!take_if(c)) fail();
  }

  std::uint32_t integer() {
    skip_blanks();
    std::uint64_t value = 0;
    const std::size_t begin = pos_;
    while (pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(line_[pos_++] - '0');
      if (value > UINT32_MAX) fail();
    }
    if (pos_ == begin) fail();
    return static_cast<std::uint32_t>(value);
  }

  std::vector<FixtureNode> nodes() {
    std::vector<FixtureNode> result;
    expect('[');
    for (bool more = peek() != ']'; more; more = take_if(',')) {
      expect('[');
      FixtureNode node{};
      node.kind = integer();
      expect(',');
      node.start = integer();
      expect(',');
      node.end = integer();
      expect(']');
      result.push_back(node);
    }
    expect(']');
    return result;
  }

  std::uint32_t hex4() {
    if (pos_ + 4 > line_.size()) fail();
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = line_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<std::uint32_t>(c - 'A' + 10);
      else
        fail();
    }
    return value;
  }

  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string string() {
    expect('"');
    std::string out;
    while (true) {
      if (pos_ >= line_.size()) fail();
      const char c = line_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= line_.size()) fail();
      switch (line_[pos_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t cp = hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && line_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
          }
          append_utf8(out, cp);
          break;
        }
        default:
          fail();
      }
    }
  }

  std::string_view line_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<FixtureDocument> read_markdown_fixtures(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path);
  std::vector<FixtureDocument> documents;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty()) documents.push_back(LineReader(line).document());
  }
  return documents;
}

}  // namespace velmic::bench
