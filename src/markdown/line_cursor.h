// A cursor over one line of the text, which the block parser moves over container markers and
// indentation, in bytes and in columns.
//
// Columns count from the line's start (on the first line, from the text's start: see the block
// parser on byte order marks) and advance with a tab to the next multiple of four. A tab
// can be consumed in part (one column of it after '>', the first columns of it as a list item's
// indentation): the byte position then stays on the tab, which is marked partly consumed, and
// the column moves inside it.
#pragma once

#include <cstdint>
#include <string_view>

#include "markdown/characters.h"

namespace velmic::markdown {

inline constexpr std::uint32_t kTabStop = 4;

// The column after a tab that starts at column `col`.
inline std::uint32_t column_after_tab(std::uint32_t col) {
  return (col / kTabStop + 1) * kTabStop;
}

// The column after text[from, to), spaces and tabs that start at column `col`.
inline std::uint32_t column_after_spaces(std::string_view text, std::uint32_t from,
                                         std::uint32_t to, std::uint32_t col) {
  for (std::uint32_t p = from; p < to; ++p) col = text[p] == '\t' ? column_after_tab(col) : col + 1;
  return col;
}

class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}

  // Puts the cursor at the start of the line text[start, end) (line ending excluded), at column
  // `col` (0 but after a byte order mark; see the block parser).
  void start_line(std::uint32_t start, std::uint32_t end, std::uint32_t col) {
    pos_ = line_start_ = start;
    line_end_ = end;
    col_ = col;
    partial_tab_ = false;
  }

  std::uint32_t line_start() const { return line_start_; }
  std::uint32_t line_end() const { return line_end_; }
  std::uint32_t pos() const { return pos_; }
  std::uint32_t col() const { return col_; }
  // The tab at pos() is partly consumed; it began at partial_tab_start_col().
  bool partial_tab() const { return partial_tab_; }
  std::uint32_t partial_tab_start_col() const { return partial_tab_start_col_; }
  // Whether the cursor has taken the whole line (nothing partly consumed is left either).
  bool at_line_end() const { return pos_ == line_end_ && !partial_tab_; }

  // The first byte after the spaces and tabs from the cursor, the columns up to it, and whether
  // only spaces and tabs are left. A run of whitespace is scanned once per line: from any cursor
  // inside it, the first byte after it and that byte's column are the same. Nested list items
  // continue one after another inside one run of indentation, so rescanning it from each would
  // cost the square of the depth per line (16 MB of lists nested 4,000 deep took 13 s).
  void find_first_nonspace() {
    if (line_start_ != run_line_ || pos_ < run_start_ || pos_ > run_end_) {
      std::uint32_t p = pos_;
      while (p < line_end_ && is_space_or_tab(text_[p])) ++p;
      run_line_ = line_start_;
      run_start_ = pos_;
      run_end_ = p;
      run_end_column_ = column_after_spaces(text_, pos_, p, col_);
    }
    first_nonspace_ = run_end_;
    indent_ = run_end_column_ - col_;
    blank_ = run_end_ == line_end_;
  }
  // Valid after find_first_nonspace.
  std::uint32_t first_nonspace() const { return first_nonspace_; }
  std::uint32_t indent() const { return indent_; }
  bool blank() const { return blank_; }
  char first_char() const { return text_[first_nonspace_]; }

  // Consumes n columns of spaces and tabs; a tab wider than what is left is consumed partly.
  void advance_columns(std::uint32_t n) {
    while (n > 0 && pos_ < line_end_) {
      if (text_[pos_] == '\t') {
        const std::uint32_t width = column_after_tab(col_) - col_;
        if (width <= n) {
          col_ += width;
          n -= width;
          ++pos_;
          partial_tab_ = false;
        } else {
          if (!partial_tab_) partial_tab_start_col_ = col_;
          col_ += n;
          n = 0;
          partial_tab_ = true;
        }
      } else {
        ++col_;
        ++pos_;
        --n;
      }
    }
  }

  // Moves the cursor to p over bytes that are not tabs.
  void advance_to(std::uint32_t p) {
    col_ += p - pos_;
    pos_ = p;
    partial_tab_ = false;
  }

  // Consumes the optional space after a block quote marker (one column of a tab).
  void skip_optional_space() {
    if (pos_ < line_end_ && is_space_or_tab(text_[pos_])) advance_columns(1);
  }

 private:
  std::string_view text_;
  std::uint32_t line_start_ = 0;
  std::uint32_t line_end_ = 0;
  std::uint32_t pos_ = 0;
  std::uint32_t col_ = 0;
  bool partial_tab_ = false;
  std::uint32_t partial_tab_start_col_ = 0;
  std::uint32_t first_nonspace_ = 0;
  std::uint32_t indent_ = 0;
  bool blank_ = false;
  // The run of whitespace that find_first_nonspace scanned last: its line, first byte, end
  // and the column of its end.
  std::uint32_t run_line_ = UINT32_MAX;
  std::uint32_t run_start_ = 0;
  std::uint32_t run_end_ = 0;
  std::uint32_t run_end_column_ = 0;
};

}  // namespace velmic::markdown
