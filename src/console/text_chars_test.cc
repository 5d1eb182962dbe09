#include "console/text_chars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"

namespace feldor {
namespace {

class Utf8Text : public ::testing::Test {
 protected:
  Utf8Text() { SetTextCharacters(TextCharacters::kUtf8); }
  ~Utf8Text() override { SetTextCharacters(TextCharacters::kPc); }
};

// Each byte sequence as the screen takes it: the character shown (0 for bytes by their PC
// glyphs), its bytes, its columns and whether it is well-formed.
TEST_F(Utf8Text, FirstCharacter) {
  struct Case {
    const char* label;
    std::string text;
    char32_t code_point;
    int bytes, columns;
    bool well_formed;
  };
  const Case kCases[] = {
      {"ASCII", "a", 0, 1, 1, true},
      {"two bytes", "\xC3\xBC!", U'\u00FC', 2, 1, true},
      {"Cyrillic", "\xD0\x96", U'\u0416', 2, 1, true},
      {"CJK is two wide", "\xE4\xB8\xAD", U'\u4E2D', 3, 2, true},
      {"four bytes, an emoji two wide", "\xF0\x9F\x98\x80", U'\U0001F600', 4, 2, true},
      {"the highest code point", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, 1, true},
      {"a lone continuation byte", "\xBC", 0, 1, 1, false},
      {"a lead cut by the end", "\xE4\xB8", 0, 1, 1, false},
      {"a lead before ASCII", "\xC3z", 0, 1, 1, false},
      {"an overlong two-byte form", "\xC1\xBF", 0, 1, 1, false},
      {"an overlong three-byte form", "\xE0\x9F\xBF", 0, 1, 1, false},
      {"a surrogate", "\xED\xA0\x80", 0, 1, 1, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 1, 1, false},
      {"no lead byte at all", "\xFF", 0, 1, 1, false},
      // Well-formed, but no column of its own: its bytes show by their glyphs.
      {"a C1 control", "\xC2\x85", 0, 2, 2, true},
      {"a combining mark", "\xCC\x81", 0, 2, 2, true},
      {"a zero-width space", "\xE2\x80\x8B", 0, 3, 3, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const TextChar got = FirstTextChar(c.text);
    EXPECT_EQ(got.code_point, c.code_point);
    EXPECT_EQ(got.bytes, c.bytes);
    EXPECT_EQ(got.columns, c.columns);
    EXPECT_EQ(got.well_formed, c.well_formed);
  }
}

TEST_F(Utf8Text, ColumnsCharactersAndCuts) {
  struct Case {
    const char* label;
    std::string text;
    std::size_t columns, characters, last_bytes;
    std::size_t within_3;  // bytes of the front that fill at most 3 columns
  };
  const Case kCases[] = {
      {"empty", "", 0, 0, 0, 0},
      {"umlauts", "M\xC3\xBCller", 6, 6, 1, 4},
      {"ends in a character", "ab\xC3\xBC", 3, 3, 2, 4},
      {"a wide character is not split", "a\xE4\xB8\xAD\xE4\xB8\xAD", 5, 3, 3, 4},
      {"an emoji last", "x\xF0\x9F\x98\x80", 3, 2, 4, 5},
      {"broken bytes are a column each", "\xC3\xE4\xB8z", 4, 4, 1, 3},
      {"a cut character last is its bytes", "a\xE4\xB8", 3, 3, 1, 3},
      {"a mark shown as bytes may be cut between them", "a\xE2\x80\x8B", 4, 2, 3, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(TextColumns(c.text), c.columns);
    EXPECT_EQ(TextCharacterCount(c.text), c.characters);
    EXPECT_EQ(LastTextCharBytes(c.text), c.last_bytes);
    EXPECT_EQ(TextBytesWithin(c.text, 3), c.within_3);
  }
}

TEST_F(Utf8Text, AByteAboveAsciiIsFoundOnlyOutsideCharacters) {
  // 行 is E8 A1 8C: its last byte is the PC's code 140.
  const std::string text = "\xE8\xA1\x8C a \x8C";
  EXPECT_EQ(FindTextByte(text, '\x8C'), 6u);
  EXPECT_EQ(FindTextByte("\xE8\xA1\x8C", '\x8C'), std::string::npos);
  EXPECT_EQ(FindTextByte("\xE8\xA1\x8C\x8C", '\x8C'), 3u);  // one too many continuation bytes
  EXPECT_EQ(FindTextByte(text, ' '), 3u);
  // U+1F30C is F0 9F 8C 8C: the code three bytes after the lead is inside it too.
  EXPECT_EQ(FindTextByte("\xF0\x9F\x8C\x8C", '\x8C'), std::string::npos);
  // At a cut a byte cannot be told: the chunk beside it judges it.
  EXPECT_EQ(FindTextByte("\x8C abc", '\x8C', true, false), std::string::npos);
  EXPECT_EQ(FindTextByte("abc \x8C", '\x8C', false, true), std::string::npos);
  EXPECT_EQ(FindTextByte("abc \x8C", '\x8C', true, false), 4u);
  SetTextCharacters(TextCharacters::kPc);
  EXPECT_EQ(FindTextByte(text, '\x8C'), 2u);
}

// A text in parts, cut anywhere, gives the same units as the text whole.
TEST_F(Utf8Text, PartsGiveTheUnitsOfTheWhole) {
  const std::string text =
      "M\xC3\xBCller \xE4\xB8\xAD\xF0\x9F\x98\x80 cut \xE4\xB8 and \xC3 \xED\xA0\x80 \xCC\x81z";
  auto units_of = [](const std::vector<std::string>& parts) {
    std::vector<std::pair<std::size_t, int>> units;
    std::int64_t broken = 0;
    TextUnits splitter;
    auto place = [&](std::size_t bytes, int columns, bool well_formed) {
      units.emplace_back(bytes, columns);
      if (!well_formed) ++broken;
    };
    for (const std::string& part : parts) splitter.Add(part, place);
    splitter.Finish(place);
    return std::make_pair(units, broken);
  };
  const auto whole = units_of({text});
  EXPECT_EQ(whole.second, 2 + 1 + 3);
  for (std::size_t a = 0; a <= text.size(); ++a) {
    for (std::size_t b = a; b <= text.size(); ++b) {
      const auto cut = units_of({text.substr(0, a), text.substr(a, b - a), text.substr(b)});
      ASSERT_EQ(cut, whole) << "cut at " << a << " and " << b;
    }
  }
  // A cut character at the very end is its bytes.
  EXPECT_EQ(units_of({"a\xF0\x9F", "\x98"}).second, 3);
  BrokenByteCount count;
  count.Add("ok \xE4\xB8");
  count.Add("\xAD \xFF");
  EXPECT_EQ(count.Finish(), 1);
}

TEST_F(Utf8Text, TypedCharactersAndNames) {
  const std::vector<Key> keys = KeysOfTypedChar(U'\u00FC');
  EXPECT_EQ(keys, (std::vector<Key>{"\xC3", "\xBC"}));
  EXPECT_EQ(KeysOfTypedChar(U'\u4E2D').size(), 3u);
  EXPECT_EQ(KeysOfTypedChar(U'a'), std::vector<Key>{"a"});
  // A name keeps its UTF-8; a byte of no character is its PC glyph, as in the PC's names.
  EXPECT_EQ(TextNameToHost("M\xC3\xBCller.txt"), "M\xC3\xBCller.txt");
  EXPECT_EQ(TextNameToHost("M\x81ller"), "M\xC3\xBCller");
  SetTextCharacters(TextCharacters::kPc);
  EXPECT_EQ(KeysOfTypedChar(U'\u00FC'), std::vector<Key>{"\x81"});
  EXPECT_TRUE(KeysOfTypedChar(U'\u4E2D').empty());
  EXPECT_EQ(TextNameToHost("M\xC3\xBCller"), "M\xE2\x94\x9C\xE2\x95\x9Dller");
}

// The screen's PrintText against the cells it leaves.
TEST_F(Utf8Text, PrintTextFillsCells) {
  struct Case {
    const char* label;
    int col;  // where the text starts on row 3
    std::string text;
    std::string row3, row4;  // as RowText shows them, trimmed of trailing spaces
    int cursor_row, cursor_col;
  };
  const Case kCases[] = {
      {"umlauts a cell each", 1, "M\xC3\xBCller", "M\xC3\xBCller", "", 3, 7},
      {"a wide character takes two", 78, "\xE4\xB8\xAD", std::string(77, ' ') + "\xE4\xB8\xAD", "",
       3, 80},
      {"a wide character never splits over the row end", 80, "\xE4\xB8\xAD", "", "\xE4\xB8\xAD", 4,
       3},
      {"broken bytes by their glyphs", 1, "\xC3z\xE4\xB8", "\xE2\x94\x9Cz\xCE\xA3\xE2\x95\x95", "",
       3, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Screen s;
    s.Locate(3, 1);
    s.Print(std::string(80, 'x'));
    s.Locate(3, 1);
    s.Print(std::string(80, ' '));
    s.Locate(3, c.col);
    s.PrintText(c.text);
    auto trimmed = [&](int row) {
      std::string r = s.RowText(row);
      while (!r.empty() && r.back() == ' ') r.pop_back();
      return r;
    };
    EXPECT_EQ(trimmed(3), c.row3);
    EXPECT_EQ(trimmed(4), c.row4);
    EXPECT_EQ(s.row(), c.cursor_row);
    EXPECT_EQ(s.col(), c.cursor_col);
  }
}

TEST_F(Utf8Text, PrintingOverHalfAWideCharacterBlanksTheOtherHalf) {
  Screen s;
  s.Locate(1, 1);
  s.PrintText("\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD");
  s.Locate(1, 2);
  s.Print("a");  // over the right half of the first
  s.Locate(1, 5);
  s.Print("b");  // over the left half of the third
  EXPECT_EQ(s.RowText(1),
            " a\xE4\xB8\xAD"
            "b" +
                std::string(75, ' '));
  // The PC's set: PrintText is Print, byte for byte.
  SetTextCharacters(TextCharacters::kPc);
  Screen pc;
  pc.PrintText("\xC3\xBC");
  EXPECT_EQ(pc.RowBytes(1).substr(0, 2), "\xC3\xBC");
}

}  // namespace
}  // namespace feldor
