// The parts of links after the closing bracket of their text: inline resources and labels.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmic::markdown {

// An inline resource "(destination "title")" starting at content[pos] == '(': one past its ')',
// or 0 when it is not a valid resource.
std::uint32_t scan_link_resource(std::string_view content, std::uint32_t pos);

// A link label "[...]" starting at content[pos] == '[': one past its ']', or 0 when none starts
// there (an unescaped '[' inside, more than 999 bytes between the brackets, or no ']').
std::uint32_t scan_link_label(std::string_view content, std::uint32_t pos);

// Whether the bytes between a label's brackets hold something besides spaces, tabs and line
// endings (a label of whitespace only matches no definition).
bool label_has_content(std::string_view label);

inline constexpr std::uint32_t kLinkLabelMaxBytes = 999;

}  // namespace velmic::markdown
