// The result line on a real terminal (a tmux pane, 80x25): after a cut the main menu comes
// back with row 25 telling what was written, in the busy notice's colours; the line stays
// while the menu's clock ticks and goes with the next key, which gives row 25 back to the
// screen.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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

bool ShowsMainMenu(const PaneRows& rows) {
  return TextAt(rows, 6, 23, 36) == "Cuts LARGE FILES into smaller pieces";
}

std::string Row25(const PaneRows& rows) { return rows.size() >= 25 ? TextAt(rows, 25, 1, 80) : ""; }

TEST(ResultLineOnTheTerminal, ShownAfterACutUntilTheNextKey) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  support::TempDir dir;
  std::string source;
  for (int i = 1; i <= 6; ++i) source += "line" + std::to_string(i) + "\r\n";
  support::WriteFile(dir / "R.TXT", source);
  TmuxPane pane(dir / "tmux.socket");
  ASSERT_TRUE(pane.Start(
      dir.path(), 80, 25,
      "env -u FELDOR_LINE_ENDS TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 '" FELDOR_BINARY
      "'; sleep 60"));
  ASSERT_TRUE(pane.WaitUntil(ShowsMainMenu)) << PaneText(pane.Rows());
  EXPECT_EQ(Row25(pane.Rows()), "") << "row 25 of the main menu is blank before any operation";

  pane.Keys("N");
  ASSERT_TRUE(pane.WaitFor("Enter Source filename")) << PaneText(pane.Rows());
  pane.Type("R.TXT");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Enter Drive/Path to put the files")) << PaneText(pane.Rows());
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Cut into How Many Pieces?")) << PaneText(pane.Rows());
  pane.Type("3");
  pane.Keys("Enter");

  const std::string line = " Wrote 3 files -R.1 to -R.3, 42 bytes, 6 lines";
  ASSERT_TRUE(pane.WaitUntil([&](const PaneRows& rows) {
    return ShowsMainMenu(rows) && Row25(rows).rfind(line, 0) == 0;
  })) << PaneText(pane.Rows());
  // Blinking black on white across the whole row.
  const std::string attributes = pane.RowsWithAttributes();
  const std::size_t at = attributes.rfind("Wrote 3 files");
  ASSERT_NE(at, std::string::npos) << attributes;
  const std::size_t row_start = attributes.rfind('\n', at) + 1;
  const std::string before = attributes.substr(row_start, at - row_start);
  EXPECT_NE(before.find("\x1b[5m"), std::string::npos) << "no blink before the line: " << before;
  EXPECT_NE(before.find("47m"), std::string::npos) << "no white background: " << before;

  // The menu's clock goes on drawing; the line stays.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(Row25(pane.Rows()).rfind(line, 0), 0u) << PaneText(pane.Rows());

  // A key the main menu does nothing with takes the line away.
  pane.Keys("x");
  EXPECT_TRUE(pane.WaitUntil([](const PaneRows& rows) {
    return ShowsMainMenu(rows) && Row25(rows).empty();
  })) << PaneText(pane.Rows());
  EXPECT_EQ(support::ReadFile(dir / "-R.1") + support::ReadFile(dir / "-R.2") +
                support::ReadFile(dir / "-R.3"),
            source);
  pane.Keys("Q");
}

}  // namespace
}  // namespace feldor
