#include "console/terminal_caps.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace feldor {
namespace {

// tigetstr's answer for a string capability, or null when the terminal lacks it.
char* Capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;
  return s;
}

// The bytes of a capability without its padding marks ("$<5>"): they tell tputs to wait, and
// the console writes these sequences itself, where a terminal would show them as text.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end != '\0' && *end != '>') ++end;
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

void Append(std::string& out, const char* name) {
  if (const char* s = Capability(name)) out += WithoutPadding(s);
}

}  // namespace

void KeepMainScreen() {
  char* enter = Capability("smcup");
  char* leave = Capability("rmcup");
  if (enter != nullptr && *enter != '\0') {
    // Curses has prepared the switch to the alternate screen and sends it with its first
    // output: let that go out now, then switch straight back.
    wrefresh(stdscr);
    if (leave != nullptr) {
      const std::string back = WithoutPadding(leave);
      std::fflush(stdout);
      for (std::size_t done = 0; done < back.size();) {
        ssize_t n = ::write(STDOUT_FILENO, back.data() + done, back.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
    }
    // The main screen still shows what was there before; the next refresh clears it.
    clearok(curscr, TRUE);
  }
  // Curses sends these from its in-memory terminal description whenever it lets go of the
  // terminal or takes it back; emptying them there keeps it on the main screen for good.
  if (enter != nullptr) enter[0] = '\0';
  if (leave != nullptr) leave[0] = '\0';
}

bool TerminalCanAddressCursor() { return Capability("cup") != nullptr; }

std::string TerminalCursorAt(int row, int col) {
  const char* cup = Capability("cup");
  if (cup == nullptr) return {};
  const char* s = tiparm(cup, row, col);
  return s == nullptr ? std::string() : WithoutPadding(s);
}

std::string TerminalResetSequence() {
  std::string out;
  Append(out, "sgr0");
  Append(out, "op");
  Append(out, "cnorm");
  Append(out, "rmkx");
  return out;
}

}  // namespace feldor
