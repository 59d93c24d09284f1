// Joining a leaf block's lines into one buffer (see inline_content.h) and mapping offsets back.
#include "markdown/inline_content.h"

#include <algorithm>

#include "markdown/characters.h"

namespace velmic::markdown {
namespace {

// Bytes of the line ending at text[pos]: 2 for "\r\n", 1 for "\n" or "\r", 0 at the text's end.
std::uint32_t line_ending_length(std::string_view text, std::uint32_t pos) {
  if (pos >= text.size()) return 0;
  if (text[pos] == '\r') return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
  return text[pos] == '\n' ? 1 : 0;
}

}  // namespace

InlineContent::InlineContent(std::string_view text, std::span<const ContentLine> lines) {
  segments_.reserve(lines.size());
  std::size_t total = 0;
  // The reserve counts each line's full span plus one byte for a joining '\n'. This is an upper
  // bound, since stripping only shrinks lines.
  for (const ContentLine& line : lines) total += line.end - line.start + 1;
  bytes_.reserve(total);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::uint32_t start = lines[i].start;
    std::uint32_t end = lines[i].end;
    while (start < end && is_space_or_tab(text[start])) ++start;
    const bool glue = lines[i].after_partial_tab;
    const bool last = i + 1 == lines.size();
    if (last) {
      while (end > start && is_space_or_tab(text[end - 1])) --end;
    }
    if (i > 0) bytes_.push_back('\n');
    // eol_length records the document's line ending at lines[i].end, so source_end can step over
    // "\r\n" as one unit.
    segments_.push_back({static_cast<std::uint32_t>(bytes_.size()), start, end - start,
                         last ? 0 : line_ending_length(text, lines[i].end), glue});
    bytes_.append(text.substr(start, end - start));
  }
}

const InlineContent::Segment& InlineContent::segment_at(std::uint32_t offset) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), offset,
                             [](std::uint32_t o, const Segment& s) { return o < s.content_start; });
  // This requires at least one segment. The first segment has content_start 0, so upper_bound
  // never returns begin().
  return *(it - 1);
}

std::uint32_t InlineContent::source_start(std::uint32_t offset) const {
  const Segment& s = segment_at(offset);
  // The clamp maps a joining '\n' onto the line's end. Example: for a segment at content 4, length
  // 3 and source 20, offset 7 gives 23.
  const std::uint32_t within = std::min(offset - s.content_start, s.length);
  return s.source_start + within;
}

std::uint32_t InlineContent::text_start(std::uint32_t offset, bool glues) const {
  const Segment& s = segment_at(offset);
  if (glues && s.after_partial_tab && s.length > 0 && offset == s.content_start) {
    // This steps back one document byte to the whitespace before the line's content, but only at
    // the segment's first byte of a non-empty line.
    return s.source_start - 1;
  }
  return source_start(offset);
}

std::uint32_t InlineContent::source_end(std::uint32_t offset) const {
  if (offset == 0) return segments_.front().source_start;
  const Segment& s = segment_at(offset - 1);
  const std::uint32_t within = offset - s.content_start;
  // Example: with segments {content 0, source 10, length 3, eol 2} and {content 4, source 15},
  // offset 4 reads byte 3, the '\n'. Since within 4 > 3, the result is 10+3+2 = 15.
  if (within <= s.length) return s.source_start + within;
  // Just past the joining '\n': past the document's line ending.
  return s.source_start + s.length + s.eol_length;
}

}  // namespace velmic::markdown
