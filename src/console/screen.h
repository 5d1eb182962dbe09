// The 80x25 text screen of the PC console, held in memory.
//
// Cells hold code page 437 bytes with a foreground (0-31, 16 and up blinking) and a background
// (0-7); a cell that shows a character of a file's text in UTF-8 holds that character instead
// (PrintText, see console/text_chars.h), and a character two columns wide takes its cell and a
// tail cell after it on the same row. Printing follows the BASIC PRINT rules: text runs to the
// right from the cursor and wraps at column 80; a line end on row 24 scrolls rows 1 to 24 up by
// one; row 25 never scrolls; printing into column 80 without a line end leaves the wrap pending, so
// nothing scrolls until the next character. Every byte is drawn as its glyph: data never moves the
// cursor. Both console backends present this one screen; operations reach it through Console.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace feldor {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
  // A code page 437 byte (0-255), kTextChar plus a Unicode code point, or kWideTail.
  std::uint32_t ch = ' ';
  std::uint8_t fg = 7;  // 0-15, plus 16 for blinking
  std::uint8_t bg = 0;  // 0-7
  bool operator==(const Cell&) const = default;

  static constexpr std::uint32_t kTextChar = 0x100;
  // The right half of the character two columns wide in the cell before it.
  static constexpr std::uint32_t kWideTail = 0xFFFFFFFF;
};
static_assert(sizeof(Cell) == 8);

// The character a cell shows: its code page 437 glyph or its own character; 0 for a wide tail,
// which shows nothing of its own.
char32_t CellGlyph(const Cell& cell);

class Screen {
 public:
  Screen();

  void SetColours(int foreground, int background);
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  // Fills every cell with spaces in the current colours; cursor to (1, 1).
  void Clear();
  // Moves the cursor; rows 1-25, columns 1-80 (values outside are clamped).
  void Locate(int row, int col);
  int row() const { return row_; }
  // The cursor column, 1-80 (a pending wrap after column 80 reports 80).
  int col() const { return col_ > kCols ? kCols : col_; }
  // True after printing into column 80 without a line end: the next character goes on the
  // next row.
  bool wrap_pending() const { return col_ > kCols; }
  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }
  bool cursor_visible() const { return cursor_visible_; }

  // Prints bytes at the cursor, no line end.
  void Print(std::string_view bytes);
  // Ends the line: the cursor goes to column 1 of the next row, scrolling rows 1-24 on row 24.
  void LineEnd();
  void PrintLine(std::string_view bytes) {
    Print(bytes);
    LineEnd();
  }
  // Prints a file's text at the cursor, no line end: in the PC's character set the same as
  // Print; in UTF-8 each character in its columns, a wide one that would not fit before
  // column 80 going to the next row after a blank cell.
  void PrintText(std::string_view text);

  const Cell& at(int row, int col) const { return cells_[(row - 1) * kCols + (col - 1)]; }
  // The 80 character bytes of a row (a cell that holds a character of its own gives '?').
  std::string RowBytes(int row) const;
  // The row as it shows, its glyphs in UTF-8 (a wide tail adds nothing).
  std::string RowText(int row) const;

  // Counts every change, so a backend can tell whether it must redraw.
  std::uint64_t version() const { return version_; }

 private:
  void ScrollUp();
  // Blanks what would be left of a wide character the cells [start, start + count) overwrite
  // (the count stays on one row).
  void MendWideEdges(int start, int count);

  std::array<Cell, kRows * kCols> cells_;
  int fg_ = 7;
  int bg_ = 0;
  int row_ = 1;
  int col_ = 1;  // 81 means the wrap is pending
  bool cursor_visible_ = true;
  std::uint64_t version_ = 0;
};

}  // namespace feldor
