/*
 * Table-driven checks of DecodeTerminalKeys: each row pairs a burst of terminal input with the
 * keys it must give. Ch, Fk and Text build the bursts, and Show turns expected and actual keys
 * into text, so a mismatch prints as readable numbers. The decoder takes its character set from
 * shared state, not from an argument. The first test therefore needs the PC set in force, and the
 * second switches to UTF-8 and must switch back.
 */
#include "console/terminal_keys.h"

#include <gtest/gtest.h>

#include "console/text_chars.h"

#include <string>
#include <vector>

// Both macros take effect only if defined before curses.h is read. The second keeps curses from
// defining function-like macros whose common names could clash with C++ code.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace feldor {
namespace {

TerminalInput Ch(std::uint32_t code) { return {false, code}; }
// The flag keeps the two number ranges apart: unflagged, KEY_UP would be taken for a code point
// above 127. The cast is needed because braces reject narrowing an int to an unsigned field.
TerminalInput Fk(int code) { return {true, static_cast<std::uint32_t>(code)}; }
// One input per byte, so this suits ASCII only; a character beyond it needs Ch with its code
// point. The unsigned loop variable stops a high byte from being sign-extended into a huge code.
std::vector<TerminalInput> Text(const std::string& s) {
  std::vector<TerminalInput> out;
  for (unsigned char c : s) out.push_back(Ch(c));
  return out;
}

// Brackets mark key boundaries: Up gives [0,72], which differs from two keys [0][72]. An empty
// list gives an empty string.
std::string Show(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& k : keys) {
    out += "[";
    for (std::size_t i = 0; i < k.size(); ++i) {
      if (i > 0) out += ",";
      out += std::to_string(static_cast<unsigned char>(k[i]));
    }
    out += "]";
  }
  return out;
}

struct Case {
  const char* what;
  std::vector<TerminalInput> burst;
  std::vector<Key> keys;
};

const Key kEsc = keys::Char(27);
Key Ext(int scan) { return keys::Extended(scan); }

TEST(TerminalKeysTest, DecodesBurstsIntoPcKeys) {
  // Expected codes are literal numbers, so a changed scan constant fails here. F6 shows the gap in
  // the numbering: parameter 17 gives 59 + 5 + 0 = 64. In the Ctrl+Right row the semicolon ends
  // the first parameter, the 5 is skipped and C gives 77.
  const std::vector<Case> cases = {
      // Ordinary characters and the control keys.
      {"letter", {Ch('a')}, {"a"}},
      {"typed ahead", Text("Q1 "), {"Q", "1", " "}},
      {"Enter as CR", {Ch(13)}, {keys::Char(13)}},
      {"Enter as LF", {Ch(10)}, {keys::Char(13)}},
      {"keypad Enter", {Fk(KEY_ENTER)}, {keys::Char(13)}},
      {"Backspace as DEL", {Ch(127)}, {keys::Char(8)}},
      {"Backspace as ^H", {Ch(8)}, {keys::Char(8)}},
      {"curses Backspace", {Fk(KEY_BACKSPACE)}, {keys::Char(8)}},
      {"Tab", {Ch(9)}, {keys::Char(9)}},
      {"Shift+Tab", {Fk(KEY_BTAB)}, {Ext(15)}},
      {"Ctrl+A", {Ch(1)}, {keys::Char(1)}},
      {"Ctrl+Space is never a lone NUL", {Ch(0)}, {Ext(3)}},
      // Unicode input becomes the code page 437 byte, where the page has one.
      {"e acute", {Ch(0xE9)}, {keys::Char(130)}},
      {"box line", {Ch(0x2502)}, {keys::Char(179)}},
      {"pound sign", {Ch(0xA3)}, {keys::Char(156)}},
      {"not on the page", {Ch(0x4E2D), Ch('x')}, {"x"}},
      // Esc alone, and Esc with a following key in one burst.
      {"lone Esc", {Ch(27)}, {kEsc}},
      {"Alt+C", {Ch(27), Ch('c')}, {Ext(46)}},
      {"Alt+S", {Ch(27), Ch('s')}, {Ext(31)}},
      {"Alt+Z", {Ch(27), Ch('z')}, {Ext(44)}},
      {"Alt+Shift+C", {Ch(27), Ch('C')}, {Ext(46)}},
      {"Alt+1", {Ch(27), Ch('1')}, {Ext(120)}},
      {"Alt+0", {Ch(27), Ch('0')}, {Ext(129)}},
      {"Alt+O alone", {Ch(27), Ch('O')}, {Ext(24)}},
      {"Esc Esc", {Ch(27), Ch(27)}, {kEsc, kEsc}},
      {"Esc then Enter", {Ch(27), Ch(13)}, {kEsc, keys::Char(13)}},
      {"Esc then an arrow", {Ch(27), Fk(KEY_UP)}, {kEsc, Ext(72)}},
      {"Alt+C then a letter", {Ch(27), Ch('c'), Ch('k')}, {Ext(46), "k"}},
      // Function keys curses recognised.
      {"Up", {Fk(KEY_UP)}, {Ext(72)}},
      {"Down", {Fk(KEY_DOWN)}, {Ext(80)}},
      {"Left", {Fk(KEY_LEFT)}, {Ext(75)}},
      {"Right", {Fk(KEY_RIGHT)}, {Ext(77)}},
      {"Home", {Fk(KEY_HOME)}, {Ext(71)}},
      {"End", {Fk(KEY_END)}, {Ext(79)}},
      {"PgUp", {Fk(KEY_PPAGE)}, {Ext(73)}},
      {"PgDn", {Fk(KEY_NPAGE)}, {Ext(81)}},
      {"Ins", {Fk(KEY_IC)}, {Ext(82)}},
      {"Del", {Fk(KEY_DC)}, {Ext(83)}},
      {"keypad 7 as Home", {Fk(KEY_A1)}, {Ext(71)}},
      {"keypad 3 as PgDn", {Fk(KEY_C3)}, {Ext(81)}},
      {"F1", {Fk(KEY_F(1))}, {Ext(59)}},
      {"F5", {Fk(KEY_F(5))}, {Ext(63)}},
      {"F10", {Fk(KEY_F(10))}, {Ext(68)}},
      {"F11", {Fk(KEY_F(11))}, {Ext(133)}},
      {"F12", {Fk(KEY_F(12))}, {Ext(134)}},
      {"a mouse report has no key", {Fk(KEY_MOUSE), Ch('y')}, {"y"}},
      // Escape sequences curses did not know, decoded here.
      {"CSI Up", Text("\x1b[A"), {Ext(72)}},
      {"CSI Ctrl+Right ignores the modifier", Text("\x1b[1;5C"), {Ext(77)}},
      {"CSI Home (H)", Text("\x1b[H"), {Ext(71)}},
      {"CSI Home (1~)", Text("\x1b[1~"), {Ext(71)}},
      {"CSI End (4~)", Text("\x1b[4~"), {Ext(79)}},
      {"CSI Ins", Text("\x1b[2~"), {Ext(82)}},
      {"CSI Del", Text("\x1b[3~"), {Ext(83)}},
      {"CSI PgUp", Text("\x1b[5~"), {Ext(73)}},
      {"CSI PgDn", Text("\x1b[6~"), {Ext(81)}},
      {"CSI F5", Text("\x1b[15~"), {Ext(63)}},
      {"CSI F6", Text("\x1b[17~"), {Ext(64)}},
      {"CSI F10", Text("\x1b[21~"), {Ext(68)}},
      {"CSI F12", Text("\x1b[24~"), {Ext(134)}},
      {"CSI Shift+Tab", Text("\x1b[Z"), {Ext(15)}},
      {"Linux console F3", Text("\x1b[[C"), {Ext(61)}},
      {"SS3 F1", Text("\x1bOP"), {Ext(59)}},
      {"SS3 F4", Text("\x1bOS"), {Ext(62)}},
      {"SS3 Down", Text("\x1bOB"), {Ext(80)}},
      {"SS3 keypad Enter", Text("\x1bOM"), {keys::Char(13)}},
      {"SS3 keypad 7", Text("\x1bOw"), {"7"}},
      {"two sequences in a row", Text("\x1b[A\x1b[B"), {Ext(72), Ext(80)}},
      {"a sequence then a letter", Text("\x1b[6~x"), {Ext(81), "x"}},
      {"an unknown sequence is dropped whole", Text("\x1b[99~q"), {"q"}},
      {"Alt+[ has no key", Text("\x1b["), {}},
      {"empty burst", {}, {}},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports every failing row by its label.
  for (const Case& c : cases) {
    EXPECT_EQ(Show(DecodeTerminalKeys(c.burst)), Show(c.keys)) << c.what;
  }
}

// Linux text: a character beyond ASCII is its UTF-8 bytes, one key each, as a key script
// types it; the rest decodes as in the PC's set.
TEST(TerminalKeysTest, InUtf8CharactersBecomeTheirBytes) {
  SetTextCharacters(TextCharacters::kUtf8);
  // U+00FC splits into 0xC3 and 0xBC, shown as [195][188].
  const std::vector<Case> cases = {
      {"u umlaut", {Ch(0xFC)}, {"\xC3", "\xBC"}},
      {"CJK between letters", {Ch('a'), Ch(0x4E2D), Ch('b')}, {"a", "\xE4", "\xB8", "\xAD", "b"}},
      {"Alt+C still", {Ch(27), Ch('c')}, {Ext(46)}},
      {"Backspace still", {Ch(127)}, {keys::Char(8)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(DecodeTerminalKeys(c.burst)), Show(c.keys)) << c.what;
  }
  // Later tests in the same process rely on this: left in UTF-8, e acute would give [195][169]
  // instead of [130]. An ASSERT in the loop above could return before reaching it.
  SetTextCharacters(TextCharacters::kPc);
}

}  // namespace
}  // namespace feldor
