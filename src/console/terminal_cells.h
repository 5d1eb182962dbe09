// How one cell of the PC screen looks on a terminal: its character and its colours.
//
// A UTF-8 terminal shows every code page 437 byte as its own glyph; any other terminal gets a
// plain ASCII stand-in (box lines as "+", "-", "|" and "=", accented letters without their
// accents, shades and blocks as "#"). PC colours (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 white, 8-15 their bright forms, a foreground of 16-31 blinking) become
// curses colour numbers, which order red and blue the other way round. A terminal with 16
// colours shows bright foregrounds as colours 8-15, one with 8 as bold; a terminal without
// colours (or a user who asked for none) sees dark-on-light cells in reverse video and bright
// ones in bold. Used by the terminal console; pure functions, callable from anywhere.
#pragma once

#include <cstdint>

#include "console/screen.h"

namespace feldor {

// The character a terminal shows for a code page 437 byte.
char32_t TerminalGlyph(std::uint8_t byte, bool unicode);
// The character a terminal shows for a cell: a character of a file's text is itself on a
// UTF-8 terminal, and elsewhere the stand-in of its PC byte or "?" (a wide one "?" and a
// space).
char32_t TerminalGlyphOfCell(const Cell& cell, bool unicode);

enum class TerminalColours { kNone, k8, k16 };

struct CellLook {
  int foreground = 7;  // curses colour numbers; meaningless without colours
  int background = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const CellLook&) const = default;
};

CellLook LookOfCell(const Cell& cell, TerminalColours colours);

}  // namespace feldor
