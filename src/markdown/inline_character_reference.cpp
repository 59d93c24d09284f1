// Character references: up to 7 decimal digits, up to 6 hexadecimal digits, or a name from the
// HTML5 list (at most 31 alphanumeric characters), each closed by ';'.
#include "markdown/inline_character_reference.h"

#include <algorithm>

#include "markdown/entity_names.h"
#include "markdown/inline_chars.h"

namespace velmic::markdown {
namespace {

bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr std::size_t kNameMax = 31;
constexpr std::size_t kDecimalMax = 7;
constexpr std::size_t kHexMax = 6;

}  // namespace

// The result is an offset into content, not a length. Example: for '&#x41;' at pos 0, i skips '#'
// and 'x' to 3, reads '4' and '1' to 5, finds ';' there, and returns 6.
std::uint32_t scan_character_reference(std::string_view content, std::uint32_t pos) {
  std::size_t i = pos + 1;
  if (i < content.size() && content[i] == '#') {
    ++i;
    const bool hex = i < content.size() && (content[i] == 'x' || content[i] == 'X');
    if (hex) ++i;
    const std::size_t digits_start = i;
    const std::size_t max = hex ? kHexMax : kDecimalMax;
    // The cap stops the loop without failing it. After seven decimal digits, an eighth is found
    // where ';' is required, so '&#12345678;' yields 0.
    while (i < content.size() && i - digits_start < max &&
           (hex ? is_hex_digit(content[i]) : is_ascii_digit(content[i]))) {
      ++i;
    }
    // '&#;' and '&#x;' fail here because no digit was read.
    if (i == digits_start || i >= content.size() || content[i] != ';') return 0;
    return static_cast<std::uint32_t>(i + 1);
  }
  const std::size_t name_start = i;
  while (i < content.size() && i - name_start < kNameMax && is_ascii_alphanumeric(content[i])) ++i;
  // Names of more than 31 characters fail the same way: the byte after the 31st is not ';'.
  if (i == name_start || i >= content.size() || content[i] != ';') return 0;
  const std::string_view name = content.substr(name_start, i - name_start);
  const auto* end = detail::kEntityNames + detail::kEntityNameCount;
  // std::binary_search requires kEntityNames to be sorted under string_view ordering, and the name
  // must match exactly, case included.
  return std::binary_search(detail::kEntityNames, end, name) ? static_cast<std::uint32_t>(i + 1)
                                                             : 0;
}

}  // namespace velmic::markdown
