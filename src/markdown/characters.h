// The byte classes that the Markdown syntax is written in: ASCII letters, digits and
// punctuation, spaces and tabs. Every scanner of the layer uses these definitions.
#pragma once

namespace velmic::markdown {

inline bool is_space_or_tab(char c) {
  return c == ' ' || c == '\t';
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
inline bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}
inline bool is_ascii_control(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}
// Space, tab or the '\n' that joins lines in the inline content.
inline bool is_content_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace velmic::markdown
