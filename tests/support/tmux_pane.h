// A real terminal for tests: one tmux pane in a detached session on a server of its own
// (its socket in a test's directory), running a shell command, typed into with send-keys and
// read back with capture-pane. The server is stopped when the TmuxPane goes. Tests that run
// the program on a terminal may use it; they skip when tmux is not installed.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/run_command.h"

namespace feldor::support {

// The code points of a UTF-8 text, so that columns count characters, not bytes.
inline std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

inline std::string EncodeUtf8(const std::u32string& s) {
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

using PaneRows = std::vector<std::u32string>;

// The text at (row, col), both counted from 1, `length` characters long.
inline std::string TextAt(const PaneRows& rows, int row, int col, std::size_t length) {
  if (row < 1 || static_cast<std::size_t>(row) > rows.size()) return {};
  const std::u32string& r = rows[static_cast<std::size_t>(row - 1)];
  const auto from = static_cast<std::size_t>(col - 1);
  if (from >= r.size()) return {};
  return EncodeUtf8(r.substr(from, length));
}

// The rows as one text, a line each, for failure messages.
inline std::string PaneText(const PaneRows& rows) {
  std::string out;
  for (const auto& r : rows) out += EncodeUtf8(r) + "\n";
  return out;
}

// True when a text stands anywhere in the rows.
inline bool PaneShows(const PaneRows& rows, const std::string& text) {
  const std::u32string wanted = DecodeUtf8(text);
  for (const auto& row : rows) {
    if (row.find(wanted) != std::u32string::npos) return true;
  }
  return false;
}

class TmuxPane {
 public:
  explicit TmuxPane(std::string socket) : socket_(std::move(socket)) {}
  ~TmuxPane() { Tmux({"kill-server"}); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  static bool Available() { return HaveCommand("tmux"); }

  CommandResult Tmux(std::vector<std::string> args) const {
    std::vector<std::string> argv = {"tmux", "-u", "-f", "/dev/null", "-S", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv);
  }

  // Starts the session, `width` x `height`, running `command` (given to sh) in `dir`.
  bool Start(const std::string& dir, int width, int height, const std::string& command) const {
    return Tmux({"new-session", "-d", "-s", "pane", "-x", std::to_string(width), "-y",
                 std::to_string(height), "-c", dir, command})
               .status == 0;
  }

  // The pane's rows, each as code points.
  PaneRows Rows() const {
    PaneRows rows;
    const std::string text = Tmux({"capture-pane", "-p", "-t", "pane"}).out;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      rows.push_back(DecodeUtf8(text.substr(start, end - start)));
      start = end + 1;
    }
    return rows;
  }

  // The pane's rows with the escape sequences of their colours and attributes.
  std::string RowsWithAttributes() const {
    return Tmux({"capture-pane", "-e", "-p", "-t", "pane"}).out;
  }

  // A tmux format of the pane, e.g. "#{cursor_flag}", without the line end.
  std::string Format(const std::string& format) const {
    std::string out = Tmux({"display-message", "-p", "-t", "pane", format}).out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // Waits up to `seconds` for the rows to satisfy `done`.
  bool WaitUntil(const std::function<bool(const PaneRows&)>& done, int seconds = 10) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < give_up) {
      if (done(Rows())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  bool WaitFor(const std::string& text, int seconds = 10) const {
    return WaitUntil([&](const PaneRows& rows) { return PaneShows(rows, text); }, seconds);
  }

  // Waits for a text that may be wrapped over rows: the rows are read as one text, each row's
  // trailing blanks dropped and one space between rows.
  bool WaitForWrapped(const std::string& text, int seconds = 10) const {
    const std::u32string wanted = DecodeUtf8(text);
    return WaitUntil(
        [&](const PaneRows& rows) {
          std::u32string joined;
          for (std::u32string row : rows) {
            while (!row.empty() && row.back() == U' ') row.pop_back();
            if (row.empty()) continue;
            if (!joined.empty()) joined += U' ';
            joined += row;
          }
          return joined.find(wanted) != std::u32string::npos;
        },
        seconds);
  }

  // Keys by tmux's names ("Enter", "C-c", "M-s") or plain text.
  void Keys(const std::string& keys) const { Tmux({"send-keys", "-t", "pane", keys}); }
  // Text typed as it stands, whatever tmux's key names.
  void Type(const std::string& text) const { Tmux({"send-keys", "-l", "-t", "pane", text}); }

  bool Resize(int width, int height) const {
    return Tmux({"resize-window", "-t", "pane", "-x", std::to_string(width), "-y",
                 std::to_string(height)})
               .status == 0;
  }

 private:
  std::string socket_;
};

}  // namespace feldor::support
