// Character classes of the inline syntax.
#pragma once

#include <cstdint>
#include <string_view>

#include "unicode/unicode.h"

namespace velmic::markdown {

inline bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}
inline bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
inline bool is_ascii_alphanumeric(char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}
inline bool is_ascii_control(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}
// Space, tab or the '\n' that joins lines in the inline content.
inline bool is_content_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// How a character next to a delimiter run counts for flanking.
enum class FlankClass : std::uint8_t { Whitespace, Punctuation, Other };

// The class of character c. Bytes that begin no well-formed UTF-8 sequence read as U+FFFD.
FlankClass flank_class(char32_t c);
// The class of the character that ends just before pos (Whitespace at the content's start).
FlankClass flank_class_before(std::string_view content, std::size_t pos);
// The class of the character that starts at pos (Whitespace at the content's end).
FlankClass flank_class_at(std::string_view content, std::size_t pos);

}  // namespace velmic::markdown
