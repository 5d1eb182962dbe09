/*
 * Checks the code page 437 conversions: chosen bytes against literal glyphs, a round trip of bytes
 * 1 to 254 through Unicode, then whole strings turned into UTF-8.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace feldor {
namespace {

TEST(Cp437Test, GlyphsOfTheScreensPieces) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  for (const Case& c : {
           Case{0, U' '},   Case{255, U' '}, Case{32, U' '},  Case{'A', U'A'}, Case{'~', U'~'},
           Case{1, U'☺'},   Case{13, U'♪'},  Case{24, U'↑'},  Case{26, U'→'},  Case{127, U'⌂'},
           Case{179, U'│'}, Case{196, U'─'}, Case{218, U'┌'}, Case{191, U'┐'}, Case{192, U'└'},
           Case{217, U'┘'}, Case{186, U'║'}, Case{205, U'═'}, Case{201, U'╔'}, Case{187, U'╗'},
           Case{200, U'╚'}, Case{188, U'╝'}, Case{204, U'╠'}, Case{185, U'╣'}, Case{128, U'Ç'},
           Case{225, U'ß'}, Case{219, U'█'}, Case{254, U'■'},
       }) {
    // The int makes a failure print the byte's number, not a character.
    EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << int{c.byte};
  }
}

TEST(Cp437Test, EveryByteButTheBlanksHasItsOwnGlyphAndMapsBack) {
  std::set<char32_t> seen;
  // 0 and 255 stay out: they share the space of byte 32, so they would repeat a glyph and map back
  // to 32.
  for (int b = 1; b < 255; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    char32_t glyph = Cp437Glyph(byte);
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " repeats a glyph";
    EXPECT_EQ(Cp437FromUnicode(glyph), std::optional<std::uint8_t>(byte)) << "byte " << b;
  }
  EXPECT_EQ(Cp437FromUnicode(U'€'), std::nullopt);
}

TEST(Cp437Test, Utf8OfScreenTextAndOfNames) {
  // The explicit length keeps the zero byte and the z after it.
  std::string bytes("a\x01\xB3\xFF\x00z", 6);
  EXPECT_EQ(Cp437ToUtf8(bytes), "a☺│  z");
  // Names keep their control bytes as they are: only bytes above 127 change.
  EXPECT_EQ(Cp437NameToUtf8(std::string("R\x82SUM\x01.TXT", 10)), "RéSUM\x01.TXT");
  std::string four_byte;
  // Code points above U+FFFF take four bytes: 0x1F600 splits into 0, 1F, 18 and 0.
  AppendUtf8(four_byte, U'\U0001F600');
  EXPECT_EQ(four_byte, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace feldor
