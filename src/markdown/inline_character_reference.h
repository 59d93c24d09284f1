// Character references: "&name;" (an HTML5 name), "&#digits;" and "&#xhex;".
#pragma once

#include <cstdint>
#include <string_view>

namespace velmic::markdown {

// One past the character reference that starts at content[pos] == '&', or 0 when none does.
std::uint32_t scan_character_reference(std::string_view content, std::uint32_t pos);

}  // namespace velmic::markdown
