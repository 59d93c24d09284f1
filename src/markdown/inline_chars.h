// How characters next to a delimiter run count for flanking.
#pragma once

#include <cstdint>
#include <string_view>

#include "markdown/characters.h"
#include "unicode/unicode.h"

namespace velmic::markdown {

// How a character next to a delimiter run counts for flanking.
enum class FlankClass : std::uint8_t { Whitespace, Punctuation, Other };

// The class of character c. Bytes that begin no well-formed UTF-8 sequence read as U+FFFD.
FlankClass flank_class(char32_t c);
// The class of the character that ends just before pos (Whitespace at the content's start).
FlankClass flank_class_before(std::string_view content, std::size_t pos);
// The class of the character that starts at pos (Whitespace at the content's end).
FlankClass flank_class_at(std::string_view content, std::size_t pos);

}  // namespace velmic::markdown
