// The program on a real terminal (a tmux pane, 80x25) in the middle of a long cut: ended by
// SIGINT, SIGTERM or SIGHUP it gives the terminal back (modes, colours, cursor), ends with the
// signal's status and leaves pieces that together are an exact leading part of the source;
// stopped with Ctrl+Z and resumed with fg it draws its page again and finishes the cut; and a
// window resized while it cuts is drawn anew when the cut ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/param_name.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

#ifndef FELDOR_BINARY
#error "FELDOR_BINARY must name the feldor binary"
#endif

namespace feldor {
namespace {

using support::PaneRows;
using support::PaneShows;
using support::PaneText;
using support::TextAt;
using support::TmuxPane;

// Every line holds a lone LF, which the PC's line rules keep inside the line: such lines are
// copied one by one rather than as blocks of plain lines, so the cut of this source lasts a few
// seconds while its pieces still hold the source's very bytes.
constexpr std::string_view kLine = "\na\r\n";
constexpr std::int64_t kBlockLines = 1 << 18;
constexpr std::int64_t kLines = 192 * kBlockLines;
constexpr std::int64_t kSourceBytes = kLines * static_cast<std::int64_t>(kLine.size());

std::int64_t SizeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool ShowsMainMenu(const PaneRows& rows) {
  return TextAt(rows, 6, 23, 36) == "Cuts LARGE FILES into smaller pieces" &&
         TextAt(rows, 22, 20, 21) == "Q = Quit using FELDOR" &&
         TextAt(rows, 24, 7, 14) == "Your Choice: ↑";
}

class LongCut : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
    std::ofstream out(Source(), std::ios::binary);
    std::string block;
    for (std::int64_t i = 0; i < kBlockLines; ++i) block += kLine;
    for (std::int64_t done = 0; done < kLines; done += kBlockLines) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    out.close();
    ASSERT_TRUE(out) << "cannot write " << Source();
    ASSERT_EQ(SizeOf(Source()), kSourceBytes);
  }

  std::string Source() const { return work / "BIG.TXT"; }
  std::string Piece(std::int64_t k) const { return work / ("-BIG." + std::to_string(k)); }

  // Runs the program in a plain shell that keeps going after it: the terminal's modes are
  // saved before and after, the program's own process id and its exit status go to side files,
  // and the shell then reports the status on the terminal. The shell's traps keep it alive
  // through the signals sent to the terminal's foreground; its child gets them as usual.
  bool StartInShell(const TmuxPane& pane) const {
    const std::string script = side / "run.sh";
    auto at_side = [&](const std::string& name) { return "'" + side / name + "'"; };
    std::string text = "unset FELDOR_LINE_ENDS FELDOR_PRINTER NO_COLOR\n";
    text += "trap : INT TERM HUP\n";
    text += "stty -g > " + at_side("modes-before") + "\n";
    text += "sh -c 'echo $$ > \"$1\"; exec \"$2\"' sh " + at_side("pid") + " '" FELDOR_BINARY "'\n";
    text += "status=$?\n";
    text += "echo $status > " + at_side("status") + "\n";
    text += "stty -g > " + at_side("modes-after") + "\n";
    text += "echo \"feldor ended with status $status\"\n";
    text += "exec sleep 60\n";
    support::WriteFile(script, text);
    return pane.Start(work.path(), 80, 25,
                      "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 sh '" + script + "'");
  }

  // From the main menu: N, the source, the default destination and a count of pieces; returns
  // once the cut has written its first bytes.
  void StartCut(const TmuxPane& pane, const std::string& pieces) const {
    ASSERT_TRUE(pane.WaitUntil(ShowsMainMenu)) << PaneText(pane.Rows());
    pane.Keys("N");
    ASSERT_TRUE(pane.WaitFor("Enter Source filename")) << PaneText(pane.Rows());
    pane.Type("BIG.TXT");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("Enter Drive/Path to put the files")) << PaneText(pane.Rows());
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("Cut into How Many Pieces?")) << PaneText(pane.Rows());
    pane.Type(pieces);
    pane.Keys("Enter");
    ASSERT_TRUE(WaitForFile(Piece(1), 1)) << PaneText(pane.Rows());
  }

  // Waits up to twenty seconds for a file to hold at least `bytes` bytes.
  static bool WaitForFile(const std::string& path, std::int64_t bytes) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
      if (SizeOf(path) >= bytes) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::string SideFile(const std::string& name) const {
    return support::FileExists(side / name) ? support::ReadFile(side / name) : "";
  }

  // The bytes in the pieces so far.
  std::int64_t Written() const {
    std::int64_t total = 0;
    for (std::int64_t k = 1; SizeOf(Piece(k)) >= 0; ++k) total += SizeOf(Piece(k));
    return total;
  }

  // The pieces -BIG.1, -BIG.2, ... in order, once the program has stopped writing; nothing
  // else but the source may be there.
  std::vector<std::string> Pieces() const {
    std::vector<std::string> pieces;
    for (std::int64_t k = 1; support::FileExists(Piece(k)); ++k) pieces.push_back(Piece(k));
    EXPECT_EQ(support::ListFiles(work.path()).size(), pieces.size() + 1)
        << "files other than the source and pieces numbered from 1";
    return pieces;
  }

  // True when the pieces, one after the other, are the source's first bytes.
  ::testing::AssertionResult ArePrefixOfSource(const std::vector<std::string>& pieces) const {
    std::ifstream source(Source(), std::ios::binary);
    std::vector<char> want(1 << 20), got(1 << 20);
    std::int64_t at = 0;
    for (const std::string& piece : pieces) {
      std::ifstream in(piece, std::ios::binary);
      for (;;) {
        in.read(got.data(), static_cast<std::streamsize>(got.size()));
        const std::streamsize n = in.gcount();
        if (n == 0) break;
        source.read(want.data(), n);
        if (source.gcount() != n) {
          return ::testing::AssertionFailure() << piece << " goes past the source's end";
        }
        for (std::streamsize i = 0; i < n; ++i) {
          if (want[static_cast<std::size_t>(i)] != got[static_cast<std::size_t>(i)]) {
            return ::testing::AssertionFailure() << "the pieces differ from the source at byte "
                                                 << at + i << " (in " << piece << ")";
          }
        }
        at += n;
      }
    }
    return ::testing::AssertionSuccess() << at << " bytes as in the source";
  }

  // The shell's report, the terminal's modes as they were, the cursor shown and the colours
  // and attributes back to the terminal's own for what the shell writes.
  void ExpectTerminalGivenBack(const TmuxPane& pane, int status) const {
    const std::string report = "feldor ended with status " + std::to_string(status);
    ASSERT_TRUE(pane.WaitFor(report)) << PaneText(pane.Rows());
    EXPECT_EQ(SideFile("status"), std::to_string(status) + "\n");
    EXPECT_NE(SideFile("modes-before"), "");
    EXPECT_EQ(SideFile("modes-after"), SideFile("modes-before")) << "stty -g before and after";
    EXPECT_EQ(pane.Format("#{cursor_flag}"), "1") << "the cursor stays hidden";
    // What the pane's escapes set on the report's row before its text are the report's own
    // attributes: only the ones that turn something off may be there.
    const std::string screen = pane.RowsWithAttributes();
    const std::size_t report_at = screen.find(report);
    ASSERT_NE(report_at, std::string::npos) << screen;
    const std::size_t row_start = screen.rfind('\n', report_at) + 1;
    const std::string before = screen.substr(row_start, report_at - row_start);
    for (std::size_t at = before.find("\x1b["); at != std::string::npos;
         at = before.find("\x1b[", at + 2)) {
      const std::size_t end = before.find_first_not_of("0123456789;", at + 2);
      if (end == std::string::npos || before[end] != 'm') continue;
      const std::string params = before.substr(at + 2, end - at - 2);
      std::size_t start = 0;
      while (start <= params.size()) {
        std::size_t stop = params.find(';', start);
        if (stop == std::string::npos) stop = params.size();
        const std::string param = params.substr(start, stop - start);
        // 0 resets everything, 22 to 29 turn one attribute off, 39 and 49 are the terminal's
        // own colours.
        const int code = param.empty() ? 0 : std::stoi(param);
        EXPECT_TRUE(code == 0 || (code >= 22 && code <= 29) || code == 39 || code == 49)
            << "the shell writes with attribute " << code << " left on";
        start = stop + 1;
      }
    }
  }

  support::TempDir work;
  support::TempDir side;
};

struct SignalCase {
  const char* name;
  int signal;
  const char* key;  // typed on the terminal, or null: sent to the program's process
  int status;       // as the shell reports it
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalDuringCut : public LongCut, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringCut, GivesTheTerminalBackAndKeepsAnExactLeadingPart) {
  const SignalCase& c = GetParam();
  TmuxPane pane(side / "tmux.socket");
  ASSERT_TRUE(StartInShell(pane));
  ASSERT_NO_FATAL_FAILURE(StartCut(pane, "100"));
  // Two pieces done and a third begun, so that the order of the pieces is seen too.
  ASSERT_TRUE(WaitForFile(Piece(3), 1)) << PaneText(pane.Rows());
  if (c.key != nullptr) {
    pane.Keys(c.key);
  } else {
    const pid_t pid = static_cast<pid_t>(std::stol(SideFile("pid")));
    ASSERT_EQ(kill(pid, c.signal), 0);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectTerminalGivenBack(pane, c.status));

  const std::vector<std::string> pieces = Pieces();
  ASSERT_GE(pieces.size(), 3u);
  EXPECT_LT(Written(), kSourceBytes) << "the cut ended before the signal came";
  EXPECT_TRUE(ArePrefixOfSource(pieces));
  EXPECT_EQ(SizeOf(Source()), kSourceBytes);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringCut,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT, "C-c", 130},
                                           SignalCase{"Terminate", SIGTERM, nullptr, 143},
                                           SignalCase{"HangUp", SIGHUP, nullptr, 129}),
                         [](const ::testing::TestParamInfo<SignalCase>& param_info) {
                           return support::ParamName(param_info.param.name);
                         });

// Ctrl+Z stops the program in an interactive shell; fg draws the page again over what the shell
// wrote, the cut goes on to its end, and the program quits as usual.
TEST_F(LongCut, CtrlZThenFgDrawsThePageAgainAndTheCutFinishes) {
  TmuxPane pane(side / "tmux.socket");
  ASSERT_TRUE(pane.Start(work.path(), 80, 25,
                         "env -u FELDOR_LINE_ENDS -u NO_COLOR TERM=tmux-256color LANG=C.UTF-8 "
                         "LC_ALL=C.UTF-8 PS1='shell$ ' bash --norc --noprofile -i"));
  ASSERT_TRUE(pane.WaitFor("shell$")) << PaneText(pane.Rows());
  pane.Type("'" FELDOR_BINARY "'");
  pane.Keys("Enter");
  ASSERT_NO_FATAL_FAILURE(StartCut(pane, "3"));
  pane.Keys("C-z");
  ASSERT_TRUE(pane.WaitFor("Stopped")) << PaneText(pane.Rows());
  const std::int64_t stopped_at = Written();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Written(), stopped_at) << "the pieces grew while the program was stopped";
  EXPECT_LT(stopped_at, kSourceBytes) << "the cut ended before Ctrl+Z";

  pane.Type("fg");
  pane.Keys("Enter");
  // The page is back: the cut's own screen while it runs, the main menu once it is done.
  ASSERT_TRUE(pane.WaitUntil([](const PaneRows& rows) {
    return !PaneShows(rows, "Stopped") && !PaneShows(rows, "shell$") &&
           (PaneShows(rows, "Cut into How Many Pieces? [ENTER]=2 : 3") || ShowsMainMenu(rows));
  })) << PaneText(pane.Rows());
  ASSERT_TRUE(pane.WaitUntil(ShowsMainMenu, 30)) << PaneText(pane.Rows());
  const PaneRows rows = pane.Rows();
  EXPECT_FALSE(PaneShows(rows, "Stopped") || PaneShows(rows, "shell$")) << PaneText(rows);

  const std::vector<std::string> pieces = Pieces();
  EXPECT_EQ(pieces.size(), 3u);
  EXPECT_EQ(Written(), kSourceBytes);
  EXPECT_TRUE(ArePrefixOfSource(pieces));

  pane.Keys("Q");
  ASSERT_TRUE(pane.WaitFor("shell$")) << PaneText(pane.Rows());
  pane.Type("echo \"feldor ended with status $?\"");
  pane.Keys("Enter");
  EXPECT_TRUE(pane.WaitFor("feldor ended with status 0")) << PaneText(pane.Rows());
}

// A window made too small while the cut runs shows the request for a larger one as soon as the
// cut is done, and the whole main menu when it grows back.
TEST_F(LongCut, WindowResizedDuringTheCutIsDrawnAgainWhenTheCutEnds) {
  TmuxPane pane(side / "tmux.socket");
  ASSERT_TRUE(StartInShell(pane));
  ASSERT_NO_FATAL_FAILURE(StartCut(pane, "3"));
  ASSERT_TRUE(pane.Resize(70, 20));
  EXPECT_LT(Written(), kSourceBytes) << "the cut ended before the window was resized";
  ASSERT_TRUE(pane.WaitFor("70 columns and 20 rows. Please make the window larger.", 30))
      << PaneText(pane.Rows());
  const std::vector<std::string> pieces = Pieces();
  EXPECT_EQ(Written(), kSourceBytes);
  EXPECT_TRUE(ArePrefixOfSource(pieces));

  ASSERT_TRUE(pane.Resize(80, 25));
  ASSERT_TRUE(pane.WaitUntil(ShowsMainMenu)) << PaneText(pane.Rows());
  const PaneRows rows = pane.Rows();
  EXPECT_EQ(TextAt(rows, 2, 19, 1), "╔") << PaneText(rows);
  EXPECT_EQ(TextAt(rows, 9, 62, 1), "╝") << PaneText(rows);
  EXPECT_FALSE(PaneShows(rows, "Please make the window larger")) << PaneText(rows);

  pane.Keys("Q");
  ExpectTerminalGivenBack(pane, 0);
}

}  // namespace
}  // namespace feldor
