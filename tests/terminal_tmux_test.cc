// The real program on a real terminal: feldor runs in a detached tmux session (80x25 unless a
// test says otherwise), keys go in through tmux, and the pane's text is read back. These are
// the tests that see the curses backend draw code page 437 as Unicode, decode Alt keys from
// the terminal, wait in a window too small for the page and redraw it when the window grows,
// hand the terminal to a shell and take it back, tick the clock, and leave its last screen
// behind when it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/date_time_line.h"
#include "support/temp_dir.h"

#ifndef FELDOR_BINARY
#error "FELDOR_BINARY must name the feldor binary"
#endif

extern char** environ;

namespace feldor {
namespace {

struct Outcome {
  int status = -1;  // 127 when the program could not be started
  std::string out;
};

// Runs a program with arguments (no shell in between) and collects its standard output. The
// first tmux command starts the tmux server, which keeps the standard output it was given:
// commands that start it must not capture, or the pipe would never reach its end.
Outcome RunCommand(const std::vector<std::string>& argv, bool capture = true) {
  Outcome result;
  // Close-on-exec, so that only the copy on standard output reaches the child.
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    result.status = 127;
    return result;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The code points of a UTF-8 text, so that columns count characters, not bytes.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string Encode(const std::u32string& s) {
  std::string out;
  for (char32_t cp : s) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

class TmuxSession {
 public:
  explicit TmuxSession(std::string socket) : socket_(std::move(socket)) {}
  ~TmuxSession() { Tmux({"kill-server"}, false); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  Outcome Tmux(std::vector<std::string> args, bool capture = true) const {
    std::vector<std::string> argv = {"tmux", "-u", "-f", "/dev/null", "-S", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, capture);
  }

  // The pane's 25 rows, each as code points (missing rows are empty).
  std::vector<std::u32string> Rows() const {
    std::vector<std::u32string> rows;
    const std::string text = Tmux({"capture-pane", "-p", "-t", "feldor"}).out;
    std::size_t start = 0;
    while (start <= text.size() && rows.size() < 25) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      rows.push_back(Decode(text.substr(start, end - start)));
      start = end + 1;
    }
    rows.resize(25);
    return rows;
  }

  // Waits up to ten seconds for the pane's rows to satisfy `done`.
  bool WaitUntil(const std::function<bool(const std::vector<std::u32string>&)>& done) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
      if (done(Rows())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Waits up to ten seconds for a text to show anywhere in the pane.
  bool WaitFor(const std::string& text) const {
    const std::u32string wanted = Decode(text);
    return WaitUntil([&](const std::vector<std::u32string>& rows) {
      for (const auto& row : rows) {
        if (row.find(wanted) != std::u32string::npos) return true;
      }
      return false;
    });
  }

  // Waits up to ten seconds for a text that may be wrapped over rows: the rows are read as one
  // text, each row's trailing blanks dropped and one space between rows.
  bool WaitForWrapped(const std::string& text) const {
    const std::u32string wanted = Decode(text);
    return WaitUntil([&](const std::vector<std::u32string>& rows) {
      std::u32string joined;
      for (std::u32string row : rows) {
        while (!row.empty() && row.back() == U' ') row.pop_back();
        if (row.empty()) continue;
        if (!joined.empty()) joined += U' ';
        joined += row;
      }
      return joined.find(wanted) != std::u32string::npos;
    });
  }

  // Starts feldor in a new session of `width` x `height` in `dir`, with `env` (NAME=value
  // words) added to its environment. The shell goes on after feldor and reports its status
  // where the cursor was left. The time limits end everything should the test be killed before
  // it can stop the server.
  bool StartFeldor(const std::string& dir, int width = 80, int height = 25,
                   const std::string& env = "") const {
    const std::string command = "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " + env +
                                " timeout --foreground 50 '" + std::string(FELDOR_BINARY) +
                                "'; echo \"feldor ended with status $?\"; exec sleep 60";
    return Tmux({"new-session", "-d", "-s", "feldor", "-x", std::to_string(width), "-y",
                 std::to_string(height), "-c", dir, command},
                false)
               .status == 0;
  }

  // The pane's size as tmux reports it, "80x25".
  std::string Size() const {
    return Tmux({"display-message", "-p", "-t", "feldor", "#{pane_width}x#{pane_height}"}).out;
  }
  bool Resize(int width, int height) const {
    return Tmux({"resize-window", "-t", "feldor", "-x", std::to_string(width), "-y",
                 std::to_string(height)})
               .status == 0;
  }

  void Keys(const std::string& key) const { Tmux({"send-keys", "-t", "feldor", key}); }

 private:
  std::string socket_;
};

// The text at (row, col), both counted from 1, `length` characters long.
std::string At(const std::vector<std::u32string>& rows, int row, int col, std::size_t length) {
  const std::u32string& r = rows[static_cast<std::size_t>(row - 1)];
  const auto from = static_cast<std::size_t>(col - 1);
  if (from >= r.size()) return {};
  return Encode(r.substr(from, length));
}

std::string PaneText(const std::vector<std::u32string>& rows) {
  std::string out;
  for (const auto& r : rows) out += Encode(r) + "\n";
  return out;
}

TEST(TerminalTmuxTest, MainMenuOnAnEightyByTwentyFiveTerminalThenQuit) {
  if (RunCommand({"tmux", "-V"}).status == 127) GTEST_SKIP() << "tmux is not installed";
  support::TempDir dir;
  TmuxSession tmux(dir / "tmux.socket");
  ASSERT_TRUE(tmux.StartFeldor(dir.path()));
  ASSERT_EQ(tmux.Size(), "80x25\n");

  ASSERT_TRUE(tmux.WaitFor("Cuts LARGE FILES into smaller pieces")) << PaneText(tmux.Rows());
  auto rows = tmux.Rows();
  EXPECT_EQ(At(rows, 2, 19, 1), "╔") << PaneText(rows);
  std::string double_rule;
  for (int i = 0; i < 42; ++i) double_rule += "═";
  EXPECT_EQ(At(rows, 2, 20, 42), double_rule);
  EXPECT_EQ(At(rows, 2, 62, 1), "╗");
  EXPECT_EQ(At(rows, 3, 19, 1), "║");
  EXPECT_EQ(At(rows, 3, 36, 8), "\"FELDOR\"");
  EXPECT_EQ(At(rows, 6, 23, 36), "Cuts LARGE FILES into smaller pieces");
  EXPECT_EQ(At(rows, 7, 19, 1), "╠");
  EXPECT_EQ(At(rows, 7, 62, 1), "╣");
  EXPECT_EQ(At(rows, 8, 22, 9), "Today is ");
  EXPECT_EQ(At(rows, 9, 19, 1), "╚");
  EXPECT_EQ(At(rows, 9, 62, 1), "╝");
  EXPECT_EQ(At(rows, 22, 20, 21), "Q = Quit using FELDOR");
  EXPECT_EQ(At(rows, 24, 7, 14), "Your Choice: ↑");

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
  EXPECT_EQ(At(rows, 12, 2, 39), "I hope you found \"FELDOR\" to be useful.") << PaneText(rows);
  EXPECT_EQ(At(rows, 16, 15, 1), "╔") << PaneText(rows);
  EXPECT_EQ(At(rows, 18, 66, 1), "╝") << PaneText(rows);
  EXPECT_EQ(At(rows, 23, 1, 26), "feldor ended with status 0") << PaneText(rows);
  EXPECT_EQ(tmux.Tmux({"display-message", "-p", "-t", "feldor", "#{pane_current_command}"}).out,
            "sleep\n");
}

// The main menu's rows that show it is drawn whole.
void ExpectMainMenu(const std::vector<std::u32string>& rows) {
  EXPECT_EQ(At(rows, 2, 19, 1), "╔") << PaneText(rows);
  EXPECT_EQ(At(rows, 6, 23, 36), "Cuts LARGE FILES into smaller pieces") << PaneText(rows);
  EXPECT_EQ(At(rows, 9, 62, 1), "╝") << PaneText(rows);
  EXPECT_EQ(At(rows, 22, 20, 21), "Q = Quit using FELDOR") << PaneText(rows);
  EXPECT_EQ(At(rows, 24, 7, 14), "Your Choice: ↑") << PaneText(rows);
}

bool ShowsMainMenu(const std::vector<std::u32string>& rows) {
  return At(rows, 6, 23, 36) == "Cuts LARGE FILES into smaller pieces" &&
         At(rows, 24, 7, 14) == "Your Choice: ↑";
}

// A window too small for the page shows what the program needs and acts on no key; when the
// window grows to 80x25 the page is drawn, and a window that shrinks later gets the notice
// again and the whole page back when it grows.
TEST(TerminalTmuxTest, TooSmallWindowWaitsForTheWindowToGrow) {
  if (RunCommand({"tmux", "-V"}).status == 127) GTEST_SKIP() << "tmux is not installed";
  support::TempDir dir;
  TmuxSession tmux(dir / "tmux.socket");
  ASSERT_TRUE(tmux.StartFeldor(dir.path(), 70, 20));
  ASSERT_EQ(tmux.Size(), "70x20\n");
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
  if (RunCommand({"tmux", "-V"}).status == 127) GTEST_SKIP() << "tmux is not installed";
  support::TempDir dir;
  TmuxSession tmux(dir / "tmux.socket");
  ASSERT_TRUE(tmux.StartFeldor(dir.path(), 80, 25, "SHELL=/bin/sh PS1='shell$ '"));
  ASSERT_TRUE(tmux.WaitUntil(ShowsMainMenu)) << PaneText(tmux.Rows());

  tmux.Keys("M-s");
  ASSERT_TRUE(tmux.WaitFor("type EXIT to return to \"FELDOR\"")) << PaneText(tmux.Rows());
  auto rows = tmux.Rows();
  EXPECT_EQ(At(rows, 2, 25, 32), "type EXIT to return to \"FELDOR\"") << PaneText(rows);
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
  if (RunCommand({"tmux", "-V"}).status == 127) GTEST_SKIP() << "tmux is not installed";
  support::TempDir dir;
  TmuxSession tmux(dir / "tmux.socket");
  ASSERT_TRUE(tmux.StartFeldor(dir.path()));
  ASSERT_TRUE(tmux.WaitUntil(ShowsMainMenu)) << PaneText(tmux.Rows());

  // The line read must be the local time at some moment between the look before and after.
  auto shown_now = [&](std::string& line) {
    const std::time_t before = std::time(nullptr);
    auto rows = tmux.Rows();
    const std::time_t after = std::time(nullptr);
    const std::string first = DateLineAt(before);
    line = At(rows, 8, 22, Decode(first).size());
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
  if (RunCommand({"tmux", "-V"}).status == 127) GTEST_SKIP() << "tmux is not installed";
  support::TempDir dir;
  TmuxSession tmux(dir / "tmux.socket");
  const std::string command =
      "env SHELL=/no/such/shell TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout "
      "--foreground 120 '" +
      std::string(FELDOR_BINARY) + "'; echo \"feldor ended with status $?\"; exec sleep 60";
  ASSERT_EQ(tmux.Tmux({"new-session", "-d", "-s", "feldor", "-x", "80", "-y", "25", "-c",
                       dir.path(), command},
                      false)
                .status,
            0);
  ASSERT_TRUE(tmux.WaitFor("Cuts LARGE FILES into smaller pieces")) << PaneText(tmux.Rows());
  tmux.Keys("M-s");
  ASSERT_TRUE(tmux.WaitFor("The ERROR code was 53 and it occurred on Line # 120"))
      << PaneText(tmux.Rows());
}

}  // namespace
}  // namespace feldor
