// The few terminal capabilities the terminal console uses directly, outside curses' drawing.
//
// Curses switches a terminal to its alternate screen while a program runs and back when it
// ends, which would take the program's last screen away with it; KeepMainScreen undoes that so
// that the farewell page stays in the terminal after the program has gone. The other functions
// give the byte sequences the console writes itself: moving the cursor after curses has let go
// of the terminal, and the reset a signal handler sends before the program dies. Only the
// terminal console calls these, with curses started on the terminal.
#pragma once

#include <string>

namespace feldor {

// Leaves the alternate screen at once and stops curses from entering or leaving it again.
void KeepMainScreen();
// True when the terminal can put its cursor at a row and column.
bool TerminalCanAddressCursor();
// The sequence that puts the cursor at a row and column counted from 0.
std::string TerminalCursorAt(int row, int col);
// Plain attributes and colours, a normal cursor, the keypad in its usual mode.
std::string TerminalResetSequence();

}  // namespace feldor
