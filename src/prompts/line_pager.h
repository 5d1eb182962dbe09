// What a screen row shows of a text line, for the operations that page through a text file a
// screen at a time (inspect and save, the viewer).
//
// A row shows one line from column 1. A line that holds anywhere one of the control codes of a
// marker table is shown as that code's text instead (of the codes the line holds, the one
// that comes first in the table wins); any other line shows its first 80 characters, and a
// longer one its first 79 and a right-pointing triangle in column 80. LinePager settles this
// for each line, and whether it holds a word, by one look through all of it (a line longer
// than the reader's buffer is read again in chunks for it), and keeps a copy of no more than
// the line's first kKeptBytes, so a screen of lines stays small whatever the lines are. Any
// operation may use it; each keeps its own marker table beside its screens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/program.h"
#include "text/phrase_finder.h"
#include "text/text_file.h"

namespace feldor {

// A control code and the text that a row shows in place of any line that holds it.
struct LineMarker {
  char code;
  std::string_view text;
};
// Markers in the order they win over one another.
using MarkerTable = std::span<const LineMarker>;

// A line as its row shows it.
struct PagedLine {
  std::string head;  // the line, or its first LinePager::kKeptBytes bytes
  std::int64_t length = 0;
  std::int64_t begin = 0;  // where the whole line lies in the source
  std::int64_t end = 0;
  std::string_view marker;  // shown instead of the line; empty for none
  bool has_word = false;

  // The line as a handle: one longer than its head is read again from the source.
  TextLine Line() const { return {head, length, begin, end}; }
};

class LinePager {
 public:
  static constexpr std::size_t kKeptBytes = 4096;

  // The table and the source must outlive the pager; an empty word is looked for nowhere.
  LinePager(TextReader& source, MarkerTable markers, std::string_view word = {});
  LinePager(const LinePager&) = delete;
  LinePager& operator=(const LinePager&) = delete;

  // Makes `into` the line as its row shows it. The line is one that the source has just
  // handed out, or a Whole() line of the caller's own (a filler row), never read again.
  void Keep(PagedLine& into, const TextLine& line);

 private:
  TextReader& source_;
  MarkerTable markers_;
  std::string word_;
  PhraseFinder finder_;
};

// Draws a line on its row from column 1 in the current colours: its marker, or its first 80
// characters, or its first 79 and the triangle when it is longer. With `fill_row` a shorter
// line is followed by spaces to column 80 (a marker never is).
void ShowPagedLine(Program& p, int row, const PagedLine& line, bool fill_row = false);

}  // namespace feldor
