// The committed rank files against their published digests, and the generated tables against
// the rank files: every token found at its rank, and merged back to itself.
#include "tokenizer/rank_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../tests/cpp/sha256.h"
#include "tokenizer/byte_pair_merge.h"

namespace velmic::tokenizer {
namespace {

// Ties each committed rank file to its generated table, the number of lines the file must have,
// and the hex SHA-256 digest its bytes must hash to.
struct RankFile {
  const char* name;
  const RankTable* table;
  std::size_t token_count;
  const char* sha256;
};

const RankFile kRankFiles[] = {
    {"r50k_base", &kR50kBaseRanks, 50256,
     "306cd27f03c1a714eca7108e03d66b7dc042abe8c258b44c199a7ed9838dd930"},
    {"p50k_base", &kP50kBaseRanks, 50280,
     "94b5ca7dff4d00767bc256fdd1b27e5b17361d7b8a5f968547f9f23eb70d2069"},
    {"cl100k_base", &kCl100kBaseRanks, 100256,
     "223921b76ee99bde995b7ff738513eef100fb51d18c93597a113bcffe865b2a7"},
    {"o200k_base", &kO200kBaseRanks, 199998,
     "446a9538cb6c348e3516120d7c08b09f57c36495e2acfffe59a5bf8b0cfb1a2d"},
};

// The path is relative to VELMIC_TEST_DATA; a file that cannot be opened leaves the string empty,
// so the digest and count checks fail rather than the read.
std::string read_rank_file(const char* name) {
  std::ifstream in(std::string(VELMIC_TEST_DATA) + "/../../data/encodings/" + name + ".tiktoken",
                   std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// Each character adds six bits and a byte is emitted whenever eight or more are pending; older
// bits shift out of the 32-bit word unharmed, since only the low `count` bits are still pending.
// Example "YQ==": Y (24) and Q (16) give 1552 with count 12, so count drops to 4 and 1552 >> 4 =
// 97, 'a'; the first '=' ends the input.
std::string decode_base64(std::string_view text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<std::uint32_t>(kAlphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// token -> rank, from the rank file's lines.
std::vector<std::pair<std::string, Rank>> parse_rank_file(const std::string& contents) {
  std::vector<std::pair<std::string, Rank>> entries;
  std::istringstream lines(contents);
  // Each line holds a base64 token, one space and a decimal rank; the token is cut at the first
  // space.
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.find(' ');
    entries.emplace_back(decode_base64(std::string_view(line).substr(0, space)),
                         static_cast<Rank>(std::stoul(line.substr(space + 1))));
  }
  return entries;
}

TEST(RankTable, RankFilesMatchTheirPublishedDigests) {
  for (const RankFile& file : kRankFiles) {
    const std::string contents = read_rank_file(file.name);
    EXPECT_EQ(test_support::sha256_hex(contents), file.sha256) << file.name;
    // One newline per line means the file lists exactly token_count tokens.
    EXPECT_EQ(static_cast<std::size_t>(std::count(contents.begin(), contents.end(), '\n')),
              file.token_count)
        << file.name;
  }
}

TEST(RankTable, EveryTokenOfTheRankFileIsFoundAtItsRank) {
  for (const RankFile& file : kRankFiles) {
    const RankTable& table = *file.table;
    const auto entries = parse_rank_file(read_rank_file(file.name));
    ASSERT_EQ(entries.size(), file.token_count) << file.name;
    std::size_t bytes = 0;
    // Each token is checked both ways: the table's bytes at its rank equal it, and find() on its
    // bytes gives that rank back.
    for (const auto& [token, rank] : entries) {
      ASSERT_LT(rank, table.rank_count) << file.name;
      ASSERT_EQ(table.token(rank), token) << file.name << " rank " << rank;
      const auto found =
          table.find(reinterpret_cast<const unsigned char*>(token.data()), token.size());
      ASSERT_EQ(found, rank) << file.name << " rank " << rank;
      // The sum of listed token lengths must equal the table's total byte count, checked below.
      bytes += token.size();
    }
    // No bytes beyond the listed tokens: unused ranks (p50k_base's 50256) are empty.
    EXPECT_EQ(table.offsets[table.rank_count], bytes) << file.name;
  }
}

TEST(RankTable, StringsThatAreNoTokensAreNotFound) {
  const std::string long_run(200, 'a');
  // The run of 200 'a' and the run of kMaxTokenLength + 1 spaces are both longer than any token,
  // so rank_of returns before hashing; the other two strings go through the filter and, if they
  // pass it, the slots.
  const std::string cases[] = {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F", "qzxqzxqzxqzx", long_run,
                               std::string(kMaxTokenLength + 1, ' ')};
  for (const RankFile& file : kRankFiles) {
    for (const std::string& text : cases) {
      EXPECT_EQ(file.table->find(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                std::nullopt)
          << file.name << " " << text;
    }
  }
}

// A token is reached by merging its own bytes, so the merge never needs the whole-piece lookup to
// produce it: both merge loops give back the token itself.
TEST(RankTable, EveryTokenMergesToItself) {
  for (const RankFile& file : kRankFiles) {
    const RankTable& table = *file.table;
    std::vector<Rank> by_scan;
    std::vector<Rank> by_heap;
    for (Rank rank = 0; rank < table.rank_count; ++rank) {
      const std::string_view token = table.token(rank);
      // Unused ranks have no bytes and so no single-token merge to check.
      if (token.empty()) continue;
      // Both vectors are reused for every rank, so they are emptied before each merge.
      by_scan.clear();
      by_heap.clear();
      merge_by_scan(table, token, by_scan);
      merge_by_heap(table, token, by_heap);
      ASSERT_EQ(by_scan, std::vector<Rank>{rank}) << file.name << " rank " << rank;
      ASSERT_EQ(by_heap, std::vector<Rank>{rank}) << file.name << " rank " << rank;
    }
  }
}

}  // namespace
}  // namespace velmic::tokenizer
