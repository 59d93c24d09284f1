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
#include "rule_manager/punishments.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "core/errors.h"

#if defined(__FAST_MATH__)
#error "punishments need IEEE double semantics: build without -ffast-math"
#endif
static_assert(FLT_EVAL_METHOD == 0, "punishments need doubles evaluated in double precision");

namespace velmic::rule_manager::punishments {
namespace {

// The number of positions that fit the segment, at most length.
std::uint64_t writable(std::uint64_t length, std::span<std::uint64_t> segment) {
  return length < segment.size() ? length : segment.size();
}

// Ends a call whose segment was shorter than its length, after its positions were written.
void check_fits(std::uint64_t length, std::span<std::uint64_t> segment) {
  if (length > segment.size()) {
    throw InternalFailure("index out of bounds: the len is " + std::to_string(segment.size()) +
                          " but the index is " + std::to_string(segment.size()));
  }
}

// Rounds v (not negative) half away from zero and converts it with saturation at 2^64 - 1.
std::uint64_t round_saturating(double v) {
  const double rounded = std::round(v);
  if (!(rounded > 0.0)) return 0;  // Also NaN, which the shapes never produce.
  if (rounded >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(rounded);
}

enum class Triangle { kPeak, kValley };

// Fills a triangle (peak at the centre) or an inverted one (valley at the centre).
template <Triangle shape>
void fill_triangle(std::uint64_t scale, std::uint64_t length, std::span<std::uint64_t> segment) {
  if (length == 0) return;
  if (length == 1) {
    check_fits(length, segment);
    segment[0] = shape == Triangle::kPeak ? scale : 0;
    return;
  }
  const double centre = static_cast<double>(length - 1) / 2.0;
  const double height = static_cast<double>(scale);
  const std::uint64_t count = writable(length, segment);
  for (std::uint64_t i = 0; i < count; ++i) {
    const double distance = std::fabs(static_cast<double>(i) - centre);
    const double ratio = distance / centre;
    const double value = shape == Triangle::kPeak ? (1.0 - ratio) * height : ratio * height;
    segment[i] = round_saturating(value);
  }
  check_fits(length, segment);
}

}  // namespace

void const_punishment(std::uint64_t scale, std::uint64_t length, std::span<std::uint64_t> segment) {
  const std::uint64_t count = writable(length, segment);
  for (std::uint64_t i = 0; i < count; ++i) segment[i] = scale;
  check_fits(length, segment);
}

void linear_punishment(std::uint64_t, std::uint64_t length, std::span<std::uint64_t> segment) {
  const std::uint64_t count = writable(length, segment);
  for (std::uint64_t i = 0; i < count; ++i) segment[i] = i + 1;
  check_fits(length, segment);
}

void triangular_punishment(std::uint64_t scale, std::uint64_t length,
                           std::span<std::uint64_t> segment) {
  fill_triangle<Triangle::kPeak>(scale, length, segment);
}

void reverse_linear_punishment(std::uint64_t, std::uint64_t length,
                               std::span<std::uint64_t> segment) {
  constexpr std::uint64_t kStart = 50;
  const std::uint64_t count = writable(length, segment);
  for (std::uint64_t i = 0; i < count; ++i) segment[i] = i < kStart ? kStart - i : 0;
  check_fits(length, segment);
}

void inverse_triangular_punishment(std::uint64_t scale, std::uint64_t length,
                                   std::span<std::uint64_t> segment) {
  fill_triangle<Triangle::kValley>(scale, length, segment);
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
