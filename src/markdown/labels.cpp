// Label normalisation: one pass that collapses whitespace runs and case-maps each character
// through the generated table (ASCII by arithmetic, everything else by binary search).
#include "markdown/labels.h"

#include <algorithm>

#include "markdown/label_case_table.h"
#include "unicode/unicode.h"

namespace velmic::markdown {
namespace {

bool is_label_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Appends the lowercase-then-uppercase form of c (encoded as text[pos, pos + length)).
void append_case_mapped(std::string& out, std::string_view text, std::size_t pos,
                        unicode::Decoded decoded) {
  const auto* begin = detail::kLabelCaseEntries;
  const auto* end = begin + detail::kLabelCaseEntryCount;
  const auto* found = std::lower_bound(
      begin, end, decoded.value,
      [](const detail::LabelCaseEntry& e, char32_t c) { return e.code_point < c; });
  if (found != end && found->code_point == decoded.value) {
    out.append(reinterpret_cast<const char*>(detail::kLabelCasePool) + found->pool_offset,
               found->length);
  } else {
    out.append(text.substr(pos, decoded.length));
  }
}

}  // namespace

std::string normalize_label(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  // A word after whitespace gets a space before it, unless the word before it started the label.
  bool pending_space = false;
  bool in_word = false;
  std::size_t word_start = 0;
  std::size_t pos = 0;
  while (pos < label.size()) {
    const char c = label[pos];
    if (is_label_space(c)) {
      pending_space = !out.empty() && word_start != 0;
      in_word = false;
      ++pos;
      continue;
    }
    if (!in_word) {
      in_word = true;
      word_start = pos;
    }
    if (pending_space) {
      out.push_back(' ');
      pending_space = false;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
      ++pos;
      continue;
    }
    const unicode::Decoded decoded = unicode::decode_utf8_checked(label, pos);
    append_case_mapped(out, label, pos, decoded);
    pos += decoded.length;
  }
  return out;
}

}  // namespace velmic::markdown
