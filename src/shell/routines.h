// The shared console routines every screen is drawn with.
//
// Framed boxes, the single-key wait with its normalisation, the timed pause, the tones and the
// notices, and the three keyboard entries: the whole-line entry, the numeric entry that asks
// again on "Redo from start", and the quoted entry (QuotedEntry) whose text stands between two
// moving double quotes. All of them work on the Program's console and state.
#pragma once

#include <string>
#include <string_view>

#include "shell/program.h"

namespace feldor {

inline constexpr char kQuote = '"';
inline constexpr char kArrowUp = 24;

// Positioned output.
void Locate(Program& p, int row, int col);
void Print(Program& p, std::string_view text);
void PrintLine(Program& p, std::string_view text);
void PrintAt(Program& p, int row, int col, std::string_view text);
void PrintLineAt(Program& p, int row, int col, std::string_view text);
// A title on `row` centred as the operations' titles stand: from column 40 - length / 2 (the
// half rounded down), then a line end.
void PrintTitleLine(Program& p, int row, std::string_view title);
// A file's text, its characters as the character set shows them (see Screen::PrintText).
void PrintText(Program& p, std::string_view text);
void PrintTextAt(Program& p, int row, int col, std::string_view text);
// BASIC's TAB: to column `col` of the cursor's row, or of the next row (scrolling as a line end
// does) when the cursor already stands past it or its row is full.
void Tab(Program& p, int col);
void CursorOn(Program& p);
void CursorOff(Program& p);
void Cls(Program& p);
// Sets the screen's colours (foreground 0-31, background 0-7).
void Colour(Program& p, int foreground, int background);
// The normal pair, the reverse bar, the blinking mark (see ScreenColours).
void NormalColours(Program& p);
void ReverseColours(Program& p);
void BlinkingColours(Program& p);
// Applies ScreenColours to the screen.
void ApplyColours(Program& p);

// A framed, space-filled box; style 1 single line, 2 double line. The centred entry puts the
// left corner at INT(40 - width / 2). The cursor is on when it ends.
void FrameBox(Program& p, int top, int width, int height, int style);
void FrameBoxAt(Program& p, int top, int width, int height, int style, int left);

enum class CursorMode { kOn, kOff, kUnchanged };
// Waits for one key: a to z come back in capitals, Esc comes back as "Q". Sets KeyCode.
const Key& KeyWait(Program& p, CursorMode mode);
// "Press any key to RETURN" at (24, 30), then a key.
void PressAnyKey(Program& p);
// Four seconds of wall-clock time.
void TimedPause(Program& p);
void Tone(Program& p, int frequency, int ticks);
// 3000 Hz for 2 ticks.
void ErrorBeep(Program& p);

// A tone: a frequency in hertz for a number of clock ticks (1/18.2 s).
struct ToneSpec {
  int frequency;
  int ticks;
};
inline constexpr ToneSpec kErrorBeepTone{3000, 2};

// How a notice is shown; the default is the usual one: the text and a line end, the
// ErrorBeep, the timed pause.
struct NoticeStyle {
  enum class Then { kPause, kPressAnyKey, kNothing };
  ToneSpec tone = kErrorBeepTone;
  bool tone_first = false;   // the tone sounds before the text is shown
  bool clear_first = false;  // the screen is cleared before the text
  bool line_end = true;      // the text ends its screen line
  Then then = Then::kPause;
  int erase = 0;  // after the pause, this many spaces (and a line end) over the text's place
};

// The one notice of the program: a message at (row, col) with its tone and pause, as `style`
// says. The error trap's messages and the operations' refusals are all shown with it.
void Notice(Program& p, int row, int col, std::string_view text, const NoticeStyle& style = {});

// "Filename Cannot be Used" at (row, 28), 3000 Hz for 1 tick, the pause, then blanked again.
void BeepNotice(Program& p, int row = 23);

// The hidden Alt+S of both menus: a cleared screen that says how to come back, then the
// user's command interpreter until it ends.
void RunCommandShell(Program& p);

// The whole-line entry: typed characters are echoed at the cursor, Backspace takes the last
// one back, Esc clears the entry, Enter ends it (and ends the screen line).
std::string LineEntry(Program& p);
// Prints the prompt at the cursor and reads a number; a reply that is not a number gets
// "Redo from start" on the next row and the prompt again below it. An empty reply is 0, and
// commas are skipped like blanks (CommasAsBlanks): 1,000 is 1000.
double NumericEntry(Program& p, std::string_view prompt);
// The quoted entry at (row, col), at most `limit` characters. Empty when the user pressed
// Enter on an empty field or Esc.
std::string QuotedEntry(Program& p, int row, int col, int limit = 99);

}  // namespace feldor
