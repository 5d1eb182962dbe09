#include "console/screen.h"

#include <algorithm>
#include <cstring>

#include "console/cp437.h"
#include "console/text_chars.h"

namespace feldor {

Screen::Screen() { Clear(); }

void Screen::SetColours(int foreground, int background) {
  fg_ = foreground & 31;
  bg_ = background & 7;
}

void Screen::Clear() {
  // Every page change clears the screen: the blank cell is copied in doubling blocks, which
  // costs a small part of filling the cells one by one.
  cells_[0] = Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  for (std::size_t done = 1; done < cells_.size();) {
    const std::size_t more = std::min(done, cells_.size() - done);
    std::memcpy(&cells_[done], &cells_[0], more * sizeof(Cell));
    done += more;
  }
  row_ = 1;
  col_ = 1;
  ++version_;
}

void Screen::Locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  ++version_;
}

void Screen::Print(std::string_view bytes) {
  const auto fg = static_cast<std::uint8_t>(fg_);
  const auto bg = static_cast<std::uint8_t>(bg_);
  // The text goes in as runs that fit on the cursor's row; the wrap is looked at between runs.
  while (!bytes.empty()) {
    if (col_ > kCols) LineEnd();
    const std::size_t run = std::min(bytes.size(), static_cast<std::size_t>(kCols - col_ + 1));
    const int start = (row_ - 1) * kCols + (col_ - 1);
    MendWideEdges(start, static_cast<int>(run));
    Cell* out = &cells_[start];
    for (std::size_t i = 0; i < run; ++i) {
      out[i] = Cell{static_cast<std::uint8_t>(bytes[i]), fg, bg};
    }
    col_ += static_cast<int>(run);
    bytes.remove_prefix(run);
  }
  ++version_;
}

void Screen::PrintText(std::string_view text) {
  if (CurrentTextCharacters() == TextCharacters::kPc) {
    Print(text);
    return;
  }
  const auto fg = static_cast<std::uint8_t>(fg_);
  const auto bg = static_cast<std::uint8_t>(bg_);
  while (!text.empty()) {
    const TextChar c = FirstTextChar(text);
    if (c.code_point == 0) {
      // Bytes shown by their glyphs, as Print shows them.
      Print(text.substr(0, static_cast<std::size_t>(c.bytes)));
    } else {
      if (col_ > kCols || (c.columns == 2 && col_ == kCols)) {
        // A wide character is never split over a row end: column 80 stays blank.
        if (col_ == kCols) cells_[(row_ - 1) * kCols + (col_ - 1)] = Cell{' ', fg, bg};
        LineEnd();
      }
      const int start = (row_ - 1) * kCols + (col_ - 1);
      MendWideEdges(start, c.columns);
      Cell* out = &cells_[start];
      out[0] = Cell{Cell::kTextChar + c.code_point, fg, bg};
      if (c.columns == 2) out[1] = Cell{Cell::kWideTail, fg, bg};
      col_ += c.columns;
    }
    text.remove_prefix(static_cast<std::size_t>(c.bytes));
  }
  ++version_;
}

void Screen::MendWideEdges(int start, int count) {
  // Half of a wide character left behind shows as a space.
  if (start % kCols != 0 && cells_[start].ch == Cell::kWideTail) cells_[start - 1].ch = ' ';
  const int end = start + count;
  if (end % kCols != 0 && cells_[end].ch == Cell::kWideTail) cells_[end].ch = ' ';
}

void Screen::LineEnd() {
  col_ = 1;
  if (row_ < kRows - 1) {
    ++row_;
  } else if (row_ == kRows - 1) {
    ScrollUp();
  }
  // Row 25 never scrolls: a line end there keeps the cursor on row 25.
  ++version_;
}

void Screen::ScrollUp() {
  std::copy(cells_.begin() + kCols, cells_.begin() + (kRows - 1) * kCols, cells_.begin());
  std::fill(cells_.begin() + (kRows - 2) * kCols, cells_.begin() + (kRows - 1) * kCols,
            Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
}

std::string Screen::RowBytes(int row) const {
  std::string out(kCols, ' ');
  for (int c = 1; c <= kCols; ++c) {
    const std::uint32_t ch = at(row, c).ch;
    out[c - 1] = ch < Cell::kTextChar ? static_cast<char>(ch) : '?';
  }
  return out;
}

std::string Screen::RowText(int row) const {
  std::string out;
  out.reserve(kCols * 3);
  for (int c = 1; c <= kCols; ++c) {
    const char32_t glyph = CellGlyph(at(row, c));
    if (glyph != 0) AppendUtf8(out, glyph);
  }
  return out;
}

char32_t CellGlyph(const Cell& cell) {
  if (cell.ch < Cell::kTextChar) return Cp437Glyph(static_cast<std::uint8_t>(cell.ch));
  if (cell.ch == Cell::kWideTail) return 0;
  return static_cast<char32_t>(cell.ch - Cell::kTextChar);
}

}  // namespace feldor
