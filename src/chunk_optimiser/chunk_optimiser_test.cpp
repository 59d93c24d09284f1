// ChunkOptimiser: tokenizer selection and its failure, byte token offsets, both granularities
// (against cheapest_path_indices itself) and restricted starts.
#include "chunk_optimiser/chunk_optimiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chunk_optimiser/dynamic_programing.h"
#include "core/errors.h"
#include "tokenizer/model_table.h"
#include "unicode/unicode.h"

namespace velmic::chunk_optimiser {
namespace {

// Punishments that vary from byte to byte, so that the search has choices to make.
rule_manager::PunishmentVector punishments_for(std::string_view text) {
  rule_manager::PunishmentVector vector;
  // Each byte gets a punishment from 0 to 12 that depends only on its index: byte 0 gets 0, byte 1
  // gets 7919 % 13 = 2 and byte 2 gets 4.
  for (std::size_t i = 0; i < text.size(); ++i) vector.punishments.push_back((i * 7919) % 13);
  return vector;
}

// Turns the outcome of `call` into a string that can be compared: the failure kind and its
// message, or "no failure" when the call returns. Exceptions of any other type pass through to the
// test.
std::string failure_of(const auto& call) {
  try {
    call();
  } catch (const InternalFailure& e) {
    return std::string("InternalFailure: ") + e.what();
  } catch (const ValueError& e) {
    return std::string("ValueError: ") + e.what();
  }
  return "no failure";
}

// Not ASCII-only: multi-byte characters, and U+E0001, which no encoding has as a token, so some
// of its tokens start inside it.
const std::string kMixedText =
    "# Überschrift\n\nhello world, naïve café 😀 \xF3\xA0\x80\x81 日本語のテキスト and more text.\n";

// "hello world" encodes as "hello" and " world", starting at bytes 0 and 5. A chunk_size of one
// token forces a chunk at every token, so the starts are exactly the token offsets.
TEST(ChunkOptimiser, HelloWorldWithTheDefaultModel) {
  const auto vector = punishments_for("hello world");
  const auto optimiser = ChunkOptimiser::new_("hello world", vector, "gpt-4o-mini");
  EXPECT_EQ(optimiser.token_offsets(), (std::vector<std::uint64_t>{0, 5}));
  EXPECT_EQ(optimiser.optimise_chunks(1, true), (std::vector<std::uint64_t>{0, 5}));
}

TEST(ChunkOptimiser, TokenOffsetsAreByteStartsOfTheTokens) {
  const auto vector = punishments_for(kMixedText);
  for (const char* model : {"gpt2", "text-davinci-003", "gpt-4", "gpt-4o", "gpt-oss-20b"}) {
    const auto optimiser = ChunkOptimiser::new_(kMixedText, vector, model);
    const auto& bpe = tokenizer::get_bpe_from_model(model);
    const auto tokens = bpe.encode_ordinary(kMixedText);
    ASSERT_EQ(optimiser.token_offsets().size(), tokens.size()) << model;
    // Each offset must point at that token's own bytes in the text, so the running sum of token
    // lengths is checked against the text itself.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::string_view token = bpe.token_bytes(tokens[i]);
      EXPECT_EQ(kMixedText.substr(optimiser.token_offsets()[i], token.size()), token)
          << model << " " << i;
    }
    // Every listed model must split U+E0001 into tokens with at least one starting on a
    // continuation byte. The starts-inside-a-character cases elsewhere depend on this.
    const bool some_start_inside_a_character = std::any_of(
        optimiser.token_offsets().begin(), optimiser.token_offsets().end(),
        [](std::uint64_t offset) { return unicode::is_utf8_continuation(kMixedText[offset]); });
    EXPECT_TRUE(some_start_inside_a_character) << model;
  }
}

TEST(ChunkOptimiser, ModelWithoutATokenizerFailsBeforeTheText) {
  const rule_manager::PunishmentVector empty;
  const auto vector = punishments_for("text");
  // An encoding name ("cl100k_base") or a model name in another letter case is not a model.
  // Repeating the failure with an empty text and an empty vector shows that the model is checked
  // before the text.
  for (const char* model : {"gpt-4.5", "cl100k_base", "GPT-4", ""}) {
    const std::string expected =
        std::string(
            "InternalFailure: invalid model or tokenizer selected: No tokenizer found for model ") +
        model;
    EXPECT_EQ(failure_of([&] { ChunkOptimiser::new_("text", vector, model); }), expected);
    EXPECT_EQ(failure_of([&] { ChunkOptimiser::new_("", empty, model); }), expected);
  }
}

TEST(ChunkOptimiser, EmptyTextAndZeroChunkSize) {
  const rule_manager::PunishmentVector empty;
  const auto optimiser = ChunkOptimiser::new_("", empty, "gpt-4o-mini");
  EXPECT_TRUE(optimiser.token_offsets().empty());
  // The empty-text assertion wins for every chunk_size, 0 included, under both granularities. So
  // it is checked before the chunk_size; only a non-empty text reaches the "n > 0" assertion.
  for (const bool use_tokens : {false, true}) {
    for (const std::uint64_t chunk_size : {0, 1, 100}) {
      EXPECT_EQ(failure_of([&] { optimiser.optimise_chunks(chunk_size, use_tokens); }),
                "InternalFailure: assertion failed: !punishments.is_empty()");
    }
    const auto vector = punishments_for("some text");
    const auto text_optimiser = ChunkOptimiser::new_("some text", vector, "gpt-4o-mini");
    EXPECT_EQ(failure_of([&] { text_optimiser.optimise_chunks(0, use_tokens); }),
              "InternalFailure: assertion failed: n > 0");
  }
}

TEST(ChunkOptimiser, CharactersIsTheSearchOverEveryByte) {
  const auto vector = punishments_for(kMixedText);
  const auto optimiser = ChunkOptimiser::new_(kMixedText, vector, "gpt-4o-mini");
  for (const std::uint64_t chunk_size : {1, 2, 7, 30}) {
    EXPECT_EQ(optimiser.optimise_chunks(chunk_size, false),
              cheapest_path_indices(vector.punishments, chunk_size))
        << chunk_size;
  }
  // A chunk_size equal to the text's byte length lets one chunk hold everything, so the only start
  // is 0.
  EXPECT_EQ(optimiser.optimise_chunks(kMixedText.size(), false), std::vector<std::uint64_t>{0});
}

TEST(ChunkOptimiser, TokensIsTheSearchOverTokenStarts) {
  const auto vector = punishments_for(kMixedText);
  const auto optimiser = ChunkOptimiser::new_(kMixedText, vector, "gpt-4o-mini");
  const auto& offsets = optimiser.token_offsets();
  // The expected result is built the way optimise_chunks works under "tokens": the search runs
  // over the punishment at each token start, and each chosen token index is mapped back to its
  // byte offset.
  std::vector<std::uint64_t> token_punishments;
  for (const std::uint64_t offset : offsets)
    token_punishments.push_back(vector.punishments[offset]);
  for (const std::uint64_t chunk_size : {2, 3, 5}) {
    std::vector<std::uint64_t> expected;
    for (const std::uint64_t k : cheapest_path_indices(token_punishments, chunk_size))
      expected.push_back(offsets[k]);
    EXPECT_EQ(optimiser.optimise_chunks(chunk_size, true), expected) << chunk_size;
  }
  EXPECT_EQ(optimiser.optimise_chunks(1, true), offsets);
  EXPECT_EQ(optimiser.optimise_chunks(offsets.size(), true), std::vector<std::uint64_t>{0});
  // With one token fewer than the text holds, one chunk cannot cover it and two can, so exactly
  // two starts come back.
  EXPECT_EQ(optimiser.optimise_chunks(offsets.size() - 1, true).size(), 2u);
}

TEST(ChunkOptimiser, AllowedStartsKeepChunksOnCharacterBoundaries) {
  const auto vector = punishments_for(kMixedText);
  const auto optimiser = ChunkOptimiser::new_(kMixedText, vector, "gpt-4o-mini");
  std::unique_ptr<bool[]> boundaries(new bool[kMixedText.size()]);
  // A byte may start a chunk only if it is not a UTF-8 continuation byte.
  for (std::size_t i = 0; i < kMixedText.size(); ++i)
    boundaries[i] = !unicode::is_utf8_continuation(kMixedText[i]);
  const std::span<const bool> allowed(boundaries.get(), kMixedText.size());

  std::vector<std::uint64_t> boundary_offsets;
  // Token offsets increase strictly, so boundary_offsets stays sorted and binary_search below can
  // be used on it.
  for (const std::uint64_t offset : optimiser.token_offsets()) {
    if (allowed[offset]) boundary_offsets.push_back(offset);
  }
  // A chunk_size of one token would make every token start a chunk, including those inside
  // U+E0001, which the flags forbid. So no path exists.
  EXPECT_EQ(failure_of([&] { optimiser.optimise_chunks(1, true, allowed); }),
            "ValueError: Invalid UTF-8 slice");
  const auto by_tokens = optimiser.optimise_chunks(4, true, allowed);
  for (const std::uint64_t start : by_tokens) {
    EXPECT_TRUE(std::binary_search(boundary_offsets.begin(), boundary_offsets.end(), start))
        << start;
  }
  const auto by_bytes = optimiser.optimise_chunks(4, false, allowed);
  for (const std::uint64_t start : by_bytes) EXPECT_TRUE(allowed[start]) << start;
  // Under "characters" the flags go straight to the byte search, so the result must match
  // cheapest_path_indices given the same flags.
  EXPECT_EQ(by_bytes, cheapest_path_indices(vector.punishments, 4, allowed));

  // Three flags for a longer text is rejected before any search.
  EXPECT_EQ(failure_of([&] { optimiser.optimise_chunks(4, false, allowed.first(3)); }),
            "InternalFailure: allowed_starts must hold one flag per byte of the text");
}

}  // namespace
}  // namespace velmic::chunk_optimiser
