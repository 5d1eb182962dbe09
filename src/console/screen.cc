#include "console/screen.h"

#include <algorithm>
#include <cstring>

namespace feldor {

Screen::Screen() { Clear(); }

void Screen::SetColours(int foreground, int background) {
  fg_ = foreground & 31;
  bg_ = background & 7;
}

void Screen::Clear() {
  // Every page change clears the screen: the blank cell is copied in doubling blocks, which
  // costs a small part of filling three-byte cells one by one.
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
    Cell* out = &cells_[(row_ - 1) * kCols + (col_ - 1)];
    for (std::size_t i = 0; i < run; ++i) {
      out[i] = Cell{static_cast<std::uint8_t>(bytes[i]), fg, bg};
    }
    col_ += static_cast<int>(run);
    bytes.remove_prefix(run);
  }
  ++version_;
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
