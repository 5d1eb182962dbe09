// The scripted console: the program runs on a virtual screen with keys from a key script.
//
// Time is virtual: it starts at the given clock and moves only when the program pauses or the
// script says {Idle}. Snapshots ({Snap}, each pause with pause snapshots on, and the final one)
// are written as a header line "=== snap N cursor R,C on|off tones LIST" and 25 rows of 80
// code page 437 glyphs in UTF-8, each flushed at once, so that whoever feeds the script as it
// goes can see the screen before sending more keys.
//
// Every look at the keyboard first writes the snapshots the script asked for before that point.
// Then: PollKey gives the next key, or nothing for an {Idle} (one second passes) and once the
// script is used up; WaitKey lets {Idle} seconds pass and gives the next key; WaitKeyUntil
// gives the next key, or nothing for an {Idle} (one second passes). A wait of either kind after
// the script is used up throws ScriptUsedUp. A script read as it is played may turn out to be
// broken (a bad token, or its bytes cannot be read) at any look at the keyboard: that throws
// KeyScriptBroken, and the program stops where it is. main.cc drives it; tests build it
// directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_script.h"

namespace feldor {

// Thrown when the program waits for a key after the script is used up.
struct ScriptUsedUp {};

// Thrown when the script read as it is played turns out to be broken.
struct KeyScriptBroken {
  KeyScriptError error;
};

struct ScriptOptions {
  // Events already parsed, played first.
  std::vector<ScriptEvent> events;
  // The rest of the script, read as the program asks for keys; none when absent.
  std::unique_ptr<KeyScriptReader> reader;
  TimePoint start;
  std::FILE* snaps = nullptr;  // where snapshots go (not owned)
  bool pause_snaps = false;
};

class ScriptConsole final : public Console {
 public:
  explicit ScriptConsole(ScriptOptions options);

  void Present() override {}
  bool PresentDue() override { return false; }
  Key PollKey() override;
  Key WaitKey() override;
  Key WaitKeyUntil(TimePoint deadline) override;
  void Tone(int frequency, int ticks) override;
  TimePoint Now() override { return now_; }
  void Pause(std::chrono::milliseconds duration) override;
  // No terminal: an interpreter that cannot start is no failure here (returns 0).
  int RunShell() override;
  bool IsMonochrome() override { return false; }
  void Finish() override {}
  // The result line is never drawn nor snapshotted; the latest one is kept for tests to read.
  void ShowResult(const std::string& line) override { result_line_ = line; }
  const std::string& ResultLineKept() const { return result_line_; }

  // Writes a snapshot of the screen as it stands; `pause` marks one taken as a pause begins.
  void WriteSnapshot(bool pause = false);
  // 0, or the errno of the first snapshot that could not be written.
  int WriteError() const { return write_errno_; }
  // Reads what is left of the script without playing it, once the program has ended, so that
  // a bad token anywhere in it is found: throws KeyScriptBroken.
  void CheckRest();

 private:
  // Writes the snapshots due before the next key or idle second and takes that into `event`;
  // false once the script is used up.
  bool Next(ScriptEvent& event);
  // The next event as the script has it; false once it is used up.
  bool Take(ScriptEvent& event);

  ScriptOptions options_;
  std::size_t next_ = 0;
  ScriptEvent event_;  // the event being handled
  TimePoint now_;
  int snap_count_ = 0;
  // The tones sounded since the last snapshot, in order, a run of the same tone kept once with
  // its count: a search that sounds a tone for each of millions of lines holds one run.
  struct ToneRun {
    int frequency;
    int ticks;
    std::int64_t count;
  };
  std::vector<ToneRun> tones_;
  int write_errno_ = 0;
  std::string result_line_;
};

// Parses a --clock text, "YYYY-MM-DD HH:MM:SS" in local time.
std::optional<TimePoint> ParseClock(const std::string& text);

}  // namespace feldor
