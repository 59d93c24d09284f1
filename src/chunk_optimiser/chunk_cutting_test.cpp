// Cutting: overlap in bytes and in tokens, ends moved back to a character start, the last chunk
// ending at the end of the text, overlaps that reach past it, and cuts that split a character.
#include "chunk_optimiser/chunk_cutting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace velmic::chunk_optimiser {
namespace {

using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// "aé€😀b": characters start at 0, 1, 3, 6 and 10; the text ends at 11.
constexpr std::string_view kMixed =
    "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
    "b";
// "x😀y" with the emoji split into two tokens of two bytes, as a tokenizer without a token for
// it splits it: tokens start at 0, 1, 3 (inside the emoji) and 5.
constexpr std::string_view kSplitEmoji = "x\xF0\x9F\x98\x80y";

struct Case {
  const char* name;
  std::string_view text;
  std::vector<std::uint64_t> starts;
  std::vector<std::uint64_t> token_offsets;  // empty: overlap in bytes
  std::uint64_t overlap;
  std::optional<Ranges> expected;  // none: ValueError "Invalid UTF-8 slice"
};

TEST(CutChunks, RangesOfEachChunk) {
  const std::vector<std::uint64_t> words{0, 3, 7, 13};  // "one", " two", " three", " four"
  const Case cases[] = {
      {"no overlap", "abcdefghij", {0, 4, 8}, {}, 0, Ranges{{0, 4}, {4, 8}, {8, 10}}},
      {"one start is the whole text", "abcdefghij", {0}, {}, 3, Ranges{{0, 10}}},
      {"bytes", "abcdefghij", {0, 4, 8}, {}, 2, Ranges{{0, 6}, {4, 10}, {8, 10}}},
      {"bytes past the end", "abcdefghij", {0, 4, 8}, {}, 5, Ranges{{0, 9}, {4, 10}, {8, 10}}},
      {"bytes, the largest overlap",
       "abcdefghij",
       {0, 4, 8},
       {},
       UINT64_MAX,
       Ranges{{0, 10}, {4, 10}, {8, 10}}},
      {"tokens", "one two three four", {0, 7}, words, 1, Ranges{{0, 13}, {7, 18}}},
      {"tokens to the last token start",
       "one two three four",
       {0, 3},
       words,
       2,
       Ranges{{0, 13}, {3, 18}}},
      {"tokens past the end",
       "one two three four",
       {0, 7, 13},
       words,
       2,
       Ranges{{0, 18}, {7, 18}, {13, 18}}},
      {"tokens, the largest overlap",
       "one two three four",
       {0, 7},
       words,
       UINT64_MAX,
       Ranges{{0, 18}, {7, 18}}},
      {"bytes into a character move back",
       kMixed,
       {0, 3, 6},
       {},
       1,
       Ranges{{0, 3}, {3, 6}, {6, 11}}},
      {"bytes into a later character", kMixed, {0, 3, 6}, {}, 4, Ranges{{0, 6}, {3, 10}, {6, 11}}},
      {"a token inside a character moves back",
       kSplitEmoji,
       {0, 1, 5},
       {0, 1, 3, 5},
       1,
       Ranges{{0, 1}, {1, 6}, {5, 6}}},
      {"tokens beyond the split character",
       kSplitEmoji,
       {0, 1},
       {0, 1, 3, 5},
       2,
       Ranges{{0, 5}, {1, 6}}},
      {"a start inside a character", kMixed, {0, 2}, {}, 0, std::nullopt},
      {"a start inside a character, with overlap", kMixed, {0, 4}, {}, 3, std::nullopt},
      {"a token start inside a character", kSplitEmoji, {0, 3}, {0, 1, 3, 5}, 1, std::nullopt},
      {"starts out of order", "abcdefghij", {0, 6, 3}, {}, 0, std::nullopt},
      {"a start past the end", "abcdefghij", {0, 11}, {}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const bool use_tokens = !c.token_offsets.empty();
    try {
      const std::vector<Chunk> chunks =
          cut_chunks(c.text, c.starts, c.token_offsets, use_tokens, c.overlap);
      ASSERT_TRUE(c.expected) << c.name << ": no failure";
      Ranges got;
      for (const Chunk& chunk : chunks) {
        got.emplace_back(chunk.start_index, chunk.end_index);
        EXPECT_EQ(chunk.text, c.text.substr(chunk.start_index, chunk.end_index - chunk.start_index))
            << c.name;
      }
      EXPECT_EQ(got, *c.expected) << c.name;
    } catch (const ValueError& e) {
      EXPECT_FALSE(c.expected) << c.name << ": " << e.message();
      EXPECT_EQ(e.message(), "Invalid UTF-8 slice") << c.name;
    }
  }
}

}  // namespace
}  // namespace velmic::chunk_optimiser
