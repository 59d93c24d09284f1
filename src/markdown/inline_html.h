// Autolinks and inline HTML: scanners that start at a '<' of the inline content.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmic::markdown {

// The carried count. The reference parser shares one counter among several inline constructs,
// and an inline "<![" whose "CDATA[" does not follow in full leaves it at the number of those
// characters it matched. The next construct that counts starts from there: a code span's
// opening run (as if that many backticks more), a raw link destination's parenthesis depth, an
// email autolink's first domain label, and a further "<![". A code span, a raw destination, a
// full reference's label, a character reference, an autolink scheme or email domain set it to 0
// again. The scanners below take it by reference and leave it as the reference parser would.

// An autolink (URI or email address) starting at content[pos] == '<': one past its '>', or 0.
std::uint32_t scan_autolink(std::string_view content, std::uint32_t pos, std::uint32_t& carried);

// Inline HTML starting at content[pos] == '<': open and closing tags, comments, processing
// instructions, declarations and CDATA sections. Remembers which terminators ("-->", "?>", "]]>",
// ">") no longer occur in the rest of the content, so that many unterminated openers cost one
// scan in all rather than one each.
class HtmlScanner {
 public:
  explicit HtmlScanner(std::string_view content) : content_(content) {}

  // One past the construct's last byte, or 0 when none starts at pos.
  std::uint32_t scan(std::uint32_t pos, std::uint32_t& carried);

 private:
  // Index one past the first occurrence of `terminator` at or after `from`, or 0; `absent_from`
  // caches the offset from which the terminator is known not to occur.
  std::uint32_t find_end(std::uint32_t from, std::string_view terminator,
                         std::uint32_t& absent_from);

  std::uint32_t scan_cdata(std::uint32_t pos, std::uint32_t& carried);
  std::uint32_t scan_open_tag(std::uint32_t pos) const;
  std::uint32_t scan_closing_tag(std::uint32_t pos) const;

  std::string_view content_;
  std::uint32_t comment_end_absent_from_ = UINT32_MAX;
  std::uint32_t instruction_end_absent_from_ = UINT32_MAX;
  std::uint32_t cdata_end_absent_from_ = UINT32_MAX;
  std::uint32_t declaration_end_absent_from_ = UINT32_MAX;
};

}  // namespace velmic::markdown
