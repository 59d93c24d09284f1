// The inline content of one leaf block as one contiguous byte buffer, and the way back from
// buffer offsets to offsets in the document.
//
// The block's lines are joined with a single '\n' each; the spaces and tabs that start a line and
// those that end the last line are left out. After a tab that a container consumed in part, the
// last byte of whitespace before the content joins literal data that starts the line (see
// text_start). Every
// scan of the inline parser runs over this buffer, so constructs that span lines (code spans,
// HTML, link destinations and titles, labels) see one line ending between lines whatever the
// document's line endings and container markers were.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/inline_parser.h"

namespace velmic::markdown {

class InlineContent {
 public:
  InlineContent(std::string_view text, std::span<const ContentLine> lines);

  std::string_view bytes() const { return bytes_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }

  // The document offset of the byte at content offset `offset` (a node starting there). A
  // joining '\n' maps to the start of the document's line ending; the end of the content maps
  // to the end of the last line.
  std::uint32_t source_start(std::uint32_t offset) const;
  // The document offset where a Text node whose data starts at content offset `offset` begins:
  // source_start, except at the start of a line after a partly consumed tab, where the text
  // takes in the last byte of whitespace before it. `glues` says whether the data there may take it
  // (a character reference does not).
  std::uint32_t text_start(std::uint32_t offset, bool glues) const;
  // The document offset just after the content byte before `offset` (a node ending there). An
  // offset just past a joining '\n' maps past the whole document line ending ("\r\n" included),
  // not to the next line's start.
  std::uint32_t source_end(std::uint32_t offset) const;

 private:
  struct Segment {
    std::uint32_t content_start;  // in bytes_
    std::uint32_t source_start;   // in the document
    std::uint32_t length;         // bytes of the line taken
    std::uint32_t eol_length;     // document bytes of the line ending after it (0 for the last)
    bool after_partial_tab;       // see ContentLine
  };

  // The last segment whose content_start is <= offset.
  const Segment& segment_at(std::uint32_t offset) const;

  std::string bytes_;
  std::vector<Segment> segments_;
};

}  // namespace velmic::markdown
