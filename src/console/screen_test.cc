/*
 * Runs short sequences of calls on an in-memory Screen and checks where the text and the cursor
 * end up. A table drives one parameterised test: a case may first label the rows, then runs its
 * steps on a fresh Screen and states the cursor and the text that must stand at given places. The
 * labels show which rows moved, since one scroll of rows 1 to 24 leaves "r02" in row 1. The table
 * compares character bytes alone, so two further tests compare whole cells with their colours.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feldor {
namespace {

// Text that must stand at (row, col).
struct Expect {
  // Row and column count from 1, as in Screen; the test takes 1 off the column to index the row's
  // string.
  int row;
  int col;
  // Compared over its own length, so a trailing space in it also shows that nothing was printed
  // just after the text.
  std::string text;
};

// One case of the table, filled by position with braces, so the order of the fields matters to
// each entry below.
struct PrintCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
  // but letters, digits and underscores.
  const char* name;
  bool labelled;  // rows 1-25 start as "r01".."r25" before the steps run
  // A plain function pointer: the lambdas given here cannot capture anything and work on the
  // Screen passed in.
  void (*steps)(Screen&);
  // The cursor as row() and col() report it after the steps; a pending wrap therefore counts as
  // column 80, not 81.
  int cursor_row;
  int cursor_col;
  // Places not listed are not checked, so a case has to name the rows that must stay as they were
  // as well as those that change.
  std::vector<Expect> expect;
};

// Pads to two digits so that each label is three characters wide: row 2 gives "r02" and row 24
// gives "r24".
std::string Label(int row) { return (row < 10 ? "r0" : "r") + std::to_string(row); }

// gtest finds this by argument-dependent lookup and shows the case name in a failure instead of
// the raw bytes of the struct, so it must stay in the same namespace as PrintCase.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class ScreenPrint : public ::testing::TestWithParam<PrintCase> {};

// Cursor and text are checked with EXPECT, not ASSERT, so one failing case reports each mismatch
// at once.
TEST_P(ScreenPrint, FollowsThePrintRules) {
  const PrintCase& c = GetParam();
  Screen s;
  if (c.labelled) {
    // Placing each label with Locate, without a line end, keeps the setup from scrolling on row
    // 24; three characters from column 1 cannot reach column 80 either.
    for (int row = 1; row <= kRows; ++row) {
      s.Locate(row, 1);
      s.Print(Label(row));
    }
  }
  // Steps start at (1, 1) on a blank screen, or just after the label of row 25, at (25, 4), on a
  // labelled one. This is why each labelled case begins with a Locate.
  c.steps(s);
  EXPECT_EQ(s.row(), c.cursor_row);
  EXPECT_EQ(s.col(), c.cursor_col);
  for (const Expect& e : c.expect) {
    EXPECT_EQ(s.RowBytes(e.row).substr(e.col - 1, e.text.size()), e.text)
        << "row " << e.row << " col " << e.col;
  }
}

// A whole row of spaces, for rows on which nothing at all may stand.
const std::string kBlank80(80, ' ');

INSTANTIATE_TEST_SUITE_P(Rules, ScreenPrint,
                         ::testing::Values(PrintCase{"TextRunsRightFromTheCursor",
                                                     false,
                                                     [](Screen& s) {
                                                       // The text takes columns 10 to 12 and leaves the
                                                       // cursor on 13; the expected text starts at column 9
                                                       // to cover the untouched cell on either side.
                                                       s.Locate(3, 10);
                                                       s.Print("abc");
                                                     },
                                                     3,
                                                     13,
                                                     {{3, 9, " abc "}}},
                                           PrintCase{"WrapsAtColumn80",
                                                     false,
                                                     [](Screen& s) {
                                                       // A and B take columns 79 and 80, and C has to open
                                                       // row 2, which leaves the cursor at (2, 2).
                                                       s.Locate(1, 79);
                                                       s.Print("ABC");
                                                     },
                                                     2,
                                                     2,
                                                     {{1, 79, "AB"}, {2, 1, "C "}}},
                                           PrintCase{
                                               "FullRowLeavesTheWrapPending",
                                               false,
                                               [](Screen& s) { s.Print(std::string(80, 'x')); },
                                               1,
                                               80,
                                               {{1, 1, std::string(80, 'x')}, {2, 1, kBlank80}}},
                                           PrintCase{"PendingWrapTakesEffectOnTheNextCharacter",
                                                     false,
                                                     [](Screen& s) {
                                                       // The wrap left pending by the first call must
                                                       // survive into the second: y first moves to row 2
                                                       // and is then drawn in column 1.
                                                       s.Print(std::string(80, 'x'));
                                                       s.Print("y");
                                                     },
                                                     2,
                                                     2,
                                                     {{2, 1, "y "}}},
                                           PrintCase{"LineEndAfterAFullRowEndsThatRowOnly",
                                                     false,
                                                     [](Screen& s) {
                                                       // The line end uses up the pending wrap. If the wrap
                                                       // and the line end each moved down a row, y would
                                                       // land on row 3, which must stay blank.
                                                       s.Print(std::string(80, 'x'));
                                                       s.LineEnd();
                                                       s.Print("y");
                                                     },
                                                     2,
                                                     2,
                                                     {{2, 1, "y "}, {3, 1, kBlank80}}},
                                           PrintCase{"LineEndOnRow24ScrollsRows1To24",
                                                     true,
                                                     [](Screen& s) {
                                                       // Starting in column 5 shows that the line end also
                                                       // returns to column 1. Row 1's label is lost, "r24"
                                                       // moves to row 23, row 24 comes in blank and row 25
                                                       // keeps its label.
                                                       s.Locate(24, 5);
                                                       s.LineEnd();
                                                     },
                                                     24,
                                                     1,
                                                     {{1, 1, "r02"},
                                                      {23, 1, "r24"},
                                                      {24, 1, kBlank80},
                                                      {25, 1, "r25"}}},
                                           PrintCase{
                                               "LineEndAboveRow24DoesNotScroll",
                                               true,
                                               [](Screen& s) {
                                                 // The x replaces just the first character of "r23",
                                                 // hence "x23". The line end reaches row 24 but does
                                                 // not leave it, so "r01" and "r24" stay where they
                                                 // are.
                                                 s.Locate(23, 1);
                                                 s.PrintLine("x");
                                               },
                                               24,
                                               1,
                                               {{1, 1, "r01"}, {23, 1, "x23"}, {24, 1, "r24"}}},
                                           PrintCase{
                                               "Column80OnRow24WithoutLineEndDoesNotScroll",
                                               true,
                                               [](Screen& s) {
                                                 // Z fills column 80 and the wrap stays pending, so
                                                 // the scroll is put off and the cursor still reports
                                                 // (24, 80).
                                                 s.Locate(24, 79);
                                                 s.Print("YZ");
                                               },
                                               24,
                                               80,
                                               {{1, 1, "r01"}, {24, 79, "YZ"}, {25, 1, "r25"}}},
                                           PrintCase{"NextCharacterAfterColumn80OnRow24Scrolls",
                                                     true,
                                                     [](Screen& s) {
                                                       // Z is drawn at (24, 80) first; q then needs the
                                                       // next row, so the screen scrolls and carries Z up
                                                       // to (23, 80) before q is drawn at (24, 1).
                                                       s.Locate(24, 80);
                                                       s.Print("Zq");
                                                     },
                                                     24,
                                                     2,
                                                     {{1, 1, "r02"},
                                                      {23, 80, "Z"},
                                                      {24, 1, "q "},
                                                      {25, 1, "r25"}}},
                                           PrintCase{"WrapOnRow24ScrollsOnce",
                                                     true,
                                                     [](Screen& s) {
                                                       // The first 80 characters fill row 24 over its
                                                       // label. The 81st scrolls them to row 23, and the
                                                       // last five stand on row 24 with the cursor in
                                                       // column 6. "r23" in row 22 proves a single scroll.
                                                       s.Locate(24, 1);
                                                       s.Print(std::string(85, 'w'));
                                                     },
                                                     24,
                                                     6,
                                                     {{1, 1, "r02"},
                                                      {22, 1, "r23"},
                                                      {23, 1, std::string(80, 'w')},
                                                      {24, 1, "wwwww "},
                                                      {25, 1, "r25"}}},
                                           PrintCase{
                                               "LineEndOnRow25NeverScrolls",
                                               true,
                                               [](Screen& s) {
                                                 // With no row below, the line end returns to column
                                                 // 1 of row 25 itself, and the rows above keep their
                                                 // labels.
                                                 s.Locate(25, 1);
                                                 s.PrintLine("bottom");
                                               },
                                               25,
                                               1,
                                               {{1, 1, "r01"}, {24, 1, "r24"}, {25, 1, "bottom"}}},
                                           PrintCase{"WrapOnRow25StaysOnRow25",
                                                     true,
                                                     [](Screen& s) {
                                                       // A and B take columns 79 and 80. C wraps to column
                                                       // 1 of the same row and replaces the r of "r25",
                                                       // which gives "C25".
                                                       s.Locate(25, 79);
                                                       s.Print("ABC");
                                                     },
                                                     25,
                                                     2,
                                                     {{1, 1, "r01"},
                                                      {24, 1, "r24"},
                                                      {25, 1, "C25"},
                                                      {25, 79, "AB"}}},
                                           PrintCase{"ControlBytesAreDrawnNotObeyed",
                                                     false,
                                                     [](Screen& s) {
                                                       // Six bytes take six cells, so the cursor goes from
                                                       // column 1 to 7 and stays on row 2. A byte that was
                                                       // obeyed would move it elsewhere or leave its cell
                                                       // without the glyph.
                                                       s.Locate(2, 1);
                                                       s.Print(std::string("\r\n\a\b\t\x1A", 6));
                                                     },
                                                     2,
                                                     7,
                                                     {{2, 1, std::string("\r\n\a\b\t\x1A ", 7)},
                                                      {3, 1, kBlank80}}},
                                           PrintCase{
                                               "LocateIsClampedToTheScreen",
                                               false,
                                               [](Screen& s) {
                                                 // (0, 99) becomes (1, 80), where printing a leaves a
                                                 // wrap pending. (30, -4) becomes (25, 1) and drops
                                                 // that wrap, so b lands there and row 2 stays blank.
                                                 s.Locate(0, 99);
                                                 s.Print("a");
                                                 s.Locate(30, -4);
                                                 s.Print("b");
                                               },
                                               25,
                                               2,
                                               {{1, 80, "a"}, {2, 1, kBlank80}, {25, 1, "b "}}},
                                           PrintCase{"LocateCancelsAPendingWrap",
                                                     false,
                                                     [](Screen& s) {
                                                       // Without the Locate the y would go to (2, 1); with
                                                       // the wrap forgotten it is drawn exactly at (5, 5).
                                                       s.Print(std::string(80, 'x'));
                                                       s.Locate(5, 5);
                                                       s.Print("y");
                                                     },
                                                     5,
                                                     6,
                                                     {{2, 1, kBlank80}, {5, 5, "y"}}},
                                           PrintCase{"ClearBlanksEverythingAndHomesTheCursor",
                                                     true,
                                                     [](Screen& s) {
                                                       // The z leaves the cursor at the edge of row 24, far
                                                       // from home. Clear must also blank row 25, which
                                                       // scrolling leaves alone.
                                                       s.Locate(24, 80);
                                                       s.Print("z");
                                                       s.Clear();
                                                     },
                                                     1,
                                                     1,
                                                     {{1, 1, kBlank80},
                                                      {24, 1, kBlank80},
                                                      {25, 1, kBlank80}}},
                                           PrintCase{"ClearCancelsAPendingWrap",
                                                     false,
                                                     [](Screen& s) {
                                                       // If the wrap outlived Clear, the a would be drawn
                                                       // at (2, 1) instead of (1, 1).
                                                       s.Print(std::string(80, 'x'));
                                                       s.Clear();
                                                       s.Print("a");
                                                     },
                                                     1,
                                                     2,
                                                     {{1, 1, "a "}, {2, 1, kBlank80}}}),
                         [](const auto& test) { return std::string(test.param.name); });

// SetColours affects later printing and nothing already on the screen: the first cell keeps 14 on
// 1 after the change, and the third, never printed on, still has the default 7 on 0.
TEST(ScreenColoursTest, CellsKeepTheColoursTheyWerePrintedIn) {
  Screen s;
  s.SetColours(14, 1);
  s.Print("a");
  // 16 marks blinking, so this is colour 7 blinking, and the cell stores the sum, 23.
  s.SetColours(16 + 7, 4);
  s.Print("b");
  EXPECT_EQ(s.at(1, 1), (Cell{'a', 14, 1}));
  EXPECT_EQ(s.at(1, 2), (Cell{'b', 23, 4}));
  EXPECT_EQ(s.at(1, 3), (Cell{' ', 7, 0}));
}

TEST(ScreenColoursTest, ClearAndScrollFillWithTheCurrentColours) {
  Screen s;
  s.SetColours(15, 4);
  s.Clear();
  // The first, a middle and the last row at both edges stand in for the whole screen.
  for (int row : {1, 13, 25}) {
    for (int col : {1, 80}) EXPECT_EQ(s.at(row, col), (Cell{' ', 15, 4})) << row << "," << col;
  }
  // Changing the colours after Clear tells the cells apart: those filled by Clear hold 15 on 4,
  // those filled by the scroll 2 on 6.
  s.SetColours(2, 6);
  s.Locate(25, 1);
  s.Print("k");
  // The cursor has to be on row 24 for the line end to scroll; from row 25, where the k was
  // printed, it would not.
  s.Locate(24, 1);
  s.LineEnd();
  EXPECT_EQ(s.at(24, 1), (Cell{' ', 2, 6})) << "the row scrolled in";
  EXPECT_EQ(s.at(23, 1), (Cell{' ', 15, 4})) << "a row moved up keeps its colours";
  EXPECT_EQ(s.at(25, 1), (Cell{'k', 2, 6})) << "row 25 stays put";
}

}  // namespace
}  // namespace feldor
