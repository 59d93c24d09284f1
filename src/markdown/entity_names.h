// The names of the HTML5 named character references ("&name;"), sorted in byte order.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmic::markdown::detail {

extern const std::string_view kEntityNames[];
extern const std::size_t kEntityNameCount;

}  // namespace velmic::markdown::detail
