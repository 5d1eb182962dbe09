// The real program on a real terminal: feldor runs in a detached tmux session (80x25 unless a
// test says otherwise), keys go in through tmux, and the pane's text is read back. These are
// the tests that see the curses backend draw code page 437 as Unicode, decode Alt keys from
// the terminal, wait in a window too small for the page and redraw it when the window grows,
// hand the terminal to a shell and take it back, tick the clock, and leave its last screen
// behind when it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "shell/date_time_line.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

#ifndef FELDOR_BINARY
#error "FELDOR_BINARY must name the feldor binary"
#endif

namespace feldor {
namespace {

using support::PaneRows;
using support::PaneText;
using support::TextAt;
using support::TmuxPane;

// Starts feldor in the pane, `width` x `height`, in `dir`, with `env` (NAME=value words) added
// to its environment. The shell goes on after feldor and reports its status where the cursor
// was left. The time limits end everything should the test be killed before it can stop the
// server.
bool StartFeldor(const TmuxPane& tmux, const std::string& dir, int width = 80, int height = 25,
                 const std::string& env = "") {
  const std::string command = "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " + env +
                              " timeout --foreground 50 '" + std::string(FELDOR_BINARY) +
                              "'; echo \"feldor ended with status $?\"; exec sleep 60";
  return tmux.Start(dir, width, height, command);
}

std::string PaneSize(const TmuxPane& tmux) { return tmux.Format("#{pane_width}x#{pane_height}"); }

TEST(TerminalTmuxTest, MainMenuOnAnEightyByTwentyFiveTerminalThenQuit) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  support::TempDir dir;
  TmuxPane tmux(dir / "tmux.socket");
  ASSERT_TRUE(StartFeldor(tmux, dir.path()));
  ASSERT_EQ(PaneSize(tmux), "80x25");

  ASSERT_TRUE(tmux.WaitFor("Cuts LARGE FILES into smaller pieces")) << PaneText(tmux.Rows());
  auto rows = tmux.Rows();
  EXPECT_EQ(TextAt(rows, 2, 19, 1), "╔") << PaneText(rows);
  std::string double_rule;
  for (int i = 0; i < 42; ++i) double_rule += "═";
  EXPECT_EQ(TextAt(rows, 2, 20, 42), double_rule);
  EXPECT_EQ(TextAt(rows, 2, 62, 1), "╗");
  EXPECT_EQ(TextAt(rows, 3, 19, 1), "║");
  EXPECT_EQ(TextAt(rows, 3, 36, 8), "\"FELDOR\"");
  EXPECT_EQ(TextAt(rows, 6, 23, 36), "Cuts LARGE FILES into smaller pieces");
  EXPECT_EQ(TextAt(rows, 7, 19, 1), "╠");
  EXPECT_EQ(TextAt(rows, 7, 62, 1), "╣");
  EXPECT_EQ(TextAt(rows, 8, 22, 9), "Today is ");
  EXPECT_EQ(TextAt(rows, 9, 19, 1), "╚");
  EXPECT_EQ(TextAt(rows, 9, 62, 1), "╝");
  EXPECT_EQ(TextAt(rows, 22, 20, 21), "Q = Quit using FELDOR");
  EXPECT_EQ(TextAt(rows, 24, 7, 14), "Your Choice: ↑");

  // A key that is no menu entry leaves the menu waiting; Alt+C reaches the colour set-up as
  // Esc and "c" from the terminal, and K brings the menu back.
  tmux.Keys("x");
  tmux.Keys("M-c");
  ASSERT_TRUE(tmux.WaitFor("Press F for Foreground, B for Background, or K for oKay"))
      << PaneText(tmux.Rows());
  tmux.Keys("K");
  ASSERT_TRUE(tmux.WaitFor("Cuts LARGE FILES into smaller pieces")) << PaneText(tmux.Rows());

  tmux.Keys("Q");
  ASSERT_TRUE(tmux.WaitFor("feldor ended with status 0")) << PaneText(tmux.Rows());
  rows = tmux.Rows();
  // The farewell and the empty frame stay in the terminal, and the shell's next output starts
  // where the program left its cursor: row 23, column 1.
  EXPECT_EQ(TextAt(rows, 12, 2, 39), "I hope you found \"FELDOR\" to be useful.") << PaneText(rows);
  EXPECT_EQ(TextAt(rows, 16, 15, 1), "╔") << PaneText(rows);
  EXPECT_EQ(TextAt(rows, 18, 66, 1), "╝") << PaneText(rows);
  EXPECT_EQ(TextAt(rows, 23, 1, 26), "feldor ended with status 0") << PaneText(rows);
  EXPECT_EQ(tmux.Format("#{pane_current_command}"), "sleep");
}

// The main menu's rows that show it is drawn whole.
void ExpectMainMenu(const PaneRows& rows) {
  EXPECT_EQ(TextAt(rows, 2, 19, 1), "╔") << PaneText(rows);
  EXPECT_EQ(TextAt(rows, 6, 23, 36), "Cuts LARGE FILES into smaller pieces") << PaneText(rows);
  EXPECT_EQ(TextAt(rows, 9, 62, 1), "╝") << PaneText(rows);
  EXPECT_EQ(TextAt(rows, 22, 20, 21), "Q = Quit using FELDOR") << PaneText(rows);
  EXPECT_EQ(TextAt(rows, 24, 7, 14), "Your Choice: ↑") << PaneText(rows);
}

bool ShowsMainMenu(const PaneRows& rows) {
  return TextAt(rows, 6, 23, 36) == "Cuts LARGE FILES into smaller pieces" &&
         TextAt(rows, 24, 7, 14) == "Your Choice: ↑";
}

// A window too small for the page shows what the program needs and acts on no key; when the
// window grows to 80x25 the page is drawn, and a window that shrinks later gets the notice
// again and the whole page back when it grows.
TEST(TerminalTmuxTest, TooSmallWindowWaitsForTheWindowToGrow) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  support::TempDir dir;
  TmuxPane tmux(dir / "tmux.socket");
  ASSERT_TRUE(StartFeldor(tmux, dir.path(), 70, 20));
  ASSERT_EQ(PaneSize(tmux), "70x20");
  ASSERT_TRUE(tmux.WaitForWrapped(
      "FELDOR needs a window of at least 80 columns and 25 rows; this one has 70 columns and "
      "20 rows. Please make the window larger."))
      << PaneText(tmux.Rows());
  // Q would end the program from the main menu; typed now, it must be thrown away.
  tmux.Keys("Q");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  ASSERT_TRUE(tmux.Resize(80, 25));
  ASSERT_TRUE(tmux.WaitUntil(ShowsMainMenu)) << PaneText(tmux.Rows());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto rows = tmux.Rows();
  ExpectMainMenu(rows);
  EXPECT_EQ(PaneText(rows).find("feldor ended"), std::string::npos) << PaneText(rows);

  ASSERT_TRUE(tmux.Resize(60, 24));
  ASSERT_TRUE(tmux.WaitForWrapped("this one has 60 columns and 24 rows")) << PaneText(tmux.Rows());
  ASSERT_TRUE(tmux.Resize(80, 25));
  ASSERT_TRUE(tmux.WaitUntil(ShowsMainMenu)) << PaneText(tmux.Rows());
  ExpectMainMenu(tmux.Rows());

  tmux.Keys("Q");
  ASSERT_TRUE(tmux.WaitFor("feldor ended with status 0")) << PaneText(tmux.Rows());
}

// Alt+S clears the page, says how to come back and hands the terminal to the shell; the
// shell's own output shows, and after exit the main menu is drawn again and takes keys.
TEST(TerminalTmuxTest, AltSRunsTheShellAndExitComesBackToTheMenu) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  support::TempDir dir;
  TmuxPane tmux(dir / "tmux.socket");
  ASSERT_TRUE(StartFeldor(tmux, dir.path(), 80, 25, "SHELL=/bin/sh PS1='shell$ '"));
  ASSERT_TRUE(tmux.WaitUntil(ShowsMainMenu)) << PaneText(tmux.Rows());

  tmux.Keys("M-s");
  ASSERT_TRUE(tmux.WaitFor("type EXIT to return to \"FELDOR\"")) << PaneText(tmux.Rows());
  auto rows = tmux.Rows();
  EXPECT_EQ(TextAt(rows, 2, 25, 32), "type EXIT to return to \"FELDOR\"") << PaneText(rows);
  EXPECT_EQ(PaneText(rows).find("Cuts LARGE FILES"), std::string::npos)
      << "the page is cleared before the shell starts\n"
      << PaneText(rows);

  // The sum is worked out by the shell, so the text can only appear if the shell ran it.
  tmux.Keys("echo shell-says-$((6 * 7))");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("shell-says-42")) << PaneText(tmux.Rows());
  tmux.Keys("exit");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitUntil(ShowsMainMenu)) << PaneText(tmux.Rows());
  rows = tmux.Rows();
  ExpectMainMenu(rows);
  EXPECT_EQ(PaneText(rows).find("shell-says"), std::string::npos)
      << "the page is drawn again over the shell's output\n"
      << PaneText(rows);

  tmux.Keys("Q");
  ASSERT_TRUE(tmux.WaitFor("feldor ended with status 0")) << PaneText(tmux.Rows());
}

// The date line of the main menu for a moment of the local clock.
std::string DateLineAt(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return "Today is " + DateTimeText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                    local.tm_hour, local.tm_min, local.tm_sec);
}

// While the main menu waits, its date line shows the local time and moves on with it.
TEST(TerminalTmuxTest, TheMainMenuClockTicks) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  support::TempDir dir;
  TmuxPane tmux(dir / "tmux.socket");
  ASSERT_TRUE(StartFeldor(tmux, dir.path()));
  ASSERT_TRUE(tmux.WaitUntil(ShowsMainMenu)) << PaneText(tmux.Rows());

  // The line read must be the local time at some moment between the look before and after.
  auto shown_now = [&](std::string& line) {
    const std::time_t before = std::time(nullptr);
    auto rows = tmux.Rows();
    const std::time_t after = std::time(nullptr);
    const std::string first = DateLineAt(before);
    line = TextAt(rows, 8, 22, support::DecodeUtf8(first).size());
    for (std::time_t t = before - 1; t <= after; ++t) {
      if (line == DateLineAt(t)) return true;
    }
    return false;
  };
  std::string first;
  ASSERT_TRUE(shown_now(first)) << first << "\n" << PaneText(tmux.Rows());
  std::string later = first;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (later == first && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(shown_now(later)) << later << "\n" << PaneText(tmux.Rows());
  }
  EXPECT_NE(later, first) << "the clock stood still for five seconds";

  tmux.Keys("Q");
  ASSERT_TRUE(tmux.WaitFor("feldor ended with status 0")) << PaneText(tmux.Rows());
}

// Alt+S with a shell that cannot be started: the terminal gives the screen back, and the program
// shows the error-code screen for the statement that starts the shell.
TEST(TerminalTmuxTest, AShellThatCannotStartShowsTheErrorCodeScreen) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  support::TempDir dir;
  TmuxPane tmux(dir / "tmux.socket");
  const std::string command =
      "env SHELL=/no/such/shell TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout "
      "--foreground 120 '" +
      std::string(FELDOR_BINARY) + "'; echo \"feldor ended with status $?\"; exec sleep 60";
  ASSERT_TRUE(tmux.Start(dir.path(), 80, 25, command));
  ASSERT_TRUE(tmux.WaitFor("Cuts LARGE FILES into smaller pieces")) << PaneText(tmux.Rows());
  tmux.Keys("M-s");
  ASSERT_TRUE(tmux.WaitFor("The ERROR code was 53 and it occurred on Line # 120"))
      << PaneText(tmux.Rows());
}

}  // namespace
}  // namespace feldor
