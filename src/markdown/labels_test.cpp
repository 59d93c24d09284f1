#include "markdown/labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "markdown/label_case_table.h"

namespace velmic::markdown {
namespace {

TEST(Labels, NormalizeCollapsesWhitespaceAndFoldsCase) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"foo", "FOO"},
      {"  Foo \t\r\n  bar\n", "FOO BAR"},
      {"a\u00A0b", "A\u00A0B"},  // no-break space is not label whitespace
      {"\u1E9E", "SS"},          // capital sharp s lowercases to ß, which uppercases to SS
      {"stra\u00DFe", "STRASSE"},
      {"\u212A", "K"},  // Kelvin sign
      {"\u03C3\u03C2\u03A3", "\u03A3\u03A3\u03A3"},
      {"\u0130", "I\u0307"},       // İ lowercases to i + combining dot above
      {"\u1F88", "\u1F08\u0399"},  // titlecase-only Greek with ypogegrammeni
      {"\u0149", "\u02BCN"},
      {"\U00010D50", "\U00010D50"},  // Garay capital (new in 16.0) stays uppercase
      {"\U00010D70", "\U00010D50"},  // Garay small letter uppercases
      {"", ""},
      {" \t ", ""},
  };
  for (auto [label, expected] : cases) EXPECT_EQ(normalize_label(label), expected) << label;
}

TEST(Labels, NoSpaceFollowsAFirstWordThatStartsTheLabel) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a b", "AB"},     {"a\r\nb", "AB"},        {"ab", "AB"},
      {"a b c", "AB C"}, {"a  b\tc d", "AB C D"}, {" a b", "A B"},
      {"\na b", "A B"},  {"a\n>b", "A>B"},  // a container's marker on the label's second line is
                                            // part of it
  };
  for (auto [label, expected] : cases) EXPECT_EQ(normalize_label(label), expected) << label;
}

TEST(Labels, InvalidUtf8StaysAsBytes) {
  // Bytes that begin no well-formed sequence are kept as they are, one at a time; each label
  // sits at the very end of its allocation so that a read past it is a heap overflow under the
  // sanitizers.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"foo\xC3", "FOO\xC3"},            // truncated two-byte sequence at the end
      {"a\xE4\xB8", "A\xE4\xB8"},        // truncated three-byte sequence
      {"\xF0\x9F\x98", "\xF0\x9F\x98"},  // truncated four-byte sequence
      {"\x80"
       "a\xBF",
       "\x80"
       "A\xBF"},                   // lone continuation bytes
      {"\xC3x\xE9", "\xC3X\xE9"},  // lead bytes followed by no continuation
      {"\xC0\xAF"
       "b\xFF",
       "\xC0\xAF"
       "B\xFF"},                         // overlong form, byte no sequence starts with
      {"\xED\xA0\x80", "\xED\xA0\x80"},  // surrogate
      {" \xC3\xA9\x80 \xC3\xA9", "\xC3\x89\x80 \xC3\x89"},  // valid text around a stray byte
  };
  for (auto [label, expected] : cases) {
    auto buffer = std::make_unique<char[]>(label.size());
    std::copy(label.begin(), label.end(), buffer.get());
    EXPECT_EQ(normalize_label(std::string_view(buffer.get(), label.size())), expected) << label;
  }
}

TEST(Labels, CaseTableIsSortedForBinarySearch) {
  for (std::size_t i = 1; i < detail::kLabelCaseEntryCount; ++i) {
    EXPECT_LT(detail::kLabelCaseEntries[i - 1].code_point, detail::kLabelCaseEntries[i].code_point);
  }
}

}  // namespace
}  // namespace velmic::markdown
