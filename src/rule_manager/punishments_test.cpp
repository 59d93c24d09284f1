/*
 * Each test pins the shapes to exact values by filling a whole segment through fill and comparing
 * it with a literal table or a value derived in the test. The triangle cases trace the stepwise
 * double arithmetic, including rational halves that round down and scales too large for a double
 * to hold exactly. Other tests check that only positions below length are written, and that a
 * short segment is written up to its end before the call throws. Random rounds compare
 * fill_punishment_part against whole segments, and whole triangles against a plain reference that
 * uses std::round.
 */
#include "rule_manager/punishments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"

namespace velmic::rule_manager::punishments {
namespace {

using Values = std::vector<std::uint64_t>;

// Above 2^53 not every integer is a double, so converting such a scale rounds it to a nearby
// double.
constexpr std::uint64_t kTwo53 = std::uint64_t{1} << 53;
constexpr std::uint64_t kMax = UINT64_MAX;

// The values fn writes for (scale, length) into a segment of exactly length positions.
Values fill(PunishmentFunction fn, std::uint64_t scale, std::uint64_t length) {
  // The marker 12345 makes any position that fn leaves unwritten show up in the comparison.
  Values segment(length, 12345);
  fn(scale, length, segment);
  return segment;
}

TEST(Punishments, TrianglesAtScales50And100) {
  struct Row {
    std::uint64_t length;
    Values triangle50, valley50, triangle100, valley100;
  };
  // Worked row, length 4 and scale 50: c = 1.5, position 1 has d = 0.5 and r = 1/3, so the
  // triangle gives 33.3 and rounds to 33, and the valley gives 16.7 and rounds to 17.
  const Row rows[] = {
      {1, {50}, {0}, {100}, {0}},
      {2, {0, 0}, {50, 50}, {0, 0}, {100, 100}},
      {3, {0, 50, 0}, {50, 0, 50}, {0, 100, 0}, {100, 0, 100}},
      {4, {0, 33, 33, 0}, {50, 17, 17, 50}, {0, 67, 67, 0}, {100, 33, 33, 100}},
      {5, {0, 25, 50, 25, 0}, {50, 25, 0, 25, 50}, {0, 50, 100, 50, 0}, {100, 50, 0, 50, 100}},
      {6,
       {0, 20, 40, 40, 20, 0},
       {50, 30, 10, 10, 30, 50},
       {0, 40, 80, 80, 40, 0},
       {100, 60, 20, 20, 60, 100}},
      {9,
       {0, 13, 25, 38, 50, 38, 25, 13, 0},
       {50, 38, 25, 13, 0, 13, 25, 38, 50},
       {0, 25, 50, 75, 100, 75, 50, 25, 0},
       {100, 75, 50, 25, 0, 25, 50, 75, 100}},
      {10,
       {0, 11, 22, 33, 44, 44, 33, 22, 11, 0},
       {50, 39, 28, 17, 6, 6, 17, 28, 39, 50},
       {0, 22, 44, 67, 89, 89, 67, 44, 22, 0},
       {100, 78, 56, 33, 11, 11, 33, 56, 78, 100}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    EXPECT_EQ(fill(triangular_punishment, 50, row.length), row.triangle50);
    EXPECT_EQ(fill(inverse_triangular_punishment, 50, row.length), row.valley50);
    EXPECT_EQ(fill(triangular_punishment, 100, row.length), row.triangle100);
    EXPECT_EQ(fill(inverse_triangular_punishment, 100, row.length), row.valley100);
    // No length here exceeds 10, so 50 - i never reaches the zero tail of reverse_linear.
    for (std::uint64_t scale : {50u, 100u}) {
      Values constant(row.length, scale), rising, falling;
      for (std::uint64_t i = 0; i < row.length; ++i) {
        rising.push_back(i + 1);
        falling.push_back(50 - i);
      }
      EXPECT_EQ(fill(const_punishment, scale, row.length), constant);
      EXPECT_EQ(fill(linear_punishment, scale, row.length), rising);
      EXPECT_EQ(fill(reverse_linear_punishment, scale, row.length), falling);
    }
  }
}

TEST(Punishments, RoundsEachDoubleStepHalvesAwayFromZero) {
  // Length 5 has c = 2, so position 1 gives r = 0.5 and the value is exactly 0.5 * scale. Scale 1
  // gives 0.5 and scale 5 gives 2.5, which round half away from zero to 1 and 3.
  EXPECT_EQ(fill(triangular_punishment, 1, 5), (Values{0, 1, 1, 1, 0}));
  EXPECT_EQ(fill(inverse_triangular_punishment, 1, 5), (Values{1, 1, 0, 1, 1}));
  EXPECT_EQ(fill(triangular_punishment, 5, 5), (Values{0, 3, 5, 3, 0}));
  EXPECT_EQ(fill(inverse_triangular_punishment, 5, 5), (Values{5, 3, 0, 3, 5}));
  // Exact halves that the stepwise doubles put just below one half.
  EXPECT_EQ(fill(triangular_punishment, 3, 13), (Values{0, 0, 1, 2, 2, 3, 3, 3, 2, 2, 1, 0, 0}));
  // Length 41 has c = 20. Position 9 gives d = 11 and r = 0.55, which is 22.5 rationally, yet the
  // stepwise doubles yield 22. Position 31 = 40 - 9 mirrors it, and the centre, 20, has r = 0.
  const Values triangle41 = fill(triangular_punishment, 50, 41);
  EXPECT_EQ(triangle41[9], 22u);
  EXPECT_EQ(triangle41[31], 22u);
  EXPECT_EQ(triangle41[20], 50u);
  // Length 81 has c = 40. Position 17 gives r = 0.575, which is 57.5 rationally but comes out 57.
  // Position 63 = 80 - 17 mirrors it.
  const Values valley81 = fill(inverse_triangular_punishment, 100, 81);
  EXPECT_EQ(valley81[17], 57u);
  EXPECT_EQ(valley81[63], 57u);
  EXPECT_EQ(valley81[40], 0u);
}

TEST(Punishments, LargeScalesPassThroughTheirNearestDouble) {
  struct Case {
    std::uint64_t scale, centre;
  };
  // With length 3, c = 1 and the centre has r = 0, so it holds the scale after conversion to a
  // double. 2^53 + 1 is a tie that rounds to even, giving 2^53. 2^53 + 3 ties between 2^53 + 2 and
  // 2^53 + 4 and rounds to the even 2^53 + 4. kMax becomes 2^64 and saturates back to kMax.
  for (const Case& c : {Case{kTwo53 + 1, kTwo53}, Case{kTwo53 + 3, kTwo53 + 4}, Case{kMax, kMax}}) {
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(fill(triangular_punishment, c.scale, 3), (Values{0, c.centre, 0}));
    EXPECT_EQ(fill(inverse_triangular_punishment, c.scale, 3), (Values{c.centre, 0, c.centre}));
  }
  // Length 1 and const never pass through a double, so they keep the scale exactly.
  EXPECT_EQ(fill(triangular_punishment, kTwo53 + 1, 1), (Values{kTwo53 + 1}));
  EXPECT_EQ(fill(const_punishment, kTwo53 + 1, 2), (Values{kTwo53 + 1, kTwo53 + 1}));
}

TEST(Punishments, ScaleUnreadOrZero) {
  for (PunishmentFunction fn :
       {const_punishment, triangular_punishment, inverse_triangular_punishment}) {
    EXPECT_EQ(fill(fn, 0, 7), Values(7, 0));
  }
  EXPECT_EQ(fill(linear_punishment, 0, 4), (Values{1, 2, 3, 4}));
  EXPECT_EQ(fill(linear_punishment, 1000, 4), (Values{1, 2, 3, 4}));
  for (std::uint64_t scale : {0u, 7u, 1000u}) {
    // Length 53 reaches the tail, so positions 50 to 52 must be 0 whatever the scale.
    const Values falling = fill(reverse_linear_punishment, scale, 53);
    for (std::uint64_t i = 0; i < 53; ++i) EXPECT_EQ(falling[i], i < 50 ? 50 - i : 0);
  }
}

TEST(Punishments, WriteOnlyTheFirstLengthPositions) {
  for (PunishmentFunction fn : {const_punishment, linear_punishment, triangular_punishment,
                                reverse_linear_punishment, inverse_triangular_punishment}) {
    Values segment(6, 99);
    // Length 0 must leave the whole segment untouched.
    fn(8, 0, segment);
    EXPECT_EQ(segment, Values(6, 99));
    fn(8, 1, segment);
    EXPECT_EQ(Values(segment.begin() + 1, segment.end()), Values(5, 99));
    fn(8, 4, segment);
    EXPECT_EQ(segment[4], 99u);
    EXPECT_EQ(segment[5], 99u);
  }
  EXPECT_EQ(fill(const_punishment, 8, 1), (Values{8}));
  EXPECT_EQ(fill(linear_punishment, 8, 1), (Values{1}));
  EXPECT_EQ(fill(reverse_linear_punishment, 8, 1), (Values{50}));
  EXPECT_EQ(fill(triangular_punishment, 8, 1), (Values{8}));
  EXPECT_EQ(fill(inverse_triangular_punishment, 8, 1), (Values{0}));
}

TEST(Punishments, SegmentShorterThanLengthFailsAfterWritingIt) {
  for (PunishmentFunction fn : {const_punishment, linear_punishment, triangular_punishment,
                                reverse_linear_punishment, inverse_triangular_punishment}) {
    Values storage(4, 99);
    // The span covers 3 of the 4 stored values, so storage[3] reveals any write past the span.
    const std::span<std::uint64_t> segment(storage.data(), 3);
    try {
      fn(10, 5, segment);
      ADD_FAILURE() << "no failure";
    } catch (const InternalFailure& failure) {
      EXPECT_STREQ(failure.what(), "index out of bounds: the len is 3 but the index is 3");
    }
    Values expected = fill(fn, 10, 5);
    expected.resize(3);
    EXPECT_EQ(Values(storage.begin(), storage.begin() + 3), expected);
    EXPECT_EQ(storage[3], 99u);
  }
  // An empty span with length 1 still throws, even though no position is written.
  EXPECT_THROW(triangular_punishment(1, 1, {}), InternalFailure);
}

// The triangles' steps written out plainly, with the library's rounding.
std::uint64_t reference_triangle(bool peak, std::uint64_t scale, std::uint64_t length,
                                 std::uint64_t i) {
  // The reference keeps the library's step order but rounds with std::round, so it checks the
  // inline rounding and saturation.
  if (length == 1) return peak ? scale : 0;
  const double c = static_cast<double>(length - 1) / 2.0;
  const double r = std::fabs(static_cast<double>(i) - c) / c;
  const double v =
      std::round(peak ? (1.0 - r) * static_cast<double>(scale) : r * static_cast<double>(scale));
  return v >= 18446744073709551616.0 ? kMax : static_cast<std::uint64_t>(v);
}

TEST(Punishments, PartsMatchTheWholeSegment) {
  std::mt19937_64 random(11);
  const PunishmentFunction shapes[] = {const_punishment, linear_punishment, triangular_punishment,
                                       reverse_linear_punishment, inverse_triangular_punishment};
  for (int round = 0; round < 3000; ++round) {
    // One round in ten draws lengths up to 5000, the others up to 120.
    const std::uint64_t length = 1 + random() % (round % 10 == 0 ? 5000 : 120);
    // A quarter of the scales lie just below kMax, which drives the triangles into saturation.
    const std::uint64_t scale = random() % 4 == 0 ? kMax - random() % 3000 : random() % 100000;
    const PunishmentFunction shape = shapes[round % 5];
    SCOPED_TRACE(std::to_string(round) + ": length " + std::to_string(length) + ", scale " +
                 std::to_string(scale));
    const Values whole = fill(shape, scale, length);
    if (shape == triangular_punishment || shape == inverse_triangular_punishment) {
      for (std::uint64_t i = 0; i < length; ++i) {
        ASSERT_EQ(whole[i], reference_triangle(shape == triangular_punishment, scale, length, i));
      }
    }
    // The part starts anywhere in the segment and may be empty or run exactly to its end.
    const std::uint64_t first = random() % length;
    const std::uint64_t count = random() % (length - first + 1);
    // The extra marker at index count must stay 99, which shows the part is not overrun.
    Values part(count + 1, 99);
    fill_punishment_part(shape, scale, length, first, std::span(part).first(count));
    EXPECT_EQ(Values(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(count)),
              Values(whole.begin() + static_cast<std::ptrdiff_t>(first),
                     whole.begin() + static_cast<std::ptrdiff_t>(first + count)));
    EXPECT_EQ(part[count], 99u);
  }
}

// A function that is none of the five: parts come from its whole segment.
void squares(std::uint64_t, std::uint64_t length, std::span<std::uint64_t> segment) {
  // Not one of the five, so fill_punishment_part fills a whole segment of 10 and copies positions
  // 4 to 6: 16, 25 and 36.
  for (std::uint64_t i = 0; i < length; ++i) segment[i] = i * i;
}

TEST(Punishments, PartsOfAnotherFunction) {
  Values part(3);
  fill_punishment_part(squares, 0, 10, 4, part);
  EXPECT_EQ(part, (Values{16, 25, 36}));
}

TEST(Punishments, LookupByExactName) {
  EXPECT_EQ(lookup_punishment("const"), const_punishment);
  EXPECT_EQ(lookup_punishment("linear"), linear_punishment);
  EXPECT_EQ(lookup_punishment("triangular"), triangular_punishment);
  EXPECT_EQ(lookup_punishment("reverse_linear"), reverse_linear_punishment);
  EXPECT_EQ(lookup_punishment("inverse_triangular"), inverse_triangular_punishment);
  using namespace std::string_view_literals;
  // Names that differ by case, spacing, a trailing NUL inside the view, a hyphen, truncation, or
  // that are empty must all miss.
  for (std::string_view name : {"Const"sv, "LINEAR"sv, " const"sv, "const "sv, "const\0"sv,
                                "reverse-linear"sv, "inverse_triangula"sv, "onst"sv, ""sv}) {
    EXPECT_EQ(lookup_punishment(name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace velmic::rule_manager::punishments
