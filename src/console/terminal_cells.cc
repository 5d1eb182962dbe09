#include "console/terminal_cells.h"

#include <string_view>

#include "console/cp437.h"

namespace feldor {
namespace {

// ASCII stand-ins for codes 0-31 (the PC's pictures), and for 128-255.
constexpr std::string_view kLowStandIns = " oo****.#o#mfdd*><|!PS_|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--?\?!<>"  // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "aBGpSsutFTOd8fen"   // E0
    "=+><()/~o..vn2# ";  // F0
static_assert(kLowStandIns.size() == 32 && kHighStandIns.size() == 128);

// Curses numbers the colours red-green-blue as bits 0-2; the PC numbers them blue-green-red.
constexpr int kCursesOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

char32_t TerminalGlyph(std::uint8_t byte, bool unicode) {
  if (unicode) return Cp437Glyph(byte);
  if (byte < 32) return static_cast<char32_t>(kLowStandIns[byte]);
  if (byte == 127) return U'^';
  if (byte < 127) return byte;
  return static_cast<char32_t>(kHighStandIns[byte - 128]);
}

char32_t TerminalGlyphOfCell(const Cell& cell, bool unicode) {
  if (cell.ch < Cell::kTextChar) return TerminalGlyph(static_cast<std::uint8_t>(cell.ch), unicode);
  if (cell.ch == Cell::kWideTail) return U' ';
  const char32_t glyph = CellGlyph(cell);
  if (unicode) return glyph;
  if (auto byte = Cp437FromUnicode(glyph)) return TerminalGlyph(*byte, false);
  return U'?';
}

CellLook LookOfCell(const Cell& cell, TerminalColours colours) {
  CellLook look;
  const int fg = cell.fg & 15;
  const int bg = cell.bg & 7;
  look.blink = cell.fg >= 16;
  if (colours == TerminalColours::kNone) {
    // The monochrome adapter: light backgrounds behind dark text show as reverse video.
    look.reverse = bg != 0 && ((fg & 7) == 0 || bg == 7);
    look.bold = fg >= 8;
    return look;
  }
  look.background = kCursesOfPc[bg];
  look.foreground = kCursesOfPc[fg & 7];
  if (fg >= 8) {
    if (colours == TerminalColours::k16) {
      look.foreground += 8;
    } else {
      look.bold = true;
    }
  }
  return look;
}

}  // namespace feldor
