/*
 * Compares the colours and characters chosen for PC cells with tables of answers worked out by
 * hand. Colours are tried for terminals with 16, 8 and no colours, characters for UTF-8 and for
 * plain ASCII. The functions under test keep no state, so cases can be added or reordered freely.
 */
#include "console/terminal_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.h"

namespace feldor {
namespace {

TEST(TerminalCellsTest, PcColoursBecomeCursesColours) {
  using C = TerminalColours;
  // Cells are written as character, foreground, background. For yellow on blue (14 on 1) with 16
  // colours, 14 & 7 = 6 maps to 3, brightness adds 8 to make 11, and background 1 maps to 4. With
  // 8 colours brightness turns into bold instead.
  struct Case {
    const char* what;
    Cell cell;
    C colours;
    CellLook look;  // foreground, background, bold, blink, reverse
  };
  // Curses colour numbers: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
  const std::vector<Case> cases = {
      {"white on black", {'A', 7, 0}, C::k16, {7, 0, false, false, false}},
      {"blue and red trade places", {'A', 4, 1}, C::k16, {1, 4, false, false, false}},
      {"cyan on brown", {'A', 3, 6}, C::k16, {6, 3, false, false, false}},
      {"bright white on blue, 16 colours", {'A', 15, 1}, C::k16, {15, 4, false, false, false}},
      {"yellow on blue, 16 colours", {'A', 14, 1}, C::k16, {11, 4, false, false, false}},
      {"bright white on blue, 8 colours", {'A', 15, 1}, C::k8, {7, 4, true, false, false}},
      {"dark grey, 8 colours", {'A', 8, 0}, C::k8, {0, 0, true, false, false}},
      {"blinking mark", {24, 15 + 16, 1}, C::k16, {15, 4, false, true, false}},
      {"busy notice", {'A', 16, 7}, C::k16, {0, 7, false, true, false}},
      {"mono: normal text", {'A', 7, 0}, C::kNone, {7, 0, false, false, false}},
      {"mono: reverse bar", {'A', 0, 7}, C::kNone, {7, 0, false, false, true}},
      {"mono: bright text", {'A', 15, 0}, C::kNone, {7, 0, true, false, false}},
      {"mono: busy notice", {'A', 16, 7}, C::kNone, {7, 0, false, true, true}},
      {"mono: text on a dark colour", {'A', 15, 1}, C::kNone, {7, 0, true, false, false}},
  };
  for (const Case& c : cases) {
    const CellLook got = LookOfCell(c.cell, c.colours);
    EXPECT_EQ(got.reverse, c.look.reverse) << c.what;
    EXPECT_EQ(got.bold, c.look.bold) << c.what;
    EXPECT_EQ(got.blink, c.look.blink) << c.what;
    // Without colours LookOfCell returns before it sets any colour number, so only the attributes
    // mean anything.
    if (c.colours != C::kNone) {
      EXPECT_EQ(got.foreground, c.look.foreground) << c.what;
      EXPECT_EQ(got.background, c.look.background) << c.what;
    }
  }
}

TEST(TerminalCellsTest, GlyphsAreUnicodeOnUtf8AndPrintableAsciiElsewhere) {
  // The counter is an int because a byte would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(TerminalGlyph(byte, true), Cp437Glyph(byte)) << b;
    const char32_t ascii = TerminalGlyph(byte, false);
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(ascii, static_cast<char32_t>(b)) << b;
    }
  }
  // The frame pieces stay recognisable as lines and corners.
  const std::vector<std::pair<int, char32_t>> frame = {
      {218, U'+'}, {191, U'+'}, {196, U'-'}, {179, U'|'}, {192, U'+'}, {217, U'+'},
      {201, U'+'}, {187, U'+'}, {205, U'='}, {186, U'|'}, {200, U'+'}, {188, U'+'},
      {204, U'+'}, {185, U'+'}, {24, U'^'},  {130, U'e'}, {0, U' '},   {255, U' '},
  };
  for (auto [byte, want] : frame) {
    EXPECT_EQ(TerminalGlyph(static_cast<std::uint8_t>(byte), false), want) << byte;
  }
}

// A character of a file's text is itself on a UTF-8 terminal; elsewhere the stand-in of its PC
// byte, or "?" when the PC has none. The right half of a wide character is a space there.
TEST(TerminalCellsTest, CharactersOfATextOnEitherTerminal) {
  struct Case {
    const char* what;
    std::uint32_t ch;
    char32_t unicode, ascii;
  };
  const Case cases[] = {
      {"a PC byte", 0x81, U'\u00FC', U'u'},
      {"u umlaut as a character", Cell::kTextChar + 0xFC, U'\u00FC', U'u'},
      {"Cyrillic", Cell::kTextChar + 0x416, U'\u0416', U'?'},
      {"CJK", Cell::kTextChar + 0x4E2D, U'\u4E2D', U'?'},
      {"the right half of a wide one", Cell::kWideTail, U' ', U' '},
  };
  for (const Case& c : cases) {
    Cell cell;
    cell.ch = c.ch;
    EXPECT_EQ(TerminalGlyphOfCell(cell, true), c.unicode) << c.what;
    EXPECT_EQ(TerminalGlyphOfCell(cell, false), c.ascii) << c.what;
  }
}

}  // namespace
}  // namespace feldor
