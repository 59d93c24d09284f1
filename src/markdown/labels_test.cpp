#include "markdown/labels.h"

#include <gtest/gtest.h>

#include "markdown/label_case_table.h"

namespace velmic::markdown {
namespace {

TEST(Labels, NormalizeCollapsesWhitespaceAndFoldsCase) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"foo", "FOO"},
      {"  Foo \t\r\n  bar\n", "FOO BAR"},
      {"a\u00A0b", "A\u00A0B"},            // no-break space is not label whitespace
      {"\u1E9E", "SS"},                     // capital sharp s lowercases to ß, which uppercases to SS
      {"stra\u00DFe", "STRASSE"},
      {"\u212A", "K"},                      // Kelvin sign
      {"\u03C3\u03C2\u03A3", "\u03A3\u03A3\u03A3"},
      {"\u0130", "I\u0307"},                // İ lowercases to i + combining dot above
      {"\u1F88", "\u1F08\u0399"},           // titlecase-only Greek with ypogegrammeni
      {"\u0149", "\u02BCN"},
      {"\U00010D50", "\U00010D50"},         // Garay capital (new in 16.0) stays uppercase
      {"\U00010D70", "\U00010D50"},         // Garay small letter uppercases
      {"", ""},
      {" \t ", ""},
  };
  for (auto [label, expected] : cases) EXPECT_EQ(normalize_label(label), expected) << label;
}

TEST(Labels, CaseTableIsSortedForBinarySearch) {
  for (std::size_t i = 1; i < detail::kLabelCaseEntryCount; ++i) {
    EXPECT_LT(detail::kLabelCaseEntries[i - 1].code_point, detail::kLabelCaseEntries[i].code_point);
  }
}

}  // namespace
}  // namespace velmic::markdown
