#include "console/screen.h"

#include <algorithm>

namespace feldor {

Screen::Screen() { Clear(); }

void Screen::SetColours(int foreground, int background) {
  fg_ = foreground & 31;
  bg_ = background & 7;
}

void Screen::Clear() {
  cells_.fill(Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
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
  for (char c : bytes) Put(static_cast<std::uint8_t>(c));
  ++version_;
}

void Screen::Put(std::uint8_t ch) {
  if (col_ > kCols) LineEnd();
  cells_[(row_ - 1) * kCols + (col_ - 1)] =
      Cell{ch, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  ++col_;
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
  for (int c = 1; c <= kCols; ++c) out[c - 1] = static_cast<char>(at(row, c).ch);
  return out;
}

}  // namespace feldor
