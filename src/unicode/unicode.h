// Unicode 16.0 properties over scalar values: general category (generated table) and the
// White_Space property, plus UTF-8: the character-boundary test that every layer uses, and
// decoding, unchecked for valid text, checked for any bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmic::unicode {

// Order fixed by tools/gen_unicode_tables.py.
enum class GeneralCategory : std::uint8_t {
  Cn,
  Lu,
  Ll,
  Lt,
  Lm,
  Lo,
  Mn,
  Mc,
  Me,
  Nd,
  Nl,
  No,
  Pc,
  Pd,
  Ps,
  Pe,
  Pi,
  Pf,
  Po,
  Sm,
  Sc,
  Sk,
  So,
  Zs,
  Zl,
  Zp,
  Cc,
  Cf,
  Cs,
  Co,
};

namespace detail {
extern const std::uint16_t kCategoryStage1[0x110000 / 256];
extern const std::uint8_t kCategoryStage2[];
}  // namespace detail

// Cn for values past U+10FFFF.
inline GeneralCategory general_category(char32_t c) {
  if (c >= 0x110000) return GeneralCategory::Cn;
  return static_cast<GeneralCategory>(
      detail::kCategoryStage2[detail::kCategoryStage1[c >> 8] * 256u + (c & 0xFF)]);
}

inline bool is_letter(GeneralCategory g) {
  return g >= GeneralCategory::Lu && g <= GeneralCategory::Lo;
}
inline bool is_mark(GeneralCategory g) {
  return g >= GeneralCategory::Mn && g <= GeneralCategory::Me;
}
inline bool is_number(GeneralCategory g) {
  return g >= GeneralCategory::Nd && g <= GeneralCategory::No;
}
inline bool is_punctuation(GeneralCategory g) {
  return g >= GeneralCategory::Pc && g <= GeneralCategory::Po;
}
inline bool is_symbol(GeneralCategory g) {
  return g >= GeneralCategory::Sm && g <= GeneralCategory::So;
}

// The White_Space property (PropList.txt of Unicode 16.0).
constexpr bool is_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// True for a UTF-8 continuation byte (0x80 to 0xBF): one that no character starts with.
constexpr bool is_utf8_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// True when `pos` splits no character of `text`: 0, the end, or a byte that is no continuation
// byte. Positions beyond the end are none.
constexpr bool is_char_boundary(std::string_view text, std::uint64_t pos) {
  if (pos == 0 || pos == text.size()) return true;
  return pos < text.size() && !is_utf8_continuation(text[pos]);
}

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at text[pos], or 0 when none
// does (a stray continuation byte, a lead byte that no sequence has, a sequence cut short, an
// overlong form, a surrogate, a value past U+10FFFF). Reads nothing outside text, which may hold
// any bytes. Precondition: pos < text.size().
constexpr std::uint32_t utf8_sequence_length(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return 1;
  // The sequence's length, and the range of its second byte that rules out overlong forms,
  // surrogates and values past U+10FFFF.
  std::uint32_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  const auto second = static_cast<unsigned char>(text[pos + 1]);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!is_utf8_continuation(text[pos + k])) return 0;
  }
  return length;
}

struct Decoded {
  char32_t value;
  std::uint32_t length;  // bytes, 1 to 4
};

// Decodes the scalar value starting at text[pos]. Precondition: pos < text.size() and the text
// is valid UTF-8 from pos (a Python str's UTF-8 always is).
inline Decoded decode_utf8(std::string_view text, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  if (p[0] < 0x80) return {p[0], 1};
  if (p[0] < 0xE0) return {static_cast<char32_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)), 2};
  if (p[0] < 0xF0)
    return {static_cast<char32_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)), 3};
  return {static_cast<char32_t>(((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) |
                                ((p[2] & 0x3F) << 6) | (p[3] & 0x3F)),
          4};
}

// Decodes the scalar value starting at text[pos] without reading outside text, which may hold
// any bytes. Precondition: pos < text.size(). A byte that begins no well-formed sequence (see
// utf8_sequence_length) decodes as U+FFFD of length 1.
inline Decoded decode_utf8_checked(std::string_view text, std::size_t pos) {
  if (utf8_sequence_length(text, pos) == 0) return {0xFFFD, 1};
  return decode_utf8(text, pos);
}

// Decodes the scalar value that ends just before text[pos] by the rules of decode_utf8_checked:
// the well-formed sequence of up to four bytes that ends there, else U+FFFD of length 1 (the byte
// before pos). Precondition: 0 < pos <= text.size().
inline Decoded decode_utf8_before_checked(std::string_view text, std::size_t pos) {
  const std::string_view before = text.substr(0, pos);
  const std::size_t earliest = pos >= 4 ? pos - 4 : 0;
  std::size_t start = pos - 1;
  while (start > earliest && is_utf8_continuation(before[start])) --start;
  const Decoded decoded = decode_utf8_checked(before, start);
  if (start + decoded.length == pos) return decoded;
  return {0xFFFD, 1};
}

// Whether bytes are well-formed UTF-8 throughout.
constexpr bool is_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::uint32_t length = utf8_sequence_length(bytes, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

}  // namespace velmic::unicode
