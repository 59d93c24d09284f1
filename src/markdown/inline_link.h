// The parts of links after the closing bracket of their text: inline resources and labels.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmic::markdown {

// Inline resources "(destination "title")". Remembers, per kind of title, from where on a title
// is known to find no closing quote or parenthesis, so that many unclosed titles (as in
// "[ (](" repeated) cost one scan in all rather than one each.
class LinkResourceScanner {
 public:
  explicit LinkResourceScanner(std::string_view content) : content_(content) {}

  // One past the ')' of the resource starting at content[pos] == '(', or 0 when it is not a
  // valid resource. `carried` is the count of inline_html.h.
  std::uint32_t scan(std::uint32_t pos, std::uint32_t& carried);

 private:
  // One past the title starting at content[i] (a quote or '('), or 0.
  std::uint32_t scan_title(std::uint32_t i);

  std::string_view content_;
  // Indexed by title kind: '"', '\'', '('.
  std::uint32_t unclosed_from_[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
};

// A link label "[...]" starting at content[pos] == '[': one past its ']', or 0 when none starts
// there (an unescaped '[' inside, more than 999 bytes between the brackets besides line endings,
// or no ']').
std::uint32_t scan_link_label(std::string_view content, std::uint32_t pos);

// Whether the bytes between a label's brackets hold something besides spaces, tabs and line
// endings (a label of whitespace only matches no definition).
bool label_has_content(std::string_view label);

}  // namespace velmic::markdown
