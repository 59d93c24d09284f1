// The punishment shapes.
//
// const, linear and reverse_linear are integer sequences. The two triangles are computed in IEEE
// double precision, one rounded operation per step in a fixed order:
//   c = double(L - 1) / 2, S = double(scale), then per position i:
//   d = |double(i) - c|, r = d / c, v = (1 - r) * S (triangle) or r * S (inverted triangle),
//   v rounded half away from zero and converted to 64 bits with saturation.
// Every step rounds by itself, so a value that is exactly a half in rational arithmetic may come
// out just below it and round down (triangle, scale 3, length 13, position 1 gives 0): integer
// shortcuts, another arrangement such as S - r * S, a fused multiply-add or wider intermediates
// would change such positions. No step multiplies and then adds, so there is nothing to contract
// into a fused multiply-add whatever the compiler's contraction setting; the checks below refuse
// builds where doubles could be evaluated wider or where algebraic rewriting is allowed.
//
// Each shape is a kernel that writes any run of positions of a segment, since a value depends
// only on its position, the length and the scale: the punishment functions write a segment from
// its start, and fill_punishment_part serves callers that work through long segments piece by
// piece. Below 2^53 positions, i - c is exact, so positions i and L - 1 - i get the same value:
// a whole triangle is computed for its first half and mirrored, which halves the divisions.
#include "rule_manager/punishments.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/errors.h"

#if defined(__FAST_MATH__)
#error "punishments need IEEE double semantics: build without -ffast-math"
#endif
static_assert(FLT_EVAL_METHOD == 0, "punishments need doubles evaluated in double precision");

namespace velmic::rule_manager::punishments {
namespace {

// Writes positions first .. first + part.size() - 1 of the shape for (scale, length).
using PartKernel = void (*)(std::uint64_t scale, std::uint64_t length, std::uint64_t first,
                            std::span<std::uint64_t> part);

void const_part(std::uint64_t scale, std::uint64_t, std::uint64_t, std::span<std::uint64_t> part) {
  for (std::uint64_t& value : part) value = scale;
}

void linear_part(std::uint64_t, std::uint64_t, std::uint64_t first, std::span<std::uint64_t> part) {
  for (std::uint64_t k = 0; k < part.size(); ++k) part[k] = first + k + 1;
}

void reverse_linear_part(std::uint64_t, std::uint64_t, std::uint64_t first,
                         std::span<std::uint64_t> part) {
  for (std::uint64_t k = 0; k < part.size(); ++k) {
    const std::uint64_t i = first + k;
    part[k] = i < kReverseLinearStart ? kReverseLinearStart - i : 0;
  }
}

// Rounds v (not negative) half away from zero and converts it with saturation at 2^64 - 1.
// Below 2^52, v - trunc(v) is exact, so comparing it with one half decides exactly; from 2^52 on
// every double is an integer. Inline instead of std::round: 9% of the punishment vector's time.
std::uint64_t round_saturating(double v) {
  constexpr double kTwo52 = 4503599627370496.0;
  constexpr double kTwo64 = 18446744073709551616.0;
  if (v < kTwo52) {
    if (!(v > 0.0)) return 0;  // Also NaN, which the shapes never produce.
    const auto whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    return whole + (v - static_cast<double>(whole) >= 0.5 ? 1 : 0);
  }
  return v >= kTwo64 ? UINT64_MAX : static_cast<std::uint64_t>(v);
}

enum class Triangle { kPeak, kValley };

// The value of a triangle (peak at the centre) or an inverted one at position i, length >= 2.
template <Triangle shape>
std::uint64_t triangle_value(double centre, double height, std::uint64_t i) {
  const double distance = std::fabs(static_cast<double>(i) - centre);
  const double ratio = distance / centre;
  const double value = shape == Triangle::kPeak ? (1.0 - ratio) * height : ratio * height;
  return round_saturating(value);
}

template <Triangle shape>
void triangle_part(std::uint64_t scale, std::uint64_t length, std::uint64_t first,
                   std::span<std::uint64_t> part) {
  if (part.empty()) return;
  if (length == 1) {
    part[0] = shape == Triangle::kPeak ? scale : 0;
    return;
  }
  const double centre = static_cast<double>(length - 1) / 2.0;
  const double height = static_cast<double>(scale);
  constexpr std::uint64_t kExactPositions = std::uint64_t{1} << 53;
  if (first == 0 && part.size() == length && length <= kExactPositions) {
    const std::uint64_t half = (length + 1) / 2;
    for (std::uint64_t i = 0; i < half; ++i) part[i] = triangle_value<shape>(centre, height, i);
    for (std::uint64_t i = half; i < length; ++i) part[i] = part[length - 1 - i];
    return;
  }
  for (std::uint64_t k = 0; k < part.size(); ++k) {
    part[k] = triangle_value<shape>(centre, height, first + k);
  }
}

// Writes the positions of segment from its start up to length, then fails at the first position
// beyond a segment shorter than length.
template <PartKernel kernel>
void fill_from_start(std::uint64_t scale, std::uint64_t length, std::span<std::uint64_t> segment) {
  const std::uint64_t count = length < segment.size() ? length : segment.size();
  kernel(scale, length, 0, segment.first(count));
  if (length > segment.size()) {
    throw InternalFailure("index out of bounds: the len is " + std::to_string(segment.size()) +
                          " but the index is " + std::to_string(segment.size()));
  }
}

}  // namespace

void const_punishment(std::uint64_t scale, std::uint64_t length, std::span<std::uint64_t> segment) {
  fill_from_start<const_part>(scale, length, segment);
}

void linear_punishment(std::uint64_t scale, std::uint64_t length,
                       std::span<std::uint64_t> segment) {
  fill_from_start<linear_part>(scale, length, segment);
}

void triangular_punishment(std::uint64_t scale, std::uint64_t length,
                           std::span<std::uint64_t> segment) {
  fill_from_start<triangle_part<Triangle::kPeak>>(scale, length, segment);
}

void reverse_linear_punishment(std::uint64_t scale, std::uint64_t length,
                               std::span<std::uint64_t> segment) {
  fill_from_start<reverse_linear_part>(scale, length, segment);
}

void inverse_triangular_punishment(std::uint64_t scale, std::uint64_t length,
                                   std::span<std::uint64_t> segment) {
  fill_from_start<triangle_part<Triangle::kValley>>(scale, length, segment);
}

void fill_punishment_part(PunishmentFunction shape, std::uint64_t scale, std::uint64_t length,
                          std::uint64_t first, std::span<std::uint64_t> part) {
  if (shape == const_punishment) return const_part(scale, length, first, part);
  if (shape == linear_punishment) return linear_part(scale, length, first, part);
  if (shape == triangular_punishment) {
    return triangle_part<Triangle::kPeak>(scale, length, first, part);
  }
  if (shape == reverse_linear_punishment) return reverse_linear_part(scale, length, first, part);
  if (shape == inverse_triangular_punishment) {
    return triangle_part<Triangle::kValley>(scale, length, first, part);
  }
  // A function of some other origin can only write a whole segment.
  std::vector<std::uint64_t> segment(length);
  shape(scale, length, segment);
  std::copy_n(segment.begin() + static_cast<std::ptrdiff_t>(first), part.size(), part.begin());
}

std::optional<PunishmentFunction> lookup_punishment(std::string_view name) {
  if (name == "const") return const_punishment;
  if (name == "linear") return linear_punishment;
  if (name == "triangular") return triangular_punishment;
  if (name == "reverse_linear") return reverse_linear_punishment;
  if (name == "inverse_triangular") return inverse_triangular_punishment;
  return std::nullopt;
}

}  // namespace velmic::rule_manager::punishments
