// Cutting a text into its chunks once the chunk starts are chosen: each chunk but the last runs
// from its start to the next chunk's start moved on by the overlap, the last to the end of the
// text, and every chunk gets its own copy of its bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmic::chunk_optimiser {

// One chunk: its own copy of the chunk's text (valid UTF-8) and its byte positions in the input
// text (end exclusive, overlap included).
struct Chunk {
  std::string text;
  std::uint64_t start_index = 0;
  std::uint64_t end_index = 0;
};

// The chunks of `text` cut at `chunk_starts` (the first 0, increasing). Each chunk but the last
// ends `overlap` bytes (use_tokens false) or tokens (use_tokens true; token_offsets holds the
// byte start of every token, as ChunkOptimiser::token_offsets gives them) after the next chunk's
// start, at the end of the text when that lies beyond it, moved back to the start of the
// character it falls in but never before the next start; the last chunk ends at the end of the
// text. A chunk whose start or end splits a character, or that would end before it starts, fails
// the call with ValueError "Invalid UTF-8 slice" rather than giving a text that is not UTF-8.
std::vector<Chunk> cut_chunks(std::string_view text, std::span<const std::uint64_t> chunk_starts,
                              std::span<const std::uint64_t> token_offsets, bool use_tokens,
                              std::uint64_t overlap);

}  // namespace velmic::chunk_optimiser
