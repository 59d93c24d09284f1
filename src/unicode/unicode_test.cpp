/*
 * Tests the Unicode header: one sample character for each general category, the White_Space set
 * and its neighbours, forward and backward decoding at every sequence length, whole-text
 * validation, and the character-boundary test. The last test copies each text into a heap block of
 * exactly its size, so that a read past the end is caught under the sanitizers.
 */
#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace velmic::unicode {
namespace {

TEST(Unicode, GeneralCategoryOfSampleCharacters) {
  using G = GeneralCategory;
  // 0x110000 lies past the stage-1 table of 0x110000 / 256 entries, so general_category must
  // return Cn before indexing it.
  const std::pair<char32_t, G> cases[] = {
      {U'A', G::Lu},
      {U'a', G::Ll},
      {0x01C5, G::Lt},
      {0x02B0, G::Lm},
      {0x4E2D, G::Lo},
      {0x0300, G::Mn},
      {0x0903, G::Mc},
      {0x20DD, G::Me},
      {U'7', G::Nd},
      {0x2160, G::Nl},
      {0x00B2, G::No},
      {U'_', G::Pc},
      {U'-', G::Pd},
      {U'(', G::Ps},
      {U')', G::Pe},
      {0x00AB, G::Pi},
      {0x00BB, G::Pf},
      {U'!', G::Po},
      {U'+', G::Sm},
      {U'$', G::Sc},
      {U'^', G::Sk},
      {0x1F600, G::So},
      {0x3000, G::Zs},
      {0x2028, G::Zl},
      {0x2029, G::Zp},
      {0x0000, G::Cc},
      {0x200B, G::Cf},
      {0xD800, G::Cs},
      {0xE000, G::Co},
      {0x0378, G::Cn},
      {0x10FFFF, G::Cn},
      {0x110000, G::Cn},
      // New in Unicode 16.0: Garay letters and the Egyptian hieroglyphs extension.
      {0x10D50, G::Lu},
      {0x13460, G::Lo},
  };
  for (auto [c, expected] : cases)
    EXPECT_EQ(general_category(c), expected) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(Unicode, WhiteSpaceProperty) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                     0x2029, 0x202F, 0x205F, 0x3000})
    EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
  // 0x08 and 0x0E sit just outside the 0x09 to 0x0D run, and 0x21 just past the space; the others
  // are values that is_white_space does not list.
  for (char32_t c : {0x08, 0x0E, 0x1F, 0x21, 0x200B, 0x180E, 0xFEFF})
    EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(Unicode, DecodesEveryLength) {
  // Characters start at 0, 1, 3 and 6, with lengths 1, 2, 3 and 4; the text is 10 bytes long.
  const std::string_view text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
  EXPECT_EQ(decode_utf8(text, 0).value, U'a');
  EXPECT_EQ(decode_utf8(text, 1).value, 0xE9u);
  EXPECT_EQ(decode_utf8(text, 3).value, 0x4E2Du);
  EXPECT_EQ(decode_utf8(text, 6).value, 0x1F600u);
  EXPECT_EQ(decode_utf8(text, 6).length, 4u);
  // From pos 10 the backward scan passes the continuation bytes at 9, 8 and 7 and stops at 6,
  // which is also the earliest allowed start (10 - 4); 6 + 4 reaches 10, so the value stands.
  EXPECT_EQ(decode_utf8_before_checked(text, 10).value, 0x1F600u);
  EXPECT_EQ(decode_utf8_before_checked(text, 3).value, 0xE9u);
}

TEST(Unicode, IsUtf8) {
  EXPECT_TRUE(is_utf8(""));
  EXPECT_TRUE(is_utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"));
  // Each is rejected by utf8_sequence_length: a stray continuation byte, a lead below 0xC2, a
  // cut-short sequence, a second byte below 0xA0 after 0xE0, above 0x9F after 0xED, above 0x8F
  // after 0xF4, a lead past 0xF4, and another cut-short sequence.
  const char* const invalid[] = {"\x80",
                                 "\xC0\x80",
                                 "\xC3",
                                 "\xE0\x80\x80",
                                 "\xED\xA0\x80",
                                 "\xF4\x90\x80\x80",
                                 "\xF8\x88\x80\x80\x80",
                                 "\xE2\x82"};
  for (const char* bytes : invalid) EXPECT_FALSE(is_utf8(bytes)) << bytes;
}

TEST(Unicode, CharacterBoundaries) {
  // "aé€😀": characters start at 0, 1, 3 and 6; the text ends at 10.
  const std::string_view text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  // One entry per position from 0 to text.size() inclusive, because the end is itself a boundary.
  const bool boundary[] = {true, true, false, true, false, false, true, false, false, false, true};
  for (std::uint64_t pos = 0; pos <= text.size(); ++pos) {
    EXPECT_EQ(is_char_boundary(text, pos), boundary[pos]) << pos;
    if (pos < text.size()) {
      EXPECT_EQ(is_utf8_continuation(text[pos]), !boundary[pos]) << pos;
    }
  }
  // Positions past the end are never boundaries, even in empty text, where 0 is both the start and
  // the end.
  EXPECT_FALSE(is_char_boundary(text, text.size() + 1));
  EXPECT_TRUE(is_char_boundary("", 0));
  EXPECT_FALSE(is_char_boundary("", 1));
}

TEST(Unicode, CheckedDecodingStaysWithinTheText) {
  // Each text is the whole of its allocation: a read past its end is a heap overflow under the
  // sanitizers. {text, pos, value, length} for decode_utf8_checked.
  struct Case {
    std::string_view text;
    std::size_t pos;
    char32_t value;
    std::uint32_t length;
  };
  // 0xE0 0x9F and 0xF0 0x8F fail the raised lower limit on the second byte; 0xF5 and 0xFF match no
  // lead range at all.
  const Case forward[] = {
      {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},
      {"\xC3\xA9", 0, 0xE9, 2},
      {"\xEF\xBF\xBF", 0, 0xFFFF, 3},
      {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},
      {"a\xC3", 1, 0xFFFD, 1},  // truncated at the end
      {"\xE4\xB8", 0, 0xFFFD, 1},
      {"\xF0\x9F\x98", 0, 0xFFFD, 1},
      {"\x80", 0, 0xFFFD, 1},  // lone continuation byte
      {"\xC3"
       "a",
       0, 0xFFFD, 1},  // no continuation byte
      {"\xE4\xB8"
       "a",
       0, 0xFFFD, 1},
      {"\xC0\x80", 0, 0xFFFD, 1},  // overlong
      {"\xE0\x9F\xBF", 0, 0xFFFD, 1},
      {"\xF0\x8F\xBF\xBF", 0, 0xFFFD, 1},
      {"\xED\xA0\x80", 0, 0xFFFD, 1},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0xFFFD, 1},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0xFFFD, 1},
      {"\xFF", 0, 0xFFFD, 1},
  };
  for (const Case& c : forward) {
    // No terminating byte is allocated, so reading text[size] would go beyond the block.
    auto buffer = std::make_unique<char[]>(c.text.size());
    std::copy(c.text.begin(), c.text.end(), buffer.get());
    const Decoded d = decode_utf8_checked(std::string_view(buffer.get(), c.text.size()), c.pos);
    EXPECT_EQ(d.value, c.value) << c.text;
    EXPECT_EQ(d.length, c.length) << c.text;
  }
  // {text, pos, value, length} for decode_utf8_before_checked: the sequence must end at pos.
  const Case backward[] = {
      {"a\xF0\x9F\x98\x80", 5, 0x1F600, 4},
      {"\xC3\xA9", 2, 0xE9, 2},
      {"a\xE4\xB8", 3, 0xFFFD, 1},                 // truncated: only its last byte
      {"\x80\x80\x80\x80\x80\x80", 6, 0xFFFD, 1},  // continuation bytes without a lead
      {"\xC3\xA9\x80", 3, 0xFFFD, 1},              // one continuation byte too many
      {"\xE4\xB8\xAD", 2, 0xFFFD, 1},              // pos inside a sequence
  };
  // For six bytes 0x80 with pos 6, the scan stops at the earliest start, 2, which decodes as
  // U+FFFD of length 1; 2 + 1 falls short of 6, so the result is U+FFFD. With pos 2 inside a
  // three-byte sequence, the two-byte prefix holds no complete sequence.
  for (const Case& c : backward) {
    auto buffer = std::make_unique<char[]>(c.text.size());
    std::copy(c.text.begin(), c.text.end(), buffer.get());
    const Decoded d =
        decode_utf8_before_checked(std::string_view(buffer.get(), c.text.size()), c.pos);
    EXPECT_EQ(d.value, c.value) << c.text;
    EXPECT_EQ(d.length, c.length) << c.text;
  }
}

}  // namespace
}  // namespace velmic::unicode
