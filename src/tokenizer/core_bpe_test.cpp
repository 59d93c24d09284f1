// Encoding and decoding beyond the reference comparisons of token_expectations_test: small
// known values, the round trip, and the two merge loops against each other.
#include "tokenizer/core_bpe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tokenizer/byte_pair_merge.h"

namespace velmic::tokenizer {
namespace {

TEST(CoreBPE, HelloWorldIsTwoTokens) {
  const CoreBPE& bpe = core_bpe(Encoding::O200kBase);
  const auto tokens = bpe.encode_ordinary("hello world");
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(bpe.token_bytes(tokens[0]), "hello");
  EXPECT_EQ(bpe.token_bytes(tokens[1]), " world");
}

TEST(CoreBPE, EmptyTextHasNoTokens) {
  for (const Encoding e : kAllEncodings) EXPECT_TRUE(core_bpe(e).encode_ordinary("").empty());
}

TEST(CoreBPE, SpecialTokensAreOrdinaryText) {
  const CoreBPE& bpe = core_bpe(Encoding::Cl100kBase);
  const auto tokens = bpe.encode_ordinary("<|endoftext|>");
  EXPECT_GT(tokens.size(), 1u);
  for (const Rank token : tokens) EXPECT_LT(token, 100256u);
}

TEST(CoreBPE, DecodeRejectsBytesThatAreNotUtf8) {
  const CoreBPE& bpe = core_bpe(Encoding::O200kBase);
  // U+E0001 LANGUAGE TAG is no token: its four bytes come out as several tokens.
  const auto tokens = bpe.encode_ordinary("\xF3\xA0\x80\x81 é");
  ASSERT_EQ(bpe.decode(tokens), "\xF3\xA0\x80\x81 é");
  bool some_token_alone_is_not_utf8 = false;
  for (const Rank token : tokens) {
    const std::vector<Rank> alone{token};
    some_token_alone_is_not_utf8 |= !bpe.decode(alone).has_value();
  }
  EXPECT_TRUE(some_token_alone_is_not_utf8);
  const std::vector<Rank> lead_byte_only{kO200kBaseRanks.byte_ranks[0xE2]};
  EXPECT_EQ(bpe.decode(lead_byte_only), std::nullopt);
}

// Pieces of random bytes over small alphabets, so that many pairs merge: both loops agree.
TEST(CoreBPE, ScanAndHeapMergesAgree) {
  const std::string alphabets[] = {"ab",         "a b",      "etaoin ", "\xE3\x81\x82\xE3\x81\x84",
                                   "0123456789", "=+/AZaz09"};
  std::uint32_t state = 2463534242u;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (const Encoding e : {Encoding::R50kBase, Encoding::Cl100kBase, Encoding::O200kBase}) {
    const RankTable& table = core_bpe(e).ranks();
    for (int round = 0; round < 600; ++round) {
      const std::string& alphabet = alphabets[round % std::size(alphabets)];
      std::string piece;
      const std::size_t length = 1 + next() % 300;
      for (std::size_t i = 0; i < length; ++i) piece += alphabet[next() % alphabet.size()];
      std::vector<Rank> by_scan;
      std::vector<Rank> by_heap;
      merge_by_scan(table, piece, by_scan);
      merge_by_heap(table, piece, by_heap);
      ASSERT_EQ(by_scan, by_heap) << encoding_name(e) << " " << piece;
      std::string joined;
      for (const Rank r : by_heap) joined += table.token(r);
      ASSERT_EQ(joined, piece);
    }
  }
}

}  // namespace
}  // namespace velmic::tokenizer
