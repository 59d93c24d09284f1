// Cutting. An overlap end is found from the next start alone: `overlap` bytes on, or the start
// of the token `overlap` tokens on (a binary search over the token starts), then back over the
// continuation bytes of the character it falls in. Sums that would pass 2^64 saturate, so a huge
// overlap reaches the end of the text.
#include "chunk_optimiser/chunk_cutting.h"

#include <algorithm>

#include "core/errors.h"
#include "unicode/unicode.h"

namespace velmic::chunk_optimiser {
namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// The end of the chunk that precedes the chunk starting at `next`, as cut_chunks states it. When
// `next` is a character boundary, the end is one too and stays >= next.
std::uint64_t overlapped_end(std::string_view text, std::span<const std::uint64_t> token_offsets,
                             bool use_tokens, std::uint64_t next, std::uint64_t overlap) {
  if (overlap == 0) return next;
  std::uint64_t end = text.size();
  if (!use_tokens) {
    end = std::min<std::uint64_t>(text.size(), saturating_add(next, overlap));
  } else {
    // `next` is a token start: its index, then the start of the token `overlap` tokens later.
    const auto found = std::lower_bound(token_offsets.begin(), token_offsets.end(), next);
    const std::uint64_t index = saturating_add(found - token_offsets.begin(), overlap);
    if (index < token_offsets.size()) end = token_offsets[index];
  }
  while (end > next && !unicode::is_char_boundary(text, end)) --end;
  return end;
}

}  // namespace

std::vector<Chunk> cut_chunks(std::string_view text, std::span<const std::uint64_t> chunk_starts,
                              std::span<const std::uint64_t> token_offsets, bool use_tokens,
                              std::uint64_t overlap) {
  std::vector<Chunk> chunks;
  chunks.reserve(chunk_starts.size());
  for (std::size_t k = 0; k < chunk_starts.size(); ++k) {
    const std::uint64_t start = chunk_starts[k];
    const std::uint64_t end =
        k + 1 == chunk_starts.size()
            ? text.size()
            : overlapped_end(text, token_offsets, use_tokens, chunk_starts[k + 1], overlap);
    if (start > end || !unicode::is_char_boundary(text, start) ||
        !unicode::is_char_boundary(text, end)) {
      throw ValueError("Invalid UTF-8 slice");
    }
    chunks.push_back(Chunk{std::string(text.substr(start, end - start)), start, end});
  }
  return chunks;
}

}  // namespace velmic::chunk_optimiser
