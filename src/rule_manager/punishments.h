// The five punishment shapes. Each fills a segment with the cost of starting a chunk at each of
// its positions, counted from the segment's own start, and is chosen by its exact name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmic::rule_manager::punishments {

// Writes positions 0 to length - 1 of segment, in increasing order, and nothing else. A segment
// shorter than length gets its own positions written, then the call fails with InternalFailure
// ("index out of bounds: ...") at the first position beyond it.
using PunishmentFunction = void (*)(std::uint64_t scale, std::uint64_t length,
                                    std::span<std::uint64_t> segment);

// "const": scale everywhere.
void const_punishment(std::uint64_t scale, std::uint64_t length, std::span<std::uint64_t> segment);
// "linear": 1, 2, ..., length; the scale is not read.
void linear_punishment(std::uint64_t scale, std::uint64_t length, std::span<std::uint64_t> segment);
// "triangular": 0 at both ends rising to scale at the centre; scale itself when length is 1.
void triangular_punishment(std::uint64_t scale, std::uint64_t length,
                           std::span<std::uint64_t> segment);
// "reverse_linear": 50, 49, ..., 1, then 0; the scale is not read.
inline constexpr std::uint64_t kReverseLinearStart = 50;
void reverse_linear_punishment(std::uint64_t scale, std::uint64_t length,
                               std::span<std::uint64_t> segment);
// "inverse_triangular": scale at both ends falling to 0 at the centre; 0 when length is 1.
void inverse_triangular_punishment(std::uint64_t scale, std::uint64_t length,
                                   std::span<std::uint64_t> segment);

// Writes positions first .. first + part.size() - 1 of the segment that shape writes for (scale,
// length): the same values, for callers that fill a long segment piece by piece. Requires
// first + part.size() <= length.
void fill_punishment_part(PunishmentFunction shape, std::uint64_t scale, std::uint64_t length,
                          std::uint64_t first, std::span<std::uint64_t> part);

// The function whose name equals name byte for byte, or none.
std::optional<PunishmentFunction> lookup_punishment(std::string_view name);

}  // namespace velmic::rule_manager::punishments
