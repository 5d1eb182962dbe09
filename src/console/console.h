// The console the whole program talks to: one 80x25 screen, a keyboard, a speaker and a clock.
//
// Operations never know who is at the keyboard. TerminalConsole shows the screen through
// curses and reads real keys; ScriptConsole plays a key script, writes snapshots and keeps a
// virtual clock. Waiting for a key always blocks in the operating system (or, in a script,
// costs no time at all); nothing here spins.
#pragma once

#include <chrono>
#include <string>

#include "console/screen.h"

namespace feldor {

// A key as the PC keyboard reports it: one character, or character 0 followed by the scan
// code for an extended key. Empty means no key was waiting.
using Key = std::string;

namespace keys {
inline const Key kNone;
constexpr char kEnter = 13;
constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr char kEsc = 27;
constexpr int kScanUp = 72;
constexpr int kScanDown = 80;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanHome = 71;
constexpr int kScanEnd = 79;
constexpr int kScanPgUp = 73;
constexpr int kScanPgDn = 81;
constexpr int kScanIns = 82;
constexpr int kScanDel = 83;
constexpr int kScanF1 = 59;  // F1-F10 are 59-68
constexpr int kScanAltC = 46;
constexpr int kScanAltS = 31;
constexpr int kScanAltZ = 44;
inline Key Char(int code) { return Key(1, static_cast<char>(code)); }
inline Key Extended(int scan) { return Key{'\0', static_cast<char>(scan)}; }
inline bool IsExtended(const Key& k, int scan) {
  return k.size() == 2 && k[0] == '\0' && static_cast<unsigned char>(k[1]) == scan;
}
// The scan code of Alt with a letter A-Z (the PC keyboard's letter rows).
int AltLetterScan(char letter);
}  // namespace keys

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

class Console {
 public:
  virtual ~Console() = default;

  Screen& screen() { return screen_; }

  // Shows the screen as it stands (the terminal redraws, at most a few dozen times a second,
  // the last picture always at the next wait, pause or tone; a script does nothing).
  virtual void Present() = 0;
  // True when Present would show the screen now. Between key waits a script never shows it,
  // so an operation that draws often may leave a drawing no one would see until this is true
  // or it next waits, pauses or sounds a tone.
  virtual bool PresentDue() = 0;
  // A one-row line about long work under way, shown over row 25 by the terminal (the row is
  // put back before the next screen is drawn); an empty line takes it away. Not part of the
  // screen: snapshots never show it, and a script ignores it.
  virtual void ShowProgress(const std::string& /*line*/) {}
  // A one-row line that tells what the operation just ended did, shown over row 25 by the
  // terminal from the next drawing until the next key is read (then the row as the screen
  // holds it comes back); an empty line shows nothing. Not part of the screen either:
  // snapshots never show it, and a script ignores it.
  virtual void ShowResult(const std::string& /*line*/) {}
  // A key if one is waiting, else empty. Never blocks.
  virtual Key PollKey() = 0;
  // Blocks until a key comes.
  virtual Key WaitKey() = 0;
  // Blocks until a key comes or the deadline passes (then empty).
  virtual Key WaitKeyUntil(TimePoint deadline) = 0;
  // A tone of a frequency in hertz for a number of PC clock ticks (1/18.2 s each).
  virtual void Tone(int frequency, int ticks) = 0;
  // The wall-clock time (virtual in a script).
  virtual TimePoint Now() = 0;
  // Passes time: the terminal sleeps, a script moves its clock on at once (and, when asked,
  // snapshots the notice the pause is for).
  virtual void Pause(std::chrono::milliseconds duration) = 0;
  // Runs the user's interactive command interpreter and waits for it to end. Returns 0, or the
  // errno of the reason the interpreter could not be started; the caller decides what that
  // failure means to the program.
  virtual int RunShell() = 0;
  // True when the display shows no colours (the monochrome adapter of the PC).
  virtual bool IsMonochrome() = 0;
  // The program is ending: the screen as it stands stays in view.
  virtual void Finish() = 0;

 protected:
  Screen screen_;
};

}  // namespace feldor
