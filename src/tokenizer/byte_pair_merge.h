// The byte-pair merge of one piece of pre-tokenized text.
//
// A piece that is a token as a whole is that token. Otherwise the piece starts as one part per
// byte, and the adjacent pair of parts whose concatenation is the token of lowest rank is merged
// (the leftmost such pair on a tie) until no adjacent pair forms a token; the parts' ranks, in
// order, are the piece's tokens.
#pragma once

#include <string_view>
#include <vector>

#include "tokenizer/rank_table.h"

namespace velmic::tokenizer {

// Appends the tokens of piece to tokens. Precondition: piece is not empty.
void encode_piece(const RankTable& table, std::string_view piece, std::vector<Rank>& tokens);

// The two merge loops behind encode_piece, without the whole-piece lookup; exposed for tests
// and benchmarks. Both append the same tokens for every piece of at least one byte.

// Rescans all pairs for the lowest rank after each merge: time length^2, fastest on short pieces.
void merge_by_scan(const RankTable& table, std::string_view piece, std::vector<Rank>& tokens);

// Keeps the pairs in a min-heap over a linked list of parts: time length * log(length), for long
// pieces (a run of one letter, a minified line, a base64 blob).
void merge_by_heap(const RankTable& table, std::string_view piece, std::vector<Rank>& tokens);

}  // namespace velmic::tokenizer
