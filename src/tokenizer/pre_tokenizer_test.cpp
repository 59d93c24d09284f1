#include "tokenizer/pre_tokenizer.h"

#include <gtest/gtest.h>

#include "../../tests/cpp/json_text.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace velmic::tokenizer {
namespace {

const std::string kData = VELMIC_TEST_DATA "/pre_tokenizer/";
constexpr SplitPattern kPatterns[] = {SplitPattern::R50k, SplitPattern::Cl100k,
                                      SplitPattern::O200k};
const char* const kPatternNames[] = {"r50k", "cl100k", "o200k"};

std::vector<std::uint32_t> piece_lengths(SplitPattern pattern, std::string_view text) {
  std::vector<std::uint32_t> ends;
  pre_tokenize(pattern, text, ends);
  std::vector<std::uint32_t> lengths;
  std::uint32_t start = 0;
  for (std::uint32_t end : ends) {
    lengths.push_back(end - start);
    start = end;
  }
  return lengths;
}

std::vector<std::string> pieces(SplitPattern pattern, std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::uint32_t length : piece_lengths(pattern, text)) {
    out.emplace_back(text.substr(start, length));
    start += length;
  }
  return out;
}

// FNV-1a 64 over 32-bit words, as tools/gen_pre_tokenizer_cases.py computes it: each piece
// length, and 0 after each text.
struct LengthHash {
  std::uint64_t value = 0xCBF29CE484222325ull;
  void add_text(const std::vector<std::uint32_t>& lengths) {
    for (std::uint32_t n : lengths) value = (value ^ n) * 0x100000001B3ull;
    value *= 0x100000001B3ull;
  }
  std::string hex() const {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
    return buffer;
  }
};

std::string utf8(char32_t c) {
  std::string out;
  test_support::append_utf8(out, c);
  return out;
}

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, separator)) fields.push_back(field);
  if (!line.empty() && line.back() == separator) fields.emplace_back();
  return fields;
}

std::vector<std::uint32_t> parse_lengths(const std::string& field) {
  std::vector<std::uint32_t> lengths;
  for (const std::string& n : split(field, ','))
    lengths.push_back(static_cast<std::uint32_t>(std::stoul(n)));
  return lengths;
}

// Undoes the escaping of random.txt: \xHH is a byte, everything else stands for itself.
std::string unescape(const std::string& escaped) {
  std::string out;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '\\') {
      out += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += escaped[i];
    }
  }
  return out;
}

// Cases that show how the patterns' alternatives and give-back decide the pieces.
TEST(PreTokenizer, HandPickedCases) {
  struct Case {
    SplitPattern pattern;
    std::string text;
    std::vector<std::string> pieces;
  };
  using enum SplitPattern;
  const Case cases[] = {
      // `\s+(?!\S)` gives the last space back to ` ?\p{L}+`, but keeps a run at the end.
      {R50k, "  hello  ", {" ", " hello", "  "}},
      {Cl100k, "  hello  ", {" ", " hello", "  "}},
      {O200k, "  hello  ", {" ", " hello", "  "}},
      // A lone whitespace character other than a space before a letter: `\s+` in r50k, the
      // optional leading character of the letter run in cl100k and o200k.
      {R50k, "x\t\ty", {"x", "\t", "\t", "y"}},
      {Cl100k, "x\t\ty", {"x", "\t", "\ty"}},
      {O200k, "a\xE3\x80\x80\xE3\x80\x80z", {"a", "\xE3\x80\x80", "\xE3\x80\x80z"}},
      // Line breaks: r50k has no `\s*[\r\n]+`, so CRLF runs give back their last LF; in
      // cl100k and o200k the run ends after its last CR or LF.
      {R50k, "a\r\n\r\nb", {"a", "\r\n\r", "\n", "b"}},
      {Cl100k, "a\r\n\r\nb", {"a", "\r\n\r\n", "b"}},
      {Cl100k, "a  \n  b", {"a", "  \n", " ", " b"}},
      {O200k, "a \n\t\n \n", {"a", " \n\t\n \n"}},
      // ` ?[^\s\p{L}\p{N}]+[\r\n]*` keeps the line breaks after punctuation; o200k also
      // keeps slashes after them.
      {Cl100k, "x.\n\ny", {"x", ".\n\n", "y"}},
      {Cl100k, "a.\n/b", {"a", ".\n", "/b"}},
      {O200k, "a.\n/b", {"a", ".\n/", "b"}},
      // One punctuation character joins the following letters; two form their own piece.
      {Cl100k, "(hello ((hello", {"(hello", " ((", "hello"}},
      {Cl100k, " 's", {" '", "s"}},
      // Contractions: r50k matches lowercase only; cl100k folds case, including U+017F.
      {R50k, "IT'S it's", {"IT", "'", "S", " it", "'s"}},
      {Cl100k, "IT'S it'\xC5\xBF we'Ll", {"IT", "'S", " it", "'\xC5\xBF", " we", "'Ll"}},
      {O200k, "IT'S don't we'Ll x'\xC5\xBF", {"IT'S", " don't", " we'Ll", " x'\xC5\xBF"}},
      // Numbers come in groups of at most three in cl100k and o200k.
      {R50k, "1234567", {"1234567"}},
      {Cl100k, "1234567", {"123", "456", "7"}},
      {O200k, "x12345", {"x", "123", "45"}},
      // A combining mark is no letter in r50k and cl100k; in o200k it sits on both sides of
      // the case split.
      {R50k, "e\xCC\x81x", {"e", "\xCC\x81", "x"}},
      {Cl100k, "e\xCC\x81x", {"e", "\xCC\x81x"}},
      {O200k, "e\xCC\x81x", {"e\xCC\x81x"}},
      // o200k splits at case changes: an uppercase run continues into lowercase, not back.
      {O200k, "helloWorld HTTPServer", {"hello", "World", " HTTPServer"}},
      // The upper-side run gives back to its last caseless letter or mark when no lowercase
      // letter follows; the rest becomes an uppercase piece.
      {O200k,
       "\xE4\xB8\xAD"
       "AB",
       {"\xE4\xB8\xAD", "AB"}},
      {O200k,
       "\xE4\xB8\xAD"
       "Ab",
       {"\xE4\xB8\xAD"
        "Ab"}},
      {O200k,
       "\xCC\x81"
       "A",
       {"\xCC\x81", "A"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pieces(c.pattern, c.text), c.pieces)
        << kPatternNames[static_cast<int>(c.pattern)] << " on \"" << c.text << "\"";
}

// Runs of a million characters where a backtracking engine would retry from every character:
// the scanners settle each run in one or two passes.
TEST(PreTokenizer, LongRunsSplitInLinearTime) {
  struct Case {
    SplitPattern pattern;
    std::string text;
    std::vector<std::uint32_t> lengths;
  };
  constexpr std::uint32_t n = 1 << 20;
  auto repeat = [](std::string_view unit, std::uint32_t count) {
    std::string out;
    for (std::uint32_t i = 0; i < count; ++i) out += unit;
    return out;
  };
  using enum SplitPattern;
  const Case cases[] = {
      {R50k, repeat(" ", n) + "x", {n - 1, 2}},
      {R50k, repeat("\r\n", n) + "x", {2 * n - 1, 1, 1}},
      {Cl100k, repeat("\r\n", n) + "x", {2 * n, 1}},
      {Cl100k, "\n" + repeat(" ", n) + "x", {1, n - 1, 2}},
      {O200k, repeat(" \n", n) + " x", {2 * n, 2}},
      // An upper-side run that no lowercase letter follows gives back to its first character.
      {O200k, "\xE4\xB8\xAD" + repeat("A", n), {3, n}},
      {O200k, repeat("\xCC\x81", n) + "A", {2 * n, 1}},
      {O200k, repeat(".", n) + repeat("\n/", n) + "x", {3 * n, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(piece_lengths(c.pattern, c.text), c.lengths)
        << kPatternNames[static_cast<int>(c.pattern)] << " on " << c.text.substr(0, 8);
}

TEST(PreTokenizer, EmptyTextHasNoPieces) {
  for (SplitPattern pattern : kPatterns) EXPECT_TRUE(piece_lengths(pattern, "").empty());
}

// Random strings mixing scripts, digits, contractions, whitespace runs and emoji, and long
// runs without spaces, split by the reference patterns (tools/gen_pre_tokenizer_cases.py).
TEST(PreTokenizer, MatchesReferenceOnRandomStrings) {
  std::ifstream file(kData + "random.txt");
  ASSERT_TRUE(file) << "missing random.txt";
  std::string line;
  int count = 0;
  while (std::getline(file, line)) {
    const std::vector<std::string> fields = split(line, '\t');
    ASSERT_EQ(fields.size(), 4u) << line;
    const std::string text = unescape(fields[0]);
    for (int p = 0; p < 3; ++p)
      EXPECT_EQ(piece_lengths(kPatterns[p], text), parse_lengths(fields[p + 1]))
          << kPatternNames[p] << " on \"" << fields[0] << "\"";
    ++count;
  }
  EXPECT_GT(count, 0);
}

// Every scalar value in eleven contexts; the contexts mirror sweep_contexts() of the generator.
TEST(PreTokenizer, MatchesReferenceOnEveryScalarValue) {
  std::ifstream file(kData + "sweep.txt");
  ASSERT_TRUE(file) << "missing sweep.txt";
  std::string line;
  while (std::getline(file, line)) {
    if (line.starts_with('#')) continue;
    const std::vector<std::string> fields = split(line, ' ');
    ASSERT_EQ(fields.size(), 4u) << line;
    const char32_t block = static_cast<char32_t>(std::stoul(fields[0], nullptr, 16));
    LengthHash hashes[3];
    for (char32_t c = block; c < block + 1024; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const std::string s = utf8(c);
      const std::string contexts[] = {s,
                                      "a" + s + "B",
                                      " " + s,
                                      s + "123",
                                      s + s + s,
                                      "'" + s + "'s",
                                      "x'" + s + "y",
                                      "A" + s + "a",
                                      " " + s + "A",
                                      "\t" + s + "\n",
                                      s + " x"};
      for (int p = 0; p < 3; ++p)
        for (const std::string& text : contexts)
          hashes[p].add_text(piece_lengths(kPatterns[p], text));
    }
    for (int p = 0; p < 3; ++p)
      EXPECT_EQ(hashes[p].hex(), fields[p + 1])
          << kPatternNames[p] << " differs in the block of U+" << fields[0];
  }
}

// The texts of the Markdown fixtures.
TEST(PreTokenizer, MatchesReferenceOnMarkdownDocuments) {
  std::ifstream file(kData + "markdown.txt");
  ASSERT_TRUE(file) << "missing markdown.txt";
  std::string current_stem;
  std::vector<std::string> documents;
  std::string line;
  while (std::getline(file, line)) {
    if (line.starts_with('#')) continue;
    const std::vector<std::string> fields = split(line, ' ');
    ASSERT_EQ(fields.size(), 5u) << line;
    if (fields[0] != current_stem) {
      current_stem = fields[0];
      documents.clear();
      std::ifstream jsonl(std::string(VELMIC_TEST_DATA) + "/markdown/" + current_stem + ".jsonl");
      ASSERT_TRUE(jsonl) << current_stem;
      for (std::string document; std::getline(jsonl, document);) documents.push_back(document);
    }
    const std::size_t index = std::stoul(fields[1]);
    ASSERT_LT(index, documents.size());
    const std::optional<std::string> text =
        test_support::json_string_member(documents[index], "text");
    ASSERT_TRUE(text) << current_stem << ":" << index;
    for (int p = 0; p < 3; ++p) {
      LengthHash hash;
      hash.add_text(piece_lengths(kPatterns[p], *text));
      EXPECT_EQ(hash.hex(), fields[p + 2])
          << kPatternNames[p] << " on " << current_stem << ":" << index;
    }
  }
}

}  // namespace
}  // namespace velmic::tokenizer
