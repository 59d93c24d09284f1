// Flanking classes: Unicode White_Space is whitespace; general categories P* and S* and ASCII
// punctuation are punctuation; the content's two ends count as whitespace.
#include "markdown/inline_chars.h"

namespace velmic::markdown {

FlankClass flank_class(char32_t c) {
  if (unicode::is_white_space(c)) return FlankClass::Whitespace;
  if (c < 0x80) {
    return is_ascii_punctuation(static_cast<char>(c)) ? FlankClass::Punctuation : FlankClass::Other;
  }
  const unicode::GeneralCategory g = unicode::general_category(c);
  return unicode::is_punctuation(g) || unicode::is_symbol(g) ? FlankClass::Punctuation
                                                             : FlankClass::Other;
}

FlankClass flank_class_before(std::string_view content, std::size_t pos) {
  if (pos == 0) return FlankClass::Whitespace;
  return flank_class(unicode::decode_utf8_before_checked(content, pos).value);
}

FlankClass flank_class_at(std::string_view content, std::size_t pos) {
  if (pos >= content.size()) return FlankClass::Whitespace;
  return flank_class(unicode::decode_utf8_checked(content, pos).value);
}

}  // namespace velmic::markdown
