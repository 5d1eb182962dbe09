#include "console/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

#include "console/terminal_caps.h"
#include "console/terminal_cells.h"
#include "console/terminal_keys.h"

namespace feldor {
namespace {

// How long an Esc waits for the rest of a key (Alt+letter arrives as Esc and the letter).
constexpr int kEscDelayMs = 25;

// ---- Giving the terminal back from a signal handler -------------------------------------
//
// A handler may only write bytes and set the terminal's modes, so everything it sends is
// prepared beforehand: two buffers, the one in use named by an index that flips atomically.

struct RestoreBytes {
  char bytes[512];
  std::size_t size = 0;
};

RestoreBytes g_restore[2];
volatile sig_atomic_t g_restore_index = 0;
// Set while curses owns the terminal (not while a subshell runs, nor after the program let go).
volatile sig_atomic_t g_terminal_taken = 0;
termios g_original_modes;
bool g_have_original_modes = false;

constexpr int kDeadlySignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGBUS, SIGFPE,  SIGILL, SIGABRT};
struct sigaction g_previous[NSIG];

void PrepareRestore(const std::string& bytes) {
  const int next = 1 - g_restore_index;
  RestoreBytes& r = g_restore[next];
  r.size = std::min(bytes.size(), sizeof r.bytes);
  std::memcpy(r.bytes, bytes.data(), r.size);
  g_restore_index = next;
}

void WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

bool IsFault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

extern "C" void OnDeadlySignal(int sig, siginfo_t* info, void*) {
  const int saved_errno = errno;
  if (g_terminal_taken) {
    g_terminal_taken = 0;
    const RestoreBytes& r = g_restore[g_restore_index];
    WriteAll(r.bytes, r.size);
    if (g_have_original_modes) tcsetattr(STDOUT_FILENO, TCSANOW, &g_original_modes);
  }
  // Interrupts end the program the ordinary way; a crash goes on to whoever handled it before
  // (a sanitizer's report, or the default core dump).
  if (IsFault(sig) || sig == SIGABRT) {
    sigaction(sig, &g_previous[sig], nullptr);
  } else {
    signal(sig, SIG_DFL);
  }
  // A real fault happens again when the handler returns, now with the previous action; a
  // signal that was sent has to be sent again.
  if (!(IsFault(sig) && info != nullptr && info->si_code > 0)) raise(sig);
  errno = saved_errno;
}

void InstallSignalHandlers(const bool (&ignored)[NSIG]) {
  struct sigaction sa {};
  sa.sa_sigaction = OnDeadlySignal;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  for (int sig : kDeadlySignals) {
    // A signal the user chose to ignore (nohup, a background job) stays ignored.
    if (ignored[sig]) continue;
    sigaction(sig, &sa, &g_previous[sig]);
  }
}

// ---- The console --------------------------------------------------------------------------

class TerminalConsole;
TerminalConsole* g_open_console = nullptr;
void LetGoAtExit();

class TerminalConsole final : public Console {
 public:
  TerminalConsole() = default;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;
  ~TerminalConsole() override;

  bool Open(std::string& error);

  void Present() override;
  bool PresentDue() override;
  void ShowProgress(const std::string& line) override;
  void ShowResult(const std::string& line) override;
  Key PollKey() override;
  Key WaitKey() override;
  Key WaitKeyUntil(TimePoint deadline) override;
  void Tone(int frequency, int ticks) override;
  TimePoint Now() override { return Clock::now(); }
  void Pause(std::chrono::milliseconds duration) override;
  int RunShell() override;
  bool IsMonochrome() override { return monochrome_; }
  void Finish() override;

  // Ends curses mode with the cursor on the row below the page (an exit that skipped Finish).
  void LetGoBelowPage();

 private:
  // Reads what the keyboard sends within `timeout_ms` (-1: no limit) as one burst and queues
  // its keys; false when nothing came in time.
  bool ReadBurst(int timeout_ms);
  Key TakeQueued();
  void OnResize();
  // Forgets what the terminal shows and sends every cell again (after a resize or the shell).
  void RedrawAll();
  // Draws the screen now, whenever the last picture was drawn.
  void PresentNow();
  void DrawPage();
  void DrawTooSmall();
  void DrawCell(int index, const Cell& cell);
  // The cell to show at `index`: the screen's, or the result line's on row 25.
  Cell CellToShow(int index) const;
  void SetUpColours();
  short PairOf(const CellLook& look) const;
  // Hands the terminal over with the cursor at (row, col), counted from 1.
  void LetGo(int row, int col);
  void TakeBack();
  void UpdateRestoreBytes();
  int PageRows() const { return std::min(LINES, kRows); }

  SCREEN* curses_ = nullptr;
  bool taken_ = false;  // curses mode is on
  bool unicode_ = false;
  bool monochrome_ = false;
  TerminalColours colours_ = TerminalColours::kNone;
  bool spare_pairs_ = true;  // the terminal has a colour pair for each combination
  bool too_small_ = false;
  bool notice_shown_ = false;

  std::deque<Key> queued_;
  std::array<Cell, kRows * kCols> shown_{};
  bool shown_valid_ = false;
  std::uint64_t shown_version_ = 0;
  int shown_row_ = 0;
  int shown_col_ = 0;
  bool shown_cursor_ = false;
  // Operations that present as they go (a count, a print) are drawn this often at most.
  std::chrono::steady_clock::time_point next_present_{};
  // The keyboard is looked at this often at most by a poll that finds nothing queued.
  std::chrono::steady_clock::time_point next_poll_{};
  // The last time a key was waited for: the progress line is for work that runs on its own.
  std::chrono::steady_clock::time_point last_wait_{};
  bool progress_shown_ = false;
  // The result line over row 25 until the next key, or empty.
  std::string result_line_;
};

TerminalConsole::~TerminalConsole() {
  if (taken_) LetGoBelowPage();
  if (curses_ != nullptr) delscreen(curses_);
  if (g_open_console == this) g_open_console = nullptr;
}

bool TerminalConsole::Open(std::string& error) {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  unicode_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

  bool ignored[NSIG] = {};
  for (int sig : kDeadlySignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0) ignored[sig] = old.sa_handler == SIG_IGN;
  }
  g_have_original_modes = tcgetattr(STDOUT_FILENO, &g_original_modes) == 0;

  curses_ = newterm(nullptr, stdout, stdin);
  if (curses_ == nullptr) {
    const char* term = std::getenv("TERM");
    error = term == nullptr || *term == '\0'
                ? std::string("the terminal type is not set (TERM)")
                : std::string("the terminal type \"") + term + "\" is not known here";
    return false;
  }
  KeepMainScreen();
  if (!TerminalCanAddressCursor()) {
    endwin();
    const char* term = std::getenv("TERM");
    error = std::string("the terminal \"") + (term == nullptr ? "" : term) +
            "\" cannot place its cursor; a full-screen terminal is needed";
    return false;
  }
  taken_ = true;
  g_terminal_taken = 1;
  set_escdelay(kEscDelayMs);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);

  const char* no_color = std::getenv("NO_COLOR");
  monochrome_ = !has_colors() || (no_color != nullptr && *no_color != '\0');
  if (!monochrome_) SetUpColours();

  InstallSignalHandlers(ignored);
  g_open_console = this;
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(LetGoAtExit);
    at_exit_registered = true;
  }
  too_small_ = LINES < kRows || COLS < kCols;
  UpdateRestoreBytes();
  return true;
}

void TerminalConsole::SetUpColours() {
  if (start_color() == ERR) {
    monochrome_ = true;
    return;
  }
  // The terminal's own colours stay the background of everything outside the page, and
  // curses then leaves the bottom line alone when it lets go.
  use_default_colors();
  colours_ = COLORS >= 16 && COLOR_PAIRS > 16 * 8 ? TerminalColours::k16 : TerminalColours::k8;
  const int foregrounds = colours_ == TerminalColours::k16 ? 16 : 8;
  spare_pairs_ = COLOR_PAIRS > foregrounds * 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      CellLook look;
      look.foreground = fg;
      look.background = bg;
      short pair = PairOf(look);
      if (pair != 0) init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
    }
  }
}

short TerminalConsole::PairOf(const CellLook& look) const {
  const int foregrounds = colours_ == TerminalColours::k16 ? 16 : 8;
  if (spare_pairs_) return static_cast<short>(1 + look.background * foregrounds + look.foreground);
  // Only 64 pairs, the first fixed to the terminal's own colours: white on black takes it.
  return static_cast<short>(look.background * 8 + (look.foreground ^ 7));
}

void TerminalConsole::UpdateRestoreBytes() {
  // The prompt of the shell comes back on the line below the page.
  PrepareRestore(TerminalResetSequence() + TerminalCursorAt(PageRows() - 1, 0) + "\r\n");
}

void TerminalConsole::DrawCell(int index, const Cell& cell) {
  const CellLook look = LookOfCell(cell, colours_);
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.blink) attrs |= A_BLINK;
  if (look.reverse) attrs |= A_REVERSE;
  const short pair = colours_ == TerminalColours::kNone ? 0 : PairOf(look);
  wchar_t text[2] = {static_cast<wchar_t>(TerminalGlyphOfCell(cell, unicode_)), L'\0'};
  cchar_t c;
  setcchar(&c, text, attrs, pair, nullptr);
  // Writing the bottom-right cell reports an error (the cursor cannot move past it), yet the
  // character is placed.
  mvwadd_wch(stdscr, index / kCols, index % kCols, &c);
}

void TerminalConsole::DrawPage() {
  const Screen& s = screen_;
  const bool cursor_moved =
      s.row() != shown_row_ || s.col() != shown_col_ || s.cursor_visible() != shown_cursor_;
  if (shown_valid_ && s.version() == shown_version_ && !cursor_moved) return;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const int index = (row - 1) * kCols + (col - 1);
      const Cell cell = CellToShow(index);
      if (shown_valid_ && shown_[index] == cell) continue;
      // The right half of a wide character comes with its left half; drawing into it would
      // take the character away again.
      if (cell.ch != Cell::kWideTail || !unicode_) DrawCell(index, cell);
      shown_[index] = cell;
    }
  }
  shown_valid_ = true;
  shown_version_ = s.version();
  shown_row_ = s.row();
  shown_col_ = s.col();
  shown_cursor_ = s.cursor_visible();
  wmove(stdscr, shown_row_ - 1, shown_col_ - 1);
  curs_set(shown_cursor_ ? 1 : 0);
  wrefresh(stdscr);
}

void TerminalConsole::DrawTooSmall() {
  const std::string text =
      "FELDOR needs a window of at least 80 columns and 25 rows; this one has " +
      std::to_string(COLS) + " columns and " + std::to_string(LINES) +
      " rows. Please make the window larger.";
  werase(stdscr);
  // Word-wrapped to the window's width.
  const int width = std::max(COLS, 1);
  int row = 0;
  std::size_t pos = 0;
  while (pos < text.size() && row < LINES) {
    std::size_t end = std::min(text.size(), pos + static_cast<std::size_t>(width));
    if (end < text.size()) {
      std::size_t space = text.rfind(' ', end);
      if (space != std::string::npos && space > pos) end = space;
    }
    mvwaddnstr(stdscr, row++, 0, text.c_str() + pos, static_cast<int>(end - pos));
    pos = end;
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  curs_set(0);
  wrefresh(stdscr);
  notice_shown_ = true;
}

bool TerminalConsole::PresentDue() { return std::chrono::steady_clock::now() >= next_present_; }

void TerminalConsole::Present() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_present_) return;
  next_present_ = now + std::chrono::milliseconds(33);
  PresentNow();
}

// Blinking black on white, the colours of the program's busy notices.
constexpr Cell kLineOverRow25{' ', 16, 7};

Cell TerminalConsole::CellToShow(int index) const {
  const int row = index / kCols + 1;
  const int col = index % kCols + 1;
  if (row != kRows || result_line_.empty()) return screen_.at(row, col);
  Cell cell = kLineOverRow25;
  if (static_cast<std::size_t>(col - 1) < result_line_.size()) {
    cell.ch = static_cast<std::uint8_t>(result_line_[static_cast<std::size_t>(col - 1)]);
  }
  return cell;
}

void TerminalConsole::ShowResult(const std::string& line) {
  result_line_ = line;
  // The next drawing looks at every cell again, row 25 with the line.
  shown_version_ = ~std::uint64_t{0};
}

void TerminalConsole::ShowProgress(const std::string& line) {
  if (!taken_ || too_small_) return;
  const auto now = std::chrono::steady_clock::now();
  if (line.empty()) {
    if (!progress_shown_) return;
    progress_shown_ = false;
    // Row 25 as the screen holds it comes back with the next drawing.
    shown_version_ = ~std::uint64_t{0};
    PresentNow();
    return;
  }
  if (now - last_wait_ < std::chrono::seconds(1)) return;
  PresentNow();
  for (int col = 0; col < kCols; ++col) {
    Cell cell = kLineOverRow25;
    if (static_cast<std::size_t>(col) < line.size()) {
      cell.ch = static_cast<unsigned char>(line[static_cast<std::size_t>(col)]);
    }
    const int index = (kRows - 1) * kCols + col;
    DrawCell(index, cell);
    shown_[index] = cell;
  }
  progress_shown_ = true;
  wmove(stdscr, shown_row_ - 1, shown_col_ - 1);
  wrefresh(stdscr);
}

void TerminalConsole::PresentNow() {
  if (!taken_) return;
  if (too_small_) {
    if (!notice_shown_) DrawTooSmall();
    return;
  }
  DrawPage();
}

void TerminalConsole::RedrawAll() {
  too_small_ = LINES < kRows || COLS < kCols;
  werase(stdscr);
  clearok(curscr, TRUE);
  shown_valid_ = false;
  notice_shown_ = false;
  UpdateRestoreBytes();
  PresentNow();
}

void TerminalConsole::OnResize() {
  // Curses has already taken the new size.
  RedrawAll();
}

bool TerminalConsole::ReadBurst(int timeout_ms) {
  std::vector<TerminalInput> burst;
  bool any = false;
  auto take = [&](int rc, wint_t wc) {
    if (rc == KEY_CODE_YES && wc == KEY_RESIZE) {
      OnResize();
      return;
    }
    burst.push_back(TerminalInput{rc == KEY_CODE_YES, static_cast<std::uint32_t>(wc)});
  };
  wint_t wc = 0;
  wtimeout(stdscr, timeout_ms);
  int rc = wget_wch(stdscr, &wc);
  if (rc == ERR) return false;
  any = true;
  take(rc, wc);
  // Whatever arrived with the first report belongs to the same key press (an escape sequence,
  // Esc and a letter for Alt), or was typed ahead; both are decoded together.
  wtimeout(stdscr, 0);
  while ((rc = wget_wch(stdscr, &wc)) != ERR) take(rc, wc);
  // Keys typed while the page cannot be seen are not acted upon.
  if (too_small_) return any;
  for (Key& k : DecodeTerminalKeys(burst)) queued_.push_back(std::move(k));
  return any;
}

Key TerminalConsole::TakeQueued() {
  Key k = std::move(queued_.front());
  queued_.pop_front();
  if (!result_line_.empty()) {
    // The line was for this key to take away; row 25 as the screen holds it comes back with
    // the next drawing.
    result_line_.clear();
    shown_version_ = ~std::uint64_t{0};
  }
  return k;
}

Key TerminalConsole::PollKey() {
  if (!taken_) return keys::kNone;
  Present();
  if (queued_.empty()) {
    // A loop that polls for every line it handles would otherwise make a system call a line;
    // a key is still seen within a millisecond.
    const auto now = std::chrono::steady_clock::now();
    if (now < next_poll_) return keys::kNone;
    next_poll_ = now + std::chrono::milliseconds(1);
    ReadBurst(0);
  }
  return queued_.empty() ? keys::kNone : TakeQueued();
}

Key TerminalConsole::WaitKey() {
  if (!taken_) return keys::kNone;
  for (;;) {
    last_wait_ = std::chrono::steady_clock::now();
    PresentNow();
    if (!queued_.empty()) return TakeQueued();
    ReadBurst(-1);
  }
}

Key TerminalConsole::WaitKeyUntil(TimePoint deadline) {
  if (!taken_) return keys::kNone;
  for (;;) {
    last_wait_ = std::chrono::steady_clock::now();
    PresentNow();
    if (!queued_.empty()) return TakeQueued();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return keys::kNone;
    // A long wait is cut into hours, so that the clock is looked at again now and then.
    ReadBurst(static_cast<int>(std::min<std::int64_t>(left.count(), 3'600'000)));
  }
}

void TerminalConsole::Pause(std::chrono::milliseconds duration) {
  if (!taken_) return;
  // The pause runs on the steady clock, so setting the wall clock does not stretch it. Keys
  // typed meanwhile are kept for later reads; a resized window is redrawn at once.
  const auto end = std::chrono::steady_clock::now() + duration;
  for (;;) {
    PresentNow();
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    ReadBurst(static_cast<int>(std::min<std::int64_t>(left.count(), 3'600'000)));
  }
}

void TerminalConsole::Tone(int, int) {
  if (!taken_) return;
  // The notice that goes with the tone is on screen when it sounds.
  PresentNow();
  beep();
}

void TerminalConsole::LetGo(int row, int col) {
  g_terminal_taken = 0;
  endwin();
  std::fflush(stdout);
  // Curses leaves its cursor on the bottom line; the next program's output starts where the
  // page had its cursor.
  const std::string at = TerminalCursorAt(std::min(row, LINES) - 1, std::min(col, COLS) - 1);
  WriteAll(at.data(), at.size());
  taken_ = false;
}

void TerminalConsole::LetGoBelowPage() {
  LetGo(PageRows(), 1);
  WriteAll("\r\n", 2);
}

void TerminalConsole::TakeBack() {
  // A shell that left its job-control group in charge of the terminal would stop this program
  // at its first write; take the terminal's foreground back first.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  tcsetpgrp(STDOUT_FILENO, getpgrp());
  sigprocmask(SIG_SETMASK, &old, nullptr);

  taken_ = true;
  g_terminal_taken = 1;
  // The window may have changed size while the shell had it.
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS)) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  // The first refresh after endwin (Present always refreshes here) puts the terminal back into
  // the program's modes; the shell drew over everything, so every cell goes out again.
  RedrawAll();
}

int TerminalConsole::RunShell() {
  if (!taken_) return 0;
  PresentNow();
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || *shell == '\0') shell = "/bin/sh";

  LetGo(screen_.row(), screen_.col());

  // Like system(): Ctrl+C and Ctrl+\ belong to the shell while it runs.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  int failure = 0;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    failure = errno;
  } else if (const pid_t child = fork(); child < 0) {
    failure = errno;
    close(report[0]);
    close(report[1]);
  } else if (child == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    close(report[0]);
    execlp(shell, shell, static_cast<char*>(nullptr));
    // Tell the parent why the shell did not start.
    const int err = errno;
    if (write(report[1], &err, sizeof err) < 0) _exit(127);
    _exit(127);
  } else {
    close(report[1]);
    // The pipe closes unread when the shell starts, or carries the errno when it could not.
    int err = 0;
    ssize_t n;
    do {
      n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof err)) failure = err;
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  TakeBack();
  return failure;
}

void TerminalConsole::Finish() {
  if (!taken_) return;
  PresentNow();
  LetGo(screen_.row(), screen_.col());
}

void LetGoAtExit() {
  if (g_open_console != nullptr && g_terminal_taken) g_open_console->LetGoBelowPage();
}

}  // namespace

std::unique_ptr<Console> OpenTerminalConsole(std::string& error) {
  auto console = std::make_unique<TerminalConsole>();
  if (!console->Open(error)) return nullptr;
  return console;
}

}  // namespace feldor
