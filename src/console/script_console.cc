#include "console/script_console.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <utility>

extern char** environ;

namespace feldor {

// The clock is read from options_, not from the parameter, which has been moved from by then; this
// relies on options_ being declared before now_.
ScriptConsole::ScriptConsole(ScriptOptions options)
    : options_(std::move(options)), now_(options_.start) {}

bool ScriptConsole::Take(ScriptEvent& event) {
  if (next_ < options_.events.size()) {
    event = options_.events[next_++];
    return true;
  }
  if (!options_.reader) return false;
  switch (options_.reader->Next(event)) {
    case KeyScriptReader::Step::kEvent: return true;
    case KeyScriptReader::Step::kEnd: return false;
    case KeyScriptReader::Step::kBroken: break;
  }
  // Reached by a broken script alone. A later call asks the reader again, so the error is thrown
  // again for as long as the reader reports it.
  throw KeyScriptBroken{options_.reader->error()};
}

// Loops because snapshots can follow each other: {Snap}{Snap}a writes two and then returns the a.
// Snapshots at the very end are written before this returns false.
bool ScriptConsole::Next(ScriptEvent& event) {
  for (;;) {
    if (!Take(event)) return false;
    if (event.kind != ScriptEvent::Kind::kSnap) return true;
    WriteSnapshot();
  }
}

// Goes through Take rather than Next, so no snapshot is written and the clock stands still. The
// events are consumed all the same.
void ScriptConsole::CheckRest() {
  ScriptEvent event;
  while (Take(event)) {
  }
}

Key ScriptConsole::PollKey() {
  // A check that does not wait finds nothing once the script is used up; the run goes on.
  if (!Next(event_)) return keys::kNone;
  if (event_.kind == ScriptEvent::Kind::kIdle) {
    now_ += std::chrono::seconds(1);
    return keys::kNone;
  }
  return event_.key;
}

Key ScriptConsole::WaitKey() {
  for (;;) {
    if (!Next(event_)) throw ScriptUsedUp{};
    if (event_.kind == ScriptEvent::Kind::kKey) return event_.key;
    // An idle second means nothing to a wait without a time limit but the time it costs.
    now_ += std::chrono::seconds(1);
  }
}

// The deadline is not looked at: one idle event returns an empty key after one second, even when
// the deadline is ten seconds ahead.
Key ScriptConsole::WaitKeyUntil(TimePoint /*deadline*/) {
  if (!Next(event_)) throw ScriptUsedUp{};
  if (event_.kind == ScriptEvent::Kind::kIdle) {
    now_ += std::chrono::seconds(1);
    return keys::kNone;
  }
  return event_.key;
}

void ScriptConsole::Tone(int frequency, int ticks) {
  if (!tones_.empty() && tones_.back().frequency == frequency && tones_.back().ticks == ticks) {
    ++tones_.back().count;
    return;
  }
  tones_.push_back({frequency, ticks, 1});
}

void ScriptConsole::Pause(std::chrono::milliseconds duration) {
  // The snapshot comes before the clock moves and before later tones can join its list.
  if (options_.pause_snaps) WriteSnapshot(true);
  now_ += duration;
}

int ScriptConsole::RunShell() {
  const char* shell = std::getenv("SHELL");
  // An empty SHELL counts as unset. posix_spawn takes a path and does not search PATH.
  if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  // No terminal here: the interpreter reads an empty input, ends at once, and says nothing
  // that could mix with the snapshots on standard output.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(shell), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, shell, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return 0;
  int status = 0;
  // A signal can interrupt the wait; repeating it keeps the child from being left unreaped.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

void ScriptConsole::WriteSnapshot(bool pause) {
  ++snap_count_;
  const Screen& s = screen_;
  std::string out = "=== snap " + std::to_string(snap_count_) + " cursor " +
                    std::to_string(s.row()) + ',' + std::to_string(s.col()) +
                    (s.cursor_visible() ? " on" : " off") + " tones ";
  // The list of tones can be as long as the run was: it goes out in pieces as it is made.
  const auto send = [this](std::string& bytes) {
    if (options_.snaps != nullptr &&
        std::fwrite(bytes.data(), 1, bytes.size(), options_.snaps) != bytes.size() &&
        write_errno_ == 0) {
      write_errno_ = errno;
    }
    bytes.clear();
  };
  constexpr std::size_t kPiece = 1 << 16;
  if (tones_.empty()) out += '-';
  bool first = true;
  for (const ToneRun& run : tones_) {
    const std::string tone = std::to_string(run.frequency) + '/' + std::to_string(run.ticks);
    for (std::int64_t n = 0; n < run.count; ++n) {
      if (!first) out += ',';
      first = false;
      out += tone;
      if (out.size() >= kPiece) send(out);
    }
  }
  tones_.clear();
  out += pause ? " pause\n" : "\n";
  for (int row = 1; row <= kRows; ++row) {
    out += s.RowText(row);
    out += '\n';
  }
  if (options_.snaps == nullptr) return;
  send(out);
  if (std::fflush(options_.snaps) != 0 && write_errno_ == 0) write_errno_ = errno;
}

std::optional<TimePoint> ParseClock(const std::string& text) {
  // Exactly "YYYY-MM-DD HH:MM:SS": the digits where digits belong, the separators between.
  static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
  // sizeof counts the closing NUL, so the length required is 19.
  if (text.size() != sizeof(kShape) - 1) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t len) {
    int value = 0;
    for (std::size_t i = at; i < at + len; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  int year = number(0, 4);
  int month = number(5, 2);
  int day = number(8, 2);
  int hour = number(11, 2);
  int minute = number(14, 2);
  int second = number(17, 2);
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime work out whether daylight saving time applies on that date.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  // mktime moves a day that the month does not have (30 February) into the next month.
  if (tm.tm_year != year - 1900 || tm.tm_mon != month - 1 || tm.tm_mday != day) {
    return std::nullopt;
  }
  return Clock::from_time_t(t);
}

}  // namespace feldor
