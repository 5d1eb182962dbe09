/*
 * Checks the box drawing, key wait, notice and keyboard entries by feeding scripted keys to a
 * ScriptHarness and reading back the screen cells, cursor, tones and KeyCode. Each case builds its
 * own harness, so no screen or key state passes from one to the next. Where a routine must leave
 * its surroundings alone, the screen is first filled with dots; where something shows only for a
 * while, a snapshot catches it during the run.
 */
#include "shell/routines.h"

#include <gtest/gtest.h>

#include <string>

#include "support/linux_text.h"
#include "support/script_harness.h"

namespace feldor {
namespace {

using support::ScriptHarness;

// Fills the whole screen with a character, so that a test sees every cell a routine touched.
void Fill(Program& p, char c) {
  for (int row = 1; row <= kRows; ++row) {
    Locate(p, row, 1);
    // Column 80 without a line end never scrolls.
    Print(p, std::string(kCols, c));
  }
}

// --- FrameBox ------------------------------------------------------------------------------

struct BoxCase {
  int top, width, height, style;
  // Columns count from 1, so 0 is free to mark the centred entry.
  int left;  // 0: the centred entry
  int expected_left;
};

// "Row2Width42Height6Double", and "At15" or "Centred" for the entry.
std::string BoxName(const BoxCase& c) {
  return "Row" + std::to_string(c.top) + "Width" + std::to_string(c.width) + "Height" +
         std::to_string(c.height) + (c.style == 2 ? "Double" : "Single") +
         (c.left == 0 ? std::string("Centred") : "At" + std::to_string(c.left));
}

// Googletest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << BoxName(c); }

class FrameBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(FrameBoxTest, DrawsCornersEdgesAndAClearedInteriorAndNothingElse) {
  const BoxCase& c = GetParam();
  ScriptHarness h("");
  Program& p = h.program();
  Fill(p, '.');
  // Hidden beforehand, so the visible cursor expected at the end must come from the box routine.
  CursorOff(p);
  if (c.left == 0) {
    FrameBox(p, c.top, c.width, c.height, c.style);
  } else {
    FrameBoxAt(p, c.top, c.width, c.height, c.style, c.left);
  }
  const bool dbl = c.style == 2;
  const char tl = dbl ? '\xC9' : '\xDA', tr = dbl ? '\xBB' : '\xBF', hz = dbl ? '\xCD' : '\xC4';
  const char vt = dbl ? '\xBA' : '\xB3', bl = dbl ? '\xC8' : '\xC0', br = dbl ? '\xBC' : '\xD9';
  const int left = c.expected_left;
  // The extra 1 on both sides is the frame, as width and height count the inside: 19 + 42 + 1 = 62
  // and 2 + 6 + 1 = 9 for the first case.
  const int right = left + c.width + 1;
  const int bottom = c.top + c.height + 1;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      // Cells outside the box must still hold the dot of Fill.
      char want = '.';
      if (row >= c.top && row <= bottom && col >= left && col <= right) {
        bool edge_row = row == c.top || row == bottom;
        bool edge_col = col == left || col == right;
        // Corners are tested first because a corner lies on an edge row and an edge column at
        // once.
        if (row == c.top && col == left) want = tl;
        else if (row == c.top && col == right) want = tr;
        else if (row == bottom && col == left) want = bl;
        else if (row == bottom && col == right) want = br;
        else if (edge_row) want = hz;
        else if (edge_col) want = vt;
        else want = ' ';
      }
      // The expected character is cast because plain char may be signed, which would make a frame
      // character such as \xDA negative. ASSERT stops at the first wrong cell, so a misplaced box
      // gives one message and not one for each cell.
      ASSERT_EQ(h.screen().at(row, col).ch, static_cast<unsigned char>(want))
          << "(" << row << ", " << col << ")\n"
          << h.Picture();
    }
  }
  EXPECT_TRUE(h.screen().cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(Boxes, FrameBoxTest,
                         ::testing::Values(
                             // The main menu: corners at (2, 19) and (9, 62).
                             BoxCase{2, 42, 6, 2, 0, 19},
                             // The source prompt: one inner row, so exactly three rows.
                             BoxCase{12, 60, 1, 1, 0, 10},
                             // An odd width: INT(40 - 20.5) is 19.
                             BoxCase{5, 41, 2, 1, 0, 19},
                             // The explicit entry takes the caller's column.
                             BoxCase{16, 50, 1, 2, 15, 15}, BoxCase{20, 10, 3, 1, 3, 3}),
                         [](const auto& test) { return BoxName(test.param); });

// --- KeyWait -------------------------------------------------------------------------------

TEST(KeyWait, NormalisesLettersAndEscOnly) {
  struct Case {
    const char* script;
    Key code;
  };
  // The backquote (96) and the brace (123) stand just outside a to z and catch a range test that
  // is off by one: masked with 223 they would turn into 64 and 91. Code 224 would likewise become
  // 192. In a script a doubled brace types a single one.
  const Case cases[] = {
      {"a", "A"},
      {"z", "Z"},
      {"A", "A"},
      {"{Esc}", "Q"},
      {"q", "Q"},
      {"1", "1"},
      {"`", "`"},
      {"{{", "{"},
      {"{Chr 224}", "\xE0"},
      {"{Up}", keys::Extended(keys::kScanUp)},
      // Extended keys are returned as they come, even where the scan code is a letter's code.
      {"{Ext 97}", Key{'\0', 'a'}},
      {"{Enter}", "\r"},
  };
  for (const Case& c : cases) {
    ScriptHarness h(c.script);
    Key got;
    ASSERT_TRUE(h.Run([&](Program& p) { got = KeyWait(p, CursorMode::kUnchanged); })) << c.script;
    EXPECT_EQ(got, c.code) << c.script;
    // The returned key and the stored one must agree, both after folding.
    EXPECT_EQ(h.program().KeyCode, c.code) << c.script;
  }
}

TEST(KeyWait, SetsTheCursorAsAsked) {
  struct Case {
    CursorMode mode;
    bool before;
    bool after;
  };
  // For kOn and kOff the cursor starts in the opposite state, so the change is seen; kUnchanged is
  // tried from both states.
  const Case cases[] = {
      {CursorMode::kOn, false, true},
      {CursorMode::kOff, true, false},
      {CursorMode::kUnchanged, false, false},
      {CursorMode::kUnchanged, true, true},
  };
  for (const Case& c : cases) {
    ScriptHarness h("x");
    h.screen().SetCursorVisible(c.before);
    ASSERT_TRUE(h.Run([&](Program& p) { KeyWait(p, c.mode); }));
    EXPECT_EQ(h.screen().cursor_visible(), c.after);
  }
}

TEST(PressAnyKey, ShowsItsTextAndWaitsForAKeyWithTheCursorOn) {
  ScriptHarness h("k");
  h.screen().SetCursorVisible(false);
  ASSERT_TRUE(h.Run([](Program& p) { PressAnyKey(p); }));
  EXPECT_EQ(h.Text(24, 30, 23), "Press any key to RETURN");
  // The script types a small k; the capital shows that the key went through KeyWait.
  EXPECT_EQ(h.program().KeyCode, "K");
  EXPECT_TRUE(h.screen().cursor_visible());
}

// --- BeepNotice ----------------------------------------------------------------------------

TEST(BeepNotice, ShowsOnItsRowSoundsWaitsAndBlanks) {
  struct Case {
    int row;  // 0: the default row
    int shown_on;
  };
  for (const Case& c : {Case{0, 23}, Case{20, 20}}) {
    // With pause_snaps the harness takes a snapshot at the pause, the only moment when the notice
    // can be seen, since it is blanked before BeepNotice returns.
    ScriptHarness h("", {.pause_snaps = true});
    Program& p = h.program();
    // The dots in columns 27 and 52 must survive, which shows that the blanks cover columns 28 to
    // 51 and no more.
    Fill(p, '.');
    if (c.row == 0) {
      BeepNotice(p);
    } else {
      BeepNotice(p, c.row);
    }
    auto snaps = h.Snapshots();
    ASSERT_EQ(snaps.size(), 1u);  // the pause
    EXPECT_EQ(snaps[0].Text(c.shown_on, 28, 23), "Filename Cannot be Used");
    // Frequency and ticks. Being in the snapshot, the tone must have sounded before the pause.
    EXPECT_EQ(snaps[0].tones, "3000/1");
    // Afterwards 24 blanks stand where the notice stood.
    EXPECT_EQ(h.Text(c.shown_on, 27, 26), "." + std::string(24, ' ') + ".");
  }
}

// --- QuotedEntry ---------------------------------------------------------------------------

struct QuotedCase {
  const char* name;
  // The keys to type: plain characters stand for themselves, \n is Enter and names in braces are
  // special keys.
  std::string script;
  int limit;
  std::string result;
  // Its length sets how many cells are compared, so trailing spaces here check that old characters
  // and quotes were blanked.
  std::string shown;  // the cells from the opening quote on
  // Each tone as frequency/ticks, joined by commas; "-" when none sounded.
  std::string tones;  // sounded during the entry
};

void PrintTo(const QuotedCase& c, std::ostream* os) { *os << c.name; }

class QuotedEntryTest : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedEntryTest, TypedTextAndScreen) {
  const QuotedCase& c = GetParam();
  ScriptHarness h(c.script);
  std::string text;
  ASSERT_TRUE(h.Run([&](Program& prog) { text = QuotedEntry(prog, 10, 20, c.limit); }));
  EXPECT_EQ(text, c.result);
  EXPECT_EQ(h.Bytes(10, 20, static_cast<int>(c.shown.size())), c.shown) << h.Picture();
  EXPECT_EQ(h.Snap().tones, c.tones);
  EXPECT_TRUE(h.screen().cursor_visible());
}

std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// A 99-character entry from column 20 runs on to the next row, so the two cases with limit 99
// compare 60 cells, the quote and 59 characters, which all lie on row 10. In LimitReached both y
// and z are refused, hence two tones. Esc returns nothing but leaves its text on the screen.
INSTANTIATE_TEST_SUITE_P(
    Entries, QuotedEntryTest,
    ::testing::Values(
        QuotedCase{"Plain", "HELLO\n", 0, "HELLO", "\"HELLO\"   ", "-"},
        QuotedCase{"EmptyEnter", "\n", 5, "", "\"\"  ", "-"},
        // The thirtieth key only sounds the low tone.
        QuotedCase{"LimitReached", Repeat('x', 29) + "yz\n", 29, Repeat('x', 29),
                   "\"" + Repeat('x', 29) + "\" ", "100/1,100/1"},
        // A limit left at 0 (or below 1) means 99.
        QuotedCase{"LimitZeroIs99", Repeat('a', 100) + "\n", 0, Repeat('a', 99),
                   "\"" + Repeat('a', 59), "100/1"},
        QuotedCase{"NegativeLimitIs99", Repeat('b', 99) + "\n", -3, Repeat('b', 99),
                   "\"" + Repeat('b', 59), "-"},
        QuotedCase{"EscAfterTyping", "abc{Esc}", 0, "", "\"abc\"", "-"},
        QuotedCase{"BackspaceOnEmpty", "{Bksp}{Left}\n", 0, "", "\"\"  ", "-"},
        // The old closing quote is blanked.
        QuotedCase{"Backspace", "AB{Bksp}\n", 0, "A", "\"A\"   ", "-"},
        QuotedCase{"LeftArrowErases", "ABC{Left}{Left}D\n", 0, "AD", "\"AD\"    ", "-"},
        QuotedCase{"LeadingAndTrailingSpaces", " X \n", 0, " X ", "\" X \"", "-"},
        // Control and extended keys are not text.
        QuotedCase{"OtherKeysIgnored", "A{Tab}{Up}{F1}{Chr 1}B\n", 0, "AB", "\"AB\" ", "-"},
        QuotedCase{"HighCharacters", "{Chr 130}{Chr 255}\n", 0, "\x82\xFF", "\"\x82\xFF\"", "-"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(QuotedEntry, HidesTheCursorWhileTyping) {
  // The snapshot is taken between the typed letter and Enter, while the entry is still open.
  ScriptHarness h("a{Snap}\n");
  // Shown beforehand, so the hidden cursor in the snapshot is the entry's own doing.
  h.screen().SetCursorVisible(true);
  ASSERT_TRUE(h.Run([](Program& p) { QuotedEntry(p, 5, 5); }));
  auto snaps = h.Snapshots();
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_FALSE(snaps[0].cursor_on);
  EXPECT_TRUE(h.screen().cursor_visible());
}

TEST(QuotedEntry, BackspaceBlanksTheOldTailOnTheWrappedRow) {
  // From (10, 70) the fifteenth character and the closing quote stand on row 11.
  ScriptHarness h("ABCDEFGHIJKLMNO{Bksp}\n");
  std::string text;
  ASSERT_TRUE(h.Run([&](Program& p) { text = QuotedEntry(p, 10, 70); }));
  EXPECT_EQ(text, "ABCDEFGHIJKLMN");
  // The opening quote stands in column 70 and A to J fill columns 71 to 80.
  EXPECT_EQ(h.Bytes(10, 70, 11), "\"ABCDEFGHIJ");
  // Before Backspace, K to O stood in columns 1 to 5 and the quote in column 6. Now the quote is
  // in column 5, and columns 6 and 7 must be blank.
  EXPECT_EQ(h.Bytes(11, 1, 7), "KLMN\"  ") << h.Picture();
}

// In UTF-8 a character is typed as its bytes, one key each, and shown as itself; the limit and
// Backspace count characters. `shown` is the row's glyphs from the entry's column.
TEST(Entries, InUtf8TakeCharactersAsTheirBytes) {
  // Lives until the test ends, so every case below runs with UTF-8 text.
  support::ScopedLinuxText linux_text;
  struct Case {
    const char* label;
    bool quoted;
    std::string script;
    int limit;
    std::string result;
    std::string shown;
    std::string tones;
  };
  // With limit 3 the six bytes of three umlauts fit: the first byte of the third counts as a
  // character of its own, and its second byte completes it without raising the count. The x would
  // be the fourth and only sounds the tone. A \xC3 followed by z completes nothing and keeps the
  // glyph it shows alone. Taking back a wide character must clear both its cells.
  const Case kCases[] = {
      {"a word with umlauts", true, "M\xC3\xBCller\n", 0, "M\xC3\xBCller", "\"M\xC3\xBCller\"  ",
       "-"},
      {"the limit counts characters", true, "\xC3\xA4\xC3\xB6\xC3\xBCx\n", 3,
       "\xC3\xA4\xC3\xB6\xC3\xBC", "\"\xC3\xA4\xC3\xB6\xC3\xBC\" ", "100/1"},
      {"Backspace takes a whole character", true, "a\xE4\xB8\xAD{Bksp}\xD0\x96\n", 0, "a\xD0\x96",
       "\"a\xD0\x96\"   ", "-"},
      {"a byte of no character stays a character of its own", true, "\xC3z\n", 0, "\xC3z",
       "\"\xE2\x94\x9Cz\"", "-"},
      {"the line entry echoes the character", false, "M\xC3\xBCller\n", 0, "M\xC3\xBCller",
       "M\xC3\xBCller   ", "-"},
      {"the line entry takes back a wide character", false, "\xE4\xB8\xAD\xE6\x96\x87{Bksp}x\n", 0,
       "\xE4\xB8\xADx", "\xE4\xB8\xADx    ", "-"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    ScriptHarness h(c.script);
    std::string text;
    // Needed for LineEntry, which starts at the cursor; QuotedEntry goes to its own position.
    Locate(h.program(), 10, 20);
    ASSERT_TRUE(h.Run(
        [&](Program& p) { text = c.quoted ? QuotedEntry(p, 10, 20, c.limit) : LineEntry(p); }));
    EXPECT_EQ(text, c.result);
    // Column 20 is index 19. The substring counts bytes, which works because the cells to the left
    // are blanks of one byte each.
    EXPECT_EQ(h.Row(10).substr(19, c.shown.size()), c.shown) << h.Picture();
    EXPECT_EQ(h.Snap().tones, c.tones);
  }
}

// --- LineEntry and NumericEntry ------------------------------------------------------------

TEST(LineEntry, EditsEchoesAndEndsTheLine) {
  struct Case {
    const char* script;
    const char* result;
    const char* row5;  // from column 10
  };
  // Esc empties the entry but does not end it, so cd typed afterwards is the result. Backspace on
  // an empty entry erases nothing, and Tab and Up leave no trace in the text or on the screen.
  const Case cases[] = {
      {"abc\n", "abc", "abc "},   {"abc{Bksp}d\n", "abd", "abd "}, {"ab{Esc}cd\n", "cd", "cd  "},
      {"{Bksp}x\n", "x", "x   "}, {"a{Tab}{Up}b\n", "ab", "ab  "},
  };
  for (const Case& c : cases) {
    ScriptHarness h(c.script);
    std::string text;
    Locate(h.program(), 5, 10);
    ASSERT_TRUE(h.Run([&](Program& p) { text = LineEntry(p); }));
    EXPECT_EQ(text, c.result) << c.script;
    EXPECT_EQ(h.Bytes(5, 10, 4), c.row5) << c.script;
    // Enter ends the screen line too, leaving the cursor at the start of the next row.
    EXPECT_EQ(h.screen().row(), 6) << c.script;
    EXPECT_EQ(h.screen().col(), 1) << c.script;
  }
}

TEST(LineEntry, BackspaceReachesBackOverTheRightEdge) {
  struct Case {
    const char* script;
    const char* result;
    const char* row5_from_75;
    const char* row6_from_1;
  };
  // From column 75, A to F fill the row and G goes to row 6, column 1. Three Backspaces then clear
  // G, step back to column 80 for F and on to column 79 for E, which leaves ABCD.
  const Case cases[] = {
      // The last character stands in column 80 with the wrap still pending.
      {"ABCDEF{Bksp}\n", "ABCDE", "ABCDE ", "  "},
      {"ABCDEFG{Bksp}\n", "ABCDEF", "ABCDEF", "  "},
      {"ABCDEFG{Bksp}{Bksp}{Bksp}\n", "ABCD", "ABCD  ", "  "},
      {"ABCDEFGH{Bksp}\n", "ABCDEFG", "ABCDEF", "G "},
  };
  for (const Case& c : cases) {
    ScriptHarness h(c.script);
    std::string text;
    Locate(h.program(), 5, 75);
    ASSERT_TRUE(h.Run([&](Program& p) { text = LineEntry(p); }));
    EXPECT_EQ(text, c.result) << c.script;
    EXPECT_EQ(h.Bytes(5, 75, 6), c.row5_from_75) << c.script << "\n" << h.Picture();
    EXPECT_EQ(h.Bytes(6, 1, 2), c.row6_from_1) << c.script << "\n" << h.Picture();
  }
}

TEST(NumericEntry, AsksAgainBelowUntilTheReplyIsANumber) {
  // 12x must be refused as a whole, not read as 12, while the blanks around 42 are accepted.
  ScriptHarness h("abc\n12x\n 42 \n");
  double value = 0;
  Locate(h.program(), 15, 12);
  ASSERT_TRUE(h.Run([&](Program& p) { value = NumericEntry(p, "How many? "); }));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(h.Bytes(15, 12, 13), "How many? abc");
  EXPECT_EQ(h.Bytes(16, 1, 16), "Redo from start ");
  // The first prompt stood at column 12; the repeated ones start at column 1, where the line end
  // after the message leaves the cursor.
  EXPECT_EQ(h.Bytes(17, 1, 13), "How many? 12x");
  EXPECT_EQ(h.Bytes(18, 1, 16), "Redo from start ");
  // Two blanks precede 42: the prompt's own last one and the one typed.
  EXPECT_EQ(h.Bytes(19, 1, 15), "How many?  42  ");
  EXPECT_EQ(h.screen().row(), 20);
}

TEST(NumericEntry, EmptyReplyIsZero) {
  ScriptHarness h("\n");
  // Starts at -1 so that the 0 expected below can only come from the entry.
  double value = -1;
  ASSERT_TRUE(h.Run([&](Program& p) { value = NumericEntry(p, "N: "); }));
  EXPECT_EQ(value, 0);
  // Enter alone still ends the screen line, from row 1 to row 2.
  EXPECT_EQ(h.screen().row(), 2);
}

}  // namespace
}  // namespace feldor
