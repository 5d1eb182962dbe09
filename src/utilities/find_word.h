// The pure steps of find a word (utilities key F): the column of the arrow above a find, and which
// part of a found line the rows under it show. Only find_word.cc and its test use them.
#pragma once

#include <cstdint>
#include <string>

#include "text/text_file.h"

namespace feldor {

// A found line is shown from row 19, column 1, wrapping every 80 columns, on rows 19 to 22:
// row 23 holds the key bar and rows below it are never written.
inline constexpr std::int64_t kFoundLineRoom = 4 * 80;

// The column of the arrow on row 18 for a word at 1-based place `position` of its line: the
// place modulo 80, a remainder of 0 being column 80. Above the word's first character in
// whichever row of the wrapped line it falls, when the rows start at a multiple of 80.
int ArrowColumn(std::int64_t position);

// The part of a found line that rows 19 to 22 show: `count` characters from 0-based `from`.
// A line that fits is shown whole. Of a longer one, the first kFoundLineRoom characters are
// shown when the word ends before the last of them; otherwise the part starts on a multiple
// of 80 so that the word begins on the second row. `cut_before` and `cut_after` say that the
// line goes on before or after the part: a triangle then stands in the part's first or last
// cell, and the word is never under either.
struct FoundLinePart {
  std::int64_t from = 0;
  std::int64_t count = 0;
  bool cut_before = false;
  bool cut_after = false;
};
FoundLinePart PartShown(std::int64_t length, std::int64_t word_at, std::int64_t word_size);

// How rows 19 to 22 show a found line whose word stands at 0-based byte `word_at`: the part
// (in bytes), the arrow's column on row 18 and the cells the part takes from (19, 1). In the
// PC's character set a byte is a cell: PartShown and ArrowColumn. In UTF-8 the same rules
// count cells as Screen::PrintText fills them (a wide character takes two and never splits
// over a row end), so the part starts at the start of a row and the arrow stands over the
// word's first character; a long line is read in chunks, never held.
struct FoundLineView {
  FoundLinePart part;
  int arrow = 1;
  std::int64_t cells = 0;
};
FoundLineView ViewOfFoundLine(TextReader& in, const TextLine& line, std::int64_t word_at,
                              std::int64_t word_size, std::string& scratch);

}  // namespace feldor
