// Token ids against the reference package, for the four base encodings, through the stored
// expectations of tests/data/tokens/expectations.txt (tools/encodings/token_expectations.mjs
// writes them and can show the first differing token of a mismatch). The texts are built here
// exactly as tools/encodings/token_texts.mjs builds them; a stored hash of each text guards that.
// Every text also decodes back from its tokens.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../tests/cpp/json_text.h"
#include "../../tests/cpp/sha256.h"
#include "tokenizer/core_bpe.h"

namespace velmic::tokenizer {
namespace {

const std::string kData = VELMIC_TEST_DATA;

constexpr Encoding kBaseEncodings[] = {Encoding::R50kBase, Encoding::P50kBase, Encoding::Cl100kBase,
                                       Encoding::O200kBase};

struct Expectation {
  std::size_t count = 0;
  std::string ids_hash;
  std::string ids;  // "id,id,..." for short texts, else empty
};

struct TextExpectations {
  std::string text_hash;
  Expectation by_encoding[std::size(kBaseEncodings)];
};

// key -> expectations; lines "KEY TEXT_HASH COUNT:IDS_HASH[:IDS] x4" after a comment line.
const std::map<std::string, TextExpectations>& expectations() {
  static const std::map<std::string, TextExpectations> loaded = [] {
    std::map<std::string, TextExpectations> all;
    std::ifstream in(kData + "/tokens/expectations.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("#")) continue;
      std::istringstream fields(line);
      std::string key;
      TextExpectations e;
      fields >> key >> e.text_hash;
      for (Expectation& cell : e.by_encoding) {
        std::string field;
        fields >> field;
        const auto colon = field.find(':');
        const auto second = field.find(':', colon + 1);
        cell.count = std::stoul(field.substr(0, colon));
        cell.ids_hash = field.substr(colon + 1, second - colon - 1);
        if (second != std::string::npos) cell.ids = field.substr(second + 1);
      }
      all[key] = e;
    }
    return all;
  }();
  return loaded;
}

std::string hash16(std::string_view bytes) {
  return test_support::sha256_hex(bytes).substr(0, 16);
}

std::string ids_hash(const std::vector<Rank>& ids) {
  std::string bytes;
  for (const Rank id : ids) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((id >> shift) & 0xFF);
  }
  return hash16(bytes);
}

std::string joined(const std::vector<Rank>& ids) {
  std::string out;
  for (const Rank id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
  return out;
}

// Checks one text against its stored expectations; returns the number of failures reported.
int check_text(const std::string& key, const std::string& text) {
  const auto found = expectations().find(key);
  if (found == expectations().end()) {
    ADD_FAILURE() << key << ": no stored expectation";
    return 1;
  }
  if (found->second.text_hash != hash16(text)) {
    ADD_FAILURE() << key << ": the text differs from the one the expectations were made from";
    return 1;
  }
  int failures = 0;
  for (std::size_t i = 0; i < std::size(kBaseEncodings); ++i) {
    const Encoding encoding = kBaseEncodings[i];
    const std::string name(encoding_name(encoding));
    const Expectation& e = found->second.by_encoding[i];
    const CoreBPE& bpe = core_bpe(encoding);
    const std::vector<Rank> ids = bpe.encode_ordinary(text);
    const bool ids_match = ids.size() == e.count && ids_hash(ids) == e.ids_hash &&
                           (e.ids.empty() || joined(ids) == e.ids);
    if (!ids_match) {
      ADD_FAILURE()
          << key << " " << name << ": " << ids.size() << " tokens, expected " << e.count
          << (e.ids.empty() ? "" : "; expected ids " + e.ids + ", got " + joined(ids))
          << " (node tools/encodings/token_expectations.mjs check shows the first difference)";
      ++failures;
    }
    if (bpe.decode(ids) != text) {
      ADD_FAILURE() << key << " " << name << ": decoding the tokens does not give the text back";
      ++failures;
    }
  }
  return failures;
}

// Stops a set after this many failing texts: one fault tends to fail thousands of them.
constexpr int kMaxFailures = 20;

TEST(TokenExpectations, MarkdownTexts) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(kData + "/markdown")) {
    if (entry.path().extension() == ".jsonl") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  int failures = 0;
  std::size_t texts = 0;
  for (const auto& file : files) {
    std::ifstream in(file);
    std::size_t index = 0;
    for (std::string line; std::getline(in, line) && failures < kMaxFailures; ++index) {
      const auto text = test_support::json_string_member(line, "text");
      if (!text) continue;  // a lone surrogate: no UTF-8 text has one
      failures +=
          check_text("markdown/" + file.stem().string() + "/" + std::to_string(index), *text);
      ++texts;
    }
  }
  EXPECT_GT(texts, 2900u);
}

// Every scalar value in five contexts, in blocks of 4096 code points.
TEST(TokenExpectations, UnicodeSweep) {
  struct Context {
    const char* name;
    const char* before;
    const char* after;
    int repeat;
  };
  const Context contexts[] = {{"alone", "", "\n", 1},
                              {"letters", "a", "b ", 1},
                              {"space", " ", "", 1},
                              {"digits", "", "123 ", 1},
                              {"repeated", "", "\n", 3}};
  constexpr char32_t kBlock = 4096;
  int failures = 0;
  for (const Context& context : contexts) {
    for (char32_t block = 0; block < 0x110000 / kBlock && failures < kMaxFailures; ++block) {
      std::string text;
      for (char32_t c = block * kBlock; c < (block + 1) * kBlock; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        text += context.before;
        for (int r = 0; r < context.repeat; ++r) test_support::append_utf8(text, c);
        text += context.after;
      }
      failures +=
          check_text(std::string("sweep/") + context.name + "/" + std::to_string(block), text);
    }
  }
}

// Random mixes of scripts, digits, contractions (U+017F included), whitespace runs, line breaks
// and emoji, stored in tests/data/tokens/random-texts.jsonl.
TEST(TokenExpectations, RandomTexts) {
  std::ifstream in(kData + "/tokens/random-texts.jsonl");
  int failures = 0;
  std::size_t index = 0;
  for (std::string line; std::getline(in, line) && failures < kMaxFailures; ++index) {
    const auto text = test_support::json_string_member(line, "text");
    ASSERT_TRUE(text) << index;
    failures += check_text("random/" + std::to_string(index), *text);
  }
  EXPECT_EQ(index, 2000u);
}

std::uint32_t xorshift32(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Long pieces without spaces: the merge must stay fast and exact on them.
TEST(TokenExpectations, LongRuns) {
  struct Run {
    const char* name;
    std::string unit;
    std::size_t count;
    std::uint32_t seed;  // 0: unit repeated; otherwise count random picks from the unit
  };
  const std::string base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const Run runs[] = {
      {"one-letter", "a", 100000, 0},    {"two-letters", "ab", 50000, 0},
      {"capitals", "A", 100000, 0},      {"digits", "0123456789", 10000, 0},
      {"accented", "é", 50000, 0},       {"cjk", "日本語", 20000, 0},
      {"emoji", "😀", 25000, 0},          {"newlines", "\n", 100000, 0},
      {"spaces", " ", 100000, 0},        {"minified", "if(a){b=c+d;}else{e=f(g,h)/2;}", 3000, 0},
      {"base64", base64, 100000, 12345}, {"hex", "0123456789abcdef", 100000, 777},
  };
  for (const Run& run : runs) {
    std::string text;
    if (run.seed == 0) {
      for (std::size_t i = 0; i < run.count; ++i) text += run.unit;
    } else {
      std::uint32_t state = run.seed;
      for (std::size_t i = 0; i < run.count; ++i)
        text += run.unit[xorshift32(state) % run.unit.size()];
    }
    check_text(std::string("long/") + run.name, text);
  }
}

}  // namespace
}  // namespace velmic::tokenizer
