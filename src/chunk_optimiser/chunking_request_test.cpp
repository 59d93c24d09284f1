// The whole request: which failure comes first when several apply, and chunks that tile the text
// within the limits under both granularities, with the vectors handed over when asked for.
#include "chunk_optimiser/chunking_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "rule_manager/punishments.h"
#include "tokenizer/model_table.h"
#include "unicode/unicode.h"

namespace velmic::chunk_optimiser {
namespace {

// Turns the outcome of chunk_text into one comparable string: the failure's kind, then message()
// rather than what(), so that text after a NUL still counts. A request that succeeds gives "no
// failure", and its chunks are dropped.
std::string failure_of(const ChunkingRequest& request) {
  try {
    chunk_text(request);
  } catch (const InternalFailure& e) {
    return "InternalFailure: " + e.message();
  } catch (const ValueError& e) {
    return "ValueError: " + e.message();
  }
  return "no failure";
}

// Mixes multi-byte characters (accented Latin, an emoji, Japanese) with a heading, a list, a quote
// and a fence, so chunk starts must land on character and token boundaries throughout varied
// structure.
const std::string kDocument =
    "# Überschrift\n\nA first paragraph, with naïve café text. A second sentence!\n\n"
    "- one item 😀\n- two items\n\n> quoted 日本語のテキスト\n\n```\ncode\n```\n";

TEST(ChunkText, FailuresInOrder) {
  // Building the view reads nothing, so the case passes only if the length check comes before
  // anything touches the text: 1 << 32 is the 4294967296 bytes named in the expected message.
  const char kFar = 'x';  // a view of 4 GiB over one byte: only its size may be read
  const std::string_view too_long(&kFar, std::size_t{1} << 32);
  struct Case {
    const char* name;
    ChunkingRequest request;
    std::string expected;
  };
  const std::string unknown_model =
      "InternalFailure: invalid model or tokenizer selected: No tokenizer found for model ";
  const std::string bad_granularity =
      "ValueError: granularity must be either 'characters' or 'tokens'";
  // Each case lets several checks fail at once, and its expected text shows which one wins. The
  // order is text length, then model, then granularity, then the empty-text and chunk_size 0
  // assertions, and last a text with no path of starts at character boundaries.
  const Case cases[] = {
      {"text of 4 GiB, before the model",
       {.text = too_long, .chunk_size = 0, .model = "no-such-model"},
       "InternalFailure: text of 4294967296 bytes is too long: texts must be shorter than 4 GiB"},
      {"unknown model, before a bad granularity",
       {.text = "text", .chunk_size = 5, .granularity = "bytes", .model = "no-such-model"},
       unknown_model + "no-such-model"},
      {"unknown model, before an empty text",
       {.text = "", .chunk_size = 0, .model = "gpt-4.5"},
       unknown_model + "gpt-4.5"},
      {"bad granularity",
       {.text = "text", .chunk_size = 5, .granularity = "Tokens"},
       bad_granularity},
      {"bad granularity, before an empty text",
       {.text = "", .chunk_size = 0, .granularity = ""},
       bad_granularity},
      {"empty text",
       {.text = "", .chunk_size = 10},
       "InternalFailure: assertion failed: !punishments.is_empty()"},
      {"empty text under tokens",
       {.text = "", .chunk_size = 10, .granularity = "tokens"},
       "InternalFailure: assertion failed: !punishments.is_empty()"},
      {"chunk_size 0",
       {.text = "text", .chunk_size = 0},
       "InternalFailure: assertion failed: n > 0"},
      {"no starts at character boundaries fit",
       {.text = "\xC3\xA9\xC3\xA9", .chunk_size = 1},
       "ValueError: Invalid UTF-8 slice"},
  };
  // The case name goes into the failure output, because the loop alone would not say which case
  // failed.
  for (const Case& c : cases) EXPECT_EQ(failure_of(c.request), c.expected) << c.name;
}

// Checks that the chunks tile `text` in order within the limits of `request`.
void expect_chunks_fit(const ChunkingRequest& request, const std::vector<Chunk>& chunks) {
  const std::string_view text = request.text;
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks.front().start_index, 0u);
  EXPECT_EQ(chunks.back().end_index, text.size());
  // Token starts are the byte offsets where each token begins, found by summing the byte lengths
  // of the tokens in order. The offsets ascend, which is what lets the lower_bound searches below
  // find them.
  std::vector<std::uint64_t> token_starts;
  const bool use_tokens = request.granularity == "tokens";
  if (use_tokens) {
    const auto& bpe = tokenizer::get_bpe_from_model(request.model);
    std::uint64_t start = 0;
    for (const auto token : bpe.encode_ordinary(text)) {
      token_starts.push_back(start);
      start += bpe.token_bytes(token).size();
    }
  }
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    const Chunk& chunk = chunks[k];
    EXPECT_TRUE(unicode::is_char_boundary(text, chunk.start_index)) << k;
    EXPECT_EQ(chunk.text, text.substr(chunk.start_index, chunk.end_index - chunk.start_index));
    // The last chunk has no following start to be checked against; the check before the loop
    // already tied its end to the text's end.
    if (k + 1 == chunks.size()) break;
    const std::uint64_t next = chunks[k + 1].start_index;
    // A strictly increasing start, together with an end at or past the next start, leaves no gap
    // between chunks.
    EXPECT_LT(chunk.start_index, next) << k;
    EXPECT_GE(chunk.end_index, next) << k;
    if (!use_tokens) {
      // Under characters, chunk_size limits the step from one start to the next. Overlap limits
      // how far a chunk runs past that next start. For example, with chunk_size 6 and overlap 1, a
      // chunk [0, 7) followed by a start at 6 passes.
      EXPECT_LE(next - chunk.start_index, request.chunk_size) << k;
      EXPECT_LE(chunk.end_index - next, request.overlap) << k;
    } else {
      // Under tokens, the tokens from this start up to the next start count against chunk_size,
      // and the next start must itself begin a token.
      const auto first =
          std::lower_bound(token_starts.begin(), token_starts.end(), chunk.start_index);
      const auto after = std::lower_bound(token_starts.begin(), token_starts.end(), next);
      EXPECT_LE(static_cast<std::uint64_t>(after - first), request.chunk_size) << k;
      EXPECT_TRUE(after != token_starts.end() && *after == next) << k;
    }
  }
}

TEST(ChunkText, ChunksTileTheTextUnderBothGranularities) {
  for (const char* granularity : {"characters", "tokens"}) {
    // A size of 1000 is longer than kDocument, so both a single chunk and an overlap that reaches
    // past the text are covered.
    for (const std::uint64_t chunk_size : {6, 17, 40, 1000}) {
      for (const std::uint64_t overlap : {0, 1, 5, 1000}) {
        const ChunkingRequest request{.text = kDocument,
                                      .chunk_size = chunk_size,
                                      .granularity = granularity,
                                      .model = "gpt-4",
                                      .overlap = overlap};
        SCOPED_TRACE(std::string(granularity) + " chunk_size " + std::to_string(chunk_size) +
                     " overlap " + std::to_string(overlap));
        const ChunkingResult result = chunk_text(request);
        expect_chunks_fit(request, result.chunks);
        // Without return_vectors, neither vector comes back.
        EXPECT_FALSE(result.punishments);
        EXPECT_FALSE(result.punishment_breakdown);
      }
    }
  }
}

TEST(ChunkText, VectorsComeWithTheChunksWhenAskedFor) {
  using rule_manager::punishments::const_punishment;
  using rule_manager::punishments::linear_punishment;
  // Two rules of the test's own should give exactly two breakdown rows. An empty span gives none,
  // and nullopt the default set of 13.
  const rule_manager::rules::Rule own[] = {
      {static_cast<std::uint8_t>(NodeType::Word), const_punishment, 7, linear_punishment, 0},
      {static_cast<std::uint8_t>(NodeType::Paragraph), linear_punishment, 0, const_punishment,
       UINT64_MAX},
  };
  struct Case {
    std::optional<std::span<const rule_manager::rules::Rule>> rules;
    std::size_t rows;
  };
  for (const Case& c : {Case{std::nullopt, 13}, Case{own, 2}, Case{std::span(own, 0), 0}}) {
    const ChunkingRequest request{
        .text = kDocument, .rules = c.rules, .chunk_size = 30, .return_vectors = true};
    const ChunkingResult result = chunk_text(request);
    expect_chunks_fit(request, result.chunks);
    ASSERT_TRUE(result.punishments && result.punishment_breakdown) << c.rows;
    // There is one punishment per byte of the text.
    ASSERT_EQ(result.punishments->size(), kDocument.size());
    ASSERT_EQ(result.punishment_breakdown->size(), c.rows);
    for (std::size_t i = 0; i < kDocument.size(); ++i) {
      std::uint64_t sum = 0;  // wrapping, as the vector sums its rows
      // at() checks bounds, so a row shorter than the text fails the test. With no rows the sum
      // stays 0, so every punishment must then be 0.
      for (const auto& row : *result.punishment_breakdown) sum += row.at(i);
      EXPECT_EQ((*result.punishments)[i], sum) << c.rows << " " << i;
    }
  }
}

}  // namespace
}  // namespace velmic::chunk_optimiser
