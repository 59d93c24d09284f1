// Pre-tokenizers: hand-written scanners equivalent to the encodings' split patterns.
//
// r50k_base, p50k_base, p50k_edit:
//   '(?:[sdmt]|ll|ve|re)| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+
// cl100k_base:
//   (?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}{1,3}| ?[^\s\p{L}\p{N}]+[\r\n]*|
//   \s*[\r\n]+|\s+(?!\S)|\s+
// o200k_base, o200k_harmony:
//   [^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]*[\p{Ll}\p{Lm}\p{Lo}\p{M}]+(?i:'s|'t|'re|'ve|'m|'ll|'d)?|
//   [^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]+[\p{Ll}\p{Lm}\p{Lo}\p{M}]*(?i:'s|'t|'re|'ve|'m|'ll|'d)?|
//   \p{N}{1,3}| ?[^\s\p{L}\p{N}]+[\r\n/]*|\s*[\r\n]+|\s+(?!\S)|\s+
//
// The patterns are matched the way a backtracking engine does: each match starts where the
// previous one ended, the first alternative that matches wins, and quantifiers are greedy but
// give characters back when the rest of their alternative needs them. Every character matches
// some alternative, so the matches tile the text. \p{..} are Unicode 16.0 general categories,
// \s is White_Space, and (?i:..) folds case simply (U+017F LONG S matches s).
//
// Phases of one scan: classify each character once into the seven classes the patterns tell
// apart (ASCII by table, the rest by the general-category table), then at each piece start pick
// the alternative from the first one or two classes and extend it as a run. Backtracking is
// replaced by what it settles on:
// - `\s+(?!\S)` before a non-space gives back exactly the run's last character;
// - `\s*[\r\n]+` ends after the last CR or LF of the whitespace run;
// - o200k's `[upper-side]*[lower-side]+` either continues into a lowercase run after the
//   upper-side run, or ends after the run's last character that is on both sides (Lm, Lo, M);
// - an optional leading character (` ?`, `[^\r\n\p{L}\p{N}]?`) is taken only when what follows
//   it matches, and otherwise the same alternative is retried without it.
// Each character is looked at a bounded number of times (at most three for o200k letters), so
// a scan is linear.
//
// Speed over the texts of real-documents.jsonl (pre_tokenizer_bench, -O2): r50k 225, cl100k
// 269, o200k 217 MiB/s. Most of the time goes to the per-piece choice of alternative; taking
// the rare contraction check out of line and scanning line-break runs by byte comparisons rather
// than a search in a set of characters raised cl100k from 201 to 269 MiB/s.

#include "tokenizer/pre_tokenizer.h"

#include <array>
#include <cstddef>

#include "unicode/unicode.h"

namespace velmic::tokenizer {
namespace {

using unicode::GeneralCategory;

// The classes of characters the patterns distinguish.
enum CharClass : std::uint8_t {
  kUpper,     // Lu, Lt
  kLower,     // Ll
  kCaseless,  // Lm, Lo
  kMark,      // Mn, Mc, Me
  kNumber,    // Nd, Nl, No
  kSpace,     // White_Space
  kOther,     // everything else
};

using ClassMask = std::uint8_t;
constexpr ClassMask bit(CharClass c) {
  return static_cast<ClassMask>(1u << c);
}

// \p{L}
constexpr ClassMask kLetter = bit(kUpper) | bit(kLower) | bit(kCaseless);
// [^\s\p{L}\p{N}]
constexpr ClassMask kSymbol = bit(kMark) | bit(kOther);
// [\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]
constexpr ClassMask kUpperSide = bit(kUpper) | bit(kCaseless) | bit(kMark);
// [\p{Ll}\p{Lm}\p{Lo}\p{M}]
constexpr ClassMask kLowerSide = bit(kLower) | bit(kCaseless) | bit(kMark);
// In both of the two above.
constexpr ClassMask kBothSides = bit(kCaseless) | bit(kMark);

constexpr std::array<CharClass, 128> kAsciiClass = [] {
  std::array<CharClass, 128> table{};
  for (int c = 0; c < 128; ++c) {
    if (c >= 'A' && c <= 'Z')
      table[c] = kUpper;
    else if (c >= 'a' && c <= 'z')
      table[c] = kLower;
    else if (c >= '0' && c <= '9')
      table[c] = kNumber;
    else if (c == ' ' || (c >= 0x09 && c <= 0x0D))
      table[c] = kSpace;
    else
      table[c] = kOther;
  }
  return table;
}();

CharClass classify_non_ascii(char32_t c) {
  if (unicode::is_white_space(c)) return kSpace;
  switch (unicode::general_category(c)) {
    case GeneralCategory::Lu:
    case GeneralCategory::Lt:
      return kUpper;
    case GeneralCategory::Ll:
      return kLower;
    case GeneralCategory::Lm:
    case GeneralCategory::Lo:
      return kCaseless;
    case GeneralCategory::Mn:
    case GeneralCategory::Mc:
    case GeneralCategory::Me:
      return kMark;
    case GeneralCategory::Nd:
    case GeneralCategory::Nl:
    case GeneralCategory::No:
      return kNumber;
    default:
      return kOther;
  }
}

struct Char {
  CharClass cls;
  std::uint8_t length;  // bytes
};

// The text with the character-level queries the scanners need. Positions are byte offsets at
// character starts; "end" means text.size().
class Text {
 public:
  explicit Text(std::string_view text)
      : text_(text),
        bytes_(reinterpret_cast<const unsigned char*>(text.data())),
        size_(text.size()) {}

  std::size_t size() const { return size_; }
  unsigned char byte(std::size_t pos) const { return bytes_[pos]; }

  // The character at pos < size().
  Char at(std::size_t pos) const {
    const unsigned char b = bytes_[pos];
    if (b < 0x80) return {kAsciiClass[b], 1};
    const unicode::Decoded d = unicode::decode_utf8(text_, pos);
    return {classify_non_ascii(d.value), static_cast<std::uint8_t>(d.length)};
  }

  // Whether a character of a class in mask starts at pos (false at the end).
  bool is(std::size_t pos, ClassMask mask) const {
    return pos < size_ && (bit(at(pos).cls) & mask) != 0;
  }

  // The end of the run of characters of classes in mask that starts at pos.
  std::size_t run_end(std::size_t pos, ClassMask mask) const {
    while (pos < size_) {
      const Char c = at(pos);
      if ((bit(c.cls) & mask) == 0) break;
      pos += c.length;
    }
    return pos;
  }

  // The end of `[\r\n]*` (with_slash false) or `[\r\n/]*` (with_slash true) from pos.
  std::size_t line_break_run_end(std::size_t pos, bool with_slash) const {
    while (pos < size_) {
      const unsigned char b = bytes_[pos];
      if (b != '\n' && b != '\r' && !(with_slash && b == '/')) break;
      ++pos;
    }
    return pos;
  }

  // `\p{N}{1,3}` at pos, where a number starts.
  std::size_t numbers_end(std::size_t pos) const {
    for (int count = 0; count < 3 && pos < size_; ++count) {
      const Char c = at(pos);
      if (c.cls != kNumber) break;
      pos += c.length;
    }
    return pos;
  }

  // The length of `'s|'t|'re|'ve|'m|'ll|'d` at pos, or 0. With fold_case the letters match
  // either case, and s also matches U+017F (UTF-8 C5 BF).
  std::size_t contraction_length(std::size_t pos, bool fold_case) const {
    if (pos + 1 >= size_ || bytes_[pos] != '\'') return 0;
    return contraction_after_apostrophe(pos, fold_case);
  }

  // The whitespace alternatives at pos, where a whitespace character starts:
  // `\s*[\r\n]+` (only when with_newline_run), then `\s+(?!\S)`, then `\s+`.
  std::size_t whitespace_end(std::size_t pos, bool with_newline_run) const {
    std::size_t end = pos;
    std::size_t last_start = pos;
    std::size_t after_last_newline = 0;
    while (end < size_) {
      const Char c = at(end);
      if (c.cls != kSpace) break;
      if (bytes_[end] == '\n' || bytes_[end] == '\r') after_last_newline = end + 1;
      last_start = end;
      end += c.length;
    }
    // `\s*[\r\n]+`: \s* gives back down to the last CR or LF of the run.
    if (with_newline_run && after_last_newline != 0) return after_last_newline;
    // `\s+(?!\S)`: the whole run at the end of the text, else the run minus its last character.
    if (end == size_) return end;
    if (last_start > pos) return last_start;
    // `\s+`: a single whitespace character before a non-space.
    return end;
  }

  // `[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]*[\p{Ll}\p{Lm}\p{Lo}\p{M}]+` at pos; 0 when it does not match.
  std::size_t upper_lower_end(std::size_t pos) const {
    std::size_t end = pos;
    std::size_t after_last_both = 0;
    while (end < size_) {
      const Char c = at(end);
      if ((bit(c.cls) & kUpperSide) == 0) break;
      end += c.length;
      if (bit(c.cls) & kBothSides) after_last_both = end;
    }
    // The upper-side run is followed by a lowercase letter: the lower-side run takes it all.
    if (is(end, bit(kLower))) return run_end(end, kLowerSide);
    // Otherwise the upper side gives back to its last character that is on both sides.
    return after_last_both;
  }

  // `[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]+[\p{Ll}\p{Lm}\p{Lo}\p{M}]*` at pos, where an upper-side
  // character starts.
  std::size_t upper_then_lower_end(std::size_t pos) const {
    return run_end(run_end(pos, kUpperSide), kLowerSide);
  }

 private:
  // contraction_length() once an apostrophe at pos has a character after it; out of line, as
  // it rarely runs.
  [[gnu::noinline]] std::size_t contraction_after_apostrophe(std::size_t pos,
                                                             bool fold_case) const {
    auto letter = [&](std::size_t at) -> unsigned char {
      const unsigned char b = bytes_[at];
      return fold_case && b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b | 0x20) : b;
    };
    switch (letter(pos + 1)) {
      case 's':
      case 't':
      case 'm':
      case 'd':
        return 2;
      case 'r':
      case 'v':
        return pos + 2 < size_ && letter(pos + 2) == 'e' ? 3 : 0;
      case 'l':
        return pos + 2 < size_ && letter(pos + 2) == 'l' ? 3 : 0;
      case 0xC5:
        return fold_case && pos + 2 < size_ && bytes_[pos + 2] == 0xBF ? 3 : 0;
      default:
        return 0;
    }
  }

  std::string_view text_;
  const unsigned char* bytes_;
  std::size_t size_;
};

// One piece of r50k_base at pos < text.size(); returns its end.
std::size_t r50k_piece_end(const Text& text, std::size_t pos) {
  // '(?:[sdmt]|ll|ve|re)
  if (const std::size_t length = text.contraction_length(pos, false)) return pos + length;
  // ` ?\p{L}+`, ` ?\p{N}+`, ` ?[^\s\p{L}\p{N}]+`: the class after an optional space picks the
  // run; a space followed by whitespace or the end matches none of them.
  const std::size_t start = text.byte(pos) == ' ' && pos + 1 < text.size() ? pos + 1 : pos;
  const Char first = text.at(start);
  switch (first.cls) {
    case kUpper:
    case kLower:
    case kCaseless:
      return text.run_end(start + first.length, kLetter);
    case kNumber:
      return text.run_end(start + first.length, bit(kNumber));
    case kMark:
    case kOther:
      return text.run_end(start + first.length, kSymbol);
    case kSpace:
      break;
  }
  // `\s+(?!\S)`, `\s+`
  return text.whitespace_end(pos, false);
}

// One piece of cl100k_base at pos < text.size(); returns its end.
std::size_t cl100k_piece_end(const Text& text, std::size_t pos) {
  // (?i:'s|'t|'re|'ve|'m|'ll|'d)
  if (const std::size_t length = text.contraction_length(pos, true)) return pos + length;
  const Char first = text.at(pos);
  const std::size_t next = pos + first.length;
  const unsigned char b = text.byte(pos);
  switch (first.cls) {
    case kUpper:
    case kLower:
    case kCaseless:
      // `[^\r\n\p{L}\p{N}]?\p{L}+` without the optional character
      return text.run_end(next, kLetter);
    case kNumber:
      // `\p{N}{1,3}`
      return text.numbers_end(pos);
    case kMark:
    case kOther:
    case kSpace:
      break;
  }
  // `[^\r\n\p{L}\p{N}]?\p{L}+` with the optional character
  if (b != '\r' && b != '\n' && text.is(next, kLetter)) return text.run_end(next, kLetter);
  // ` ?[^\s\p{L}\p{N}]+[\r\n]*`
  if (first.cls != kSpace) return text.line_break_run_end(text.run_end(next, kSymbol), false);
  if (b == ' ' && text.is(next, kSymbol))
    return text.line_break_run_end(text.run_end(next, kSymbol), false);
  // `\s*[\r\n]+`, `\s+(?!\S)`, `\s+`
  return text.whitespace_end(pos, true);
}

// One piece of o200k_base at pos < text.size(); returns its end.
std::size_t o200k_piece_end(const Text& text, std::size_t pos) {
  const Char first = text.at(pos);
  const std::size_t next = pos + first.length;
  const unsigned char b = text.byte(pos);
  // [^\r\n\p{L}\p{N}]
  const bool optional_prefix =
      (first.cls == kMark || first.cls == kOther || first.cls == kSpace) && b != '\r' && b != '\n';
  std::size_t end = 0;
  // `[^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]*[\p{Ll}\p{Lm}\p{Lo}\p{M}]+`: with the
  // optional character, then (a mark is on both sides) without it.
  if (optional_prefix) end = text.upper_lower_end(next);
  if (end == 0 && (bit(first.cls) & (kUpperSide | kLowerSide))) end = text.upper_lower_end(pos);
  // `[^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]+[\p{Ll}\p{Lm}\p{Lo}\p{M}]*`
  if (end == 0) {
    if (optional_prefix && text.is(next, kUpperSide))
      end = text.upper_then_lower_end(next);
    else if (bit(first.cls) & kUpperSide)
      end = text.upper_then_lower_end(pos);
  }
  // `(?i:'s|'t|'re|'ve|'m|'ll|'d)?` after either of the two above
  if (end != 0) return end + text.contraction_length(end, true);
  // `\p{N}{1,3}`
  if (first.cls == kNumber) return text.numbers_end(pos);
  // ` ?[^\s\p{L}\p{N}]+[\r\n/]*`
  if (first.cls != kSpace) return text.line_break_run_end(text.run_end(next, kSymbol), true);
  if (b == ' ' && text.is(next, kSymbol))
    return text.line_break_run_end(text.run_end(next, kSymbol), true);
  // `\s*[\r\n]+`, `\s+(?!\S)`, `\s+`
  return text.whitespace_end(pos, true);
}

template <std::size_t (*piece_end)(const Text&, std::size_t)>
void scan(std::string_view text, std::vector<std::uint32_t>& piece_ends) {
  const Text scanned(text);
  std::size_t pos = 0;
  while (pos < text.size()) {
    pos = piece_end(scanned, pos);
    piece_ends.push_back(static_cast<std::uint32_t>(pos));
  }
}

}  // namespace

void pre_tokenize(SplitPattern pattern, std::string_view text,
                  std::vector<std::uint32_t>& piece_ends) {
  switch (pattern) {
    case SplitPattern::R50k:
      return scan<r50k_piece_end>(text, piece_ends);
    case SplitPattern::Cl100k:
      return scan<cl100k_piece_end>(text, piece_ends);
    case SplitPattern::O200k:
      return scan<o200k_piece_end>(text, piece_ends);
  }
}

}  // namespace velmic::tokenizer
