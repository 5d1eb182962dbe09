/*
 * Runs the utilities menu against a console whose keys come from a list of functions instead of a
 * keyboard. Each time the menu waits for a key, the next function gets the live screen, checks or
 * marks it, and returns the key to deliver. The menu's loop therefore drives the checks, and what
 * a step leaves on the screen is there for the menu to keep or clear before the next one. After
 * the run, the tests look at the place returned, the program's fields and what the console
 * recorded.
 */
#include "menus/utilities_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "shell/places.h"
#include "shell/program.h"

namespace feldor {
namespace {

// Thrown when the menu asks for more keys than a test supplied. Nothing in the menu loop catches
// it, so a menu that fails to return ends the test instead of waiting for ever.
struct OutOfSteps {};

// A console that hands the menu one key per step; each step first looks at the screen the
// menu waits on (and may scribble on it, to see whether the menu draws itself again).
class StepConsole final : public Console {
 public:
  using Step = std::function<Key(Screen&)>;
  explicit StepConsole(std::vector<Step> steps) : steps_(std::move(steps)) {}

  int shells = 0;
  std::string row2_in_shell;
  bool cursor_in_shell = false;
  std::size_t steps_taken() const { return next_; }

  void Present() override {}
  bool PresentDue() override { return false; }
  Key PollKey() override { return WaitKey(); }
  Key WaitKey() override {
    // The index moves on before the step runs, so steps_taken counts a step as soon as it begins.
    if (next_ >= steps_.size()) throw OutOfSteps{};
    return steps_[next_++](screen_);
  }
  // The deadline is ignored: each way of reading a key uses up exactly one step, so a test need
  // not know which one the menu calls.
  Key WaitKeyUntil(TimePoint) override { return WaitKey(); }
  void Tone(int, int) override {}
  TimePoint Now() override { return {}; }
  void Pause(std::chrono::milliseconds) override {}
  // The screen and cursor are copied during the call because the menu draws itself again
  // afterwards and would overwrite them.
  int RunShell() override {
    ++shells;
    row2_in_shell = screen_.RowBytes(2);
    cursor_in_shell = screen_.cursor_visible();
    return 0;
  }
  bool IsMonochrome() override { return false; }
  void Finish() override {}

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

const std::string kTitle = "More \"FELDOR\" UTILITIES";

// Screen rows and columns count from 1 but substr counts from 0, so column 29 is offset 28. The
// last of the fifteen entries, printed from row 7 down, falls on row 21; checking it along with
// the title covers both ends of the page.
bool MenuOnScreen(const Screen& s) {
  return s.RowBytes(4).substr(28, kTitle.size()) == kTitle &&
         s.RowBytes(21).substr(19, 21) == "Q = Quit using FELDOR";
}

// Row 1 is outside what MenuOnScreen checks and away from the prompt on row 23, so the mark
// survives a new prompt but not a cleared screen.
void Scribble(Screen& s) {
  s.Locate(1, 1);
  s.Print("scribble");
}

bool Scribbled(const Screen& s) { return s.RowBytes(1).substr(0, 8) == "scribble"; }

// The console must stay declared before the program, which is built with a reference to it.
struct MenuRun {
  explicit MenuRun(std::vector<StepConsole::Step> steps) : console(std::move(steps)) {}
  StepConsole console;
  Program p{console, RealFileSystem()};
  Place Run() { return RunUtilitiesMenu(p); }
};

// One leading character plus two places for each of 18 entries: 1 + 2 * 18 = 37.
TEST(UtilitiesKeys, HoldsThirtySevenPlaces) { EXPECT_EQ(UtilitiesKeys().size(), 37u); }

// Halving the place drops the remainder, so both cases of a letter agree: "G" is at place 32 and
// "g" at 33, and both give 16. The leading 255 at place 1 gives 0.
TEST(UtilitiesMenuChoice, GivesEachKeyItsEntry) {
  struct Case {
    Key key;
    int choice;
  };
  const Case cases[] = {{"A", 1},
                        {"a", 1},
                        {"R", 2},
                        {"r", 2},
                        {"H", 3},
                        {"h", 3},
                        {"L", 4},
                        {"l", 4},
                        {"S", 5},
                        {"s", 5},
                        {"E", 6},
                        {"e", 6},
                        {"F", 7},
                        {"f", 7},
                        {"P", 8},
                        {"p", 8},
                        {"V", 9},
                        {"v", 9},
                        {"C", 10},
                        {"c", 10},
                        {"W", 11},
                        {"w", 11},
                        {"Q", 12},
                        {"q", 12},
                        {" ", 13},
                        {"D", 14},
                        {"d", 14},
                        {"\x1B", 15},
                        {"G", 16},
                        {"g", 16},
                        {"T", 17},
                        {"t", 17},
                        {".", 18},
                        // Not in the table: the leading 255 only shifts the pairs; digits, other
                        // letters, Enter (the menu tests it before the table), extended keys.
                        {"\xFF", 0},
                        {"1", 0},
                        {"X", 0},
                        {"\r", 0},
                        {keys::Extended(keys::kScanUp), 0},
                        {keys::Extended(keys::kScanF1), 0},
                        {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.key));
    EXPECT_EQ(UtilitiesMenuChoice(c.key), c.choice);
  }
}

TEST(UtilitiesMenu, KeysLeadToTheirPlaces) {
  struct Case {
    Key key;
    Place place;
    int choice;  // MenuChoice afterwards; 0 = left as it was
  };
  const Case cases[] = {
      {"\r", Place::kMainMenu, 0},      {" ", Place::kMainMenu, 13},
      {"q", Place::kExitScreen, 12},    {"Q", Place::kExitScreen, 12},
      {"\x1B", Place::kExitScreen, 15}, {"c", Place::kAsciiCheck, 10},
      {"C", Place::kAsciiCheck, 10},    {keys::Extended(keys::kScanAltC), Place::kColourSetup, 0},
  };
  // Each case supplies a single step, so a key that fails to leave the menu at once runs into
  // OutOfSteps.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.key));
    MenuRun run({[&](Screen& s) {
      EXPECT_TRUE(MenuOnScreen(s));
      EXPECT_FALSE(s.cursor_visible());
      return c.key;
    }});
    // Starts at the other menu's number, so the 2 expected below can only come from the menu
    // setting it.
    run.p.CurrentMenu = 1;
    EXPECT_EQ(run.Run(), c.place);
    EXPECT_EQ(run.p.CurrentMenu, 2);
    EXPECT_EQ(run.p.MenuChoice, c.choice);
    EXPECT_EQ(run.p.KeyCode, c.key);
    // Enter returns before the table lookup, while the cursor is still off from the prompt; a key
    // with a choice turns it on just before returning.
    if (c.choice != 0) {
      EXPECT_TRUE(run.console.screen().cursor_visible());
    }
  }
}

TEST(UtilitiesMenu, DotRedrawsWhileOtherKeysLeaveTheScreenAlone) {
  MenuRun run({
      [](Screen& s) {
        EXPECT_TRUE(MenuOnScreen(s));
        Scribble(s);
        return Key(".");
      },
      [](Screen& s) {
        EXPECT_FALSE(Scribbled(s)) << "\".\" draws the menu again";
        EXPECT_TRUE(MenuOnScreen(s));
        Scribble(s);
        return Key("1");
      },
      [](Screen& s) {
        EXPECT_TRUE(Scribbled(s)) << "a key outside the table only asks again";
        return keys::Extended(keys::kScanUp);
      },
      [](Screen& s) {
        EXPECT_TRUE(Scribbled(s));
        return keys::Extended(keys::kScanF1);
      },
      [](Screen& s) {
        EXPECT_TRUE(Scribbled(s));
        // The prompt is printed again each time: "Your Choice: " and the blinking arrow.
        EXPECT_EQ(s.RowBytes(23).substr(6, 14), "Your Choice: \x18");
        // The prompt starts at column 7 and its 13 characters end at column 19, which puts the
        // arrow at column 20. Blinking adds 16 to the foreground of 15 set below; column 19 shows
        // that the text before the arrow keeps the normal colour.
        EXPECT_EQ(s.at(23, 20).fg, 15 + 16);
        EXPECT_EQ(s.at(23, 19).fg, 15);
        // Wipes the 14 cells of the prompt, so the next step finds it only if the menu has printed
        // it again.
        s.Locate(23, 7);
        s.Print("              ");
        return Key("2");
      },
      [](Screen& s) {
        EXPECT_EQ(s.RowBytes(23).substr(6, 14), "Your Choice: \x18");
        return Key("q");
      },
  });
  run.p.colours = {15, 1};
  EXPECT_EQ(run.Run(), Place::kExitScreen);
  // Proves that no key returned early, which would leave the checks in later steps unrun.
  EXPECT_EQ(run.console.steps_taken(), 6u);
}

TEST(UtilitiesMenu, AltSRunsTheCommandInterpreterAndRedraws) {
  MenuRun run({
      [](Screen& s) {
        Scribble(s);
        return keys::Extended(keys::kScanAltS);
      },
      [](Screen& s) {
        EXPECT_FALSE(Scribbled(s));
        EXPECT_TRUE(MenuOnScreen(s));
        return Key("\r");
      },
  });
  EXPECT_EQ(run.Run(), Place::kMainMenu);
  // The counter guards the checks below: without a shell call the recorded row would be empty.
  EXPECT_EQ(run.console.shells, 1);
  EXPECT_EQ(run.console.row2_in_shell.substr(24, 31), "type EXIT to return to \"FELDOR\"");
  EXPECT_EQ(run.console.row2_in_shell.substr(0, 24), std::string(24, ' '));
  EXPECT_TRUE(run.console.cursor_in_shell);
}

// The second key is consumed while the screen is blank and never reaches the key table, so the
// third step sees a fresh menu and its Enter decides the result.
TEST(UtilitiesMenu, AltZBlanksTheScreenAndThrowsTheNextKeyAway) {
  MenuRun run({
      [](Screen&) { return keys::Extended(keys::kScanAltZ); },
      [](Screen& s) {
        for (int r = 1; r <= kRows; ++r) EXPECT_EQ(s.RowBytes(r), std::string(kCols, ' ')) << r;
        return Key("q");  // thrown away: it does not quit
      },
      [](Screen& s) {
        EXPECT_TRUE(MenuOnScreen(s));
        return Key("\r");
      },
  });
  EXPECT_EQ(run.Run(), Place::kMainMenu);
}

}  // namespace
}  // namespace feldor
